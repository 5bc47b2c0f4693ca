; The anchor's frame: a small DOS program (a .COM, built with nasm -f bin)
; that does the work of one pass of the game's first sweep, in mode 12h, 120
; times a second, so that a PC emulator running it costs what running the
; game's frame costs it:
;   - a 58 x 40 image put at x, y (4 planes, shifted to any x), x stepping by 3
;   - the bottom strip, rows 459 to 479, cleared
;   - a 25 x 19 image (the cannon) put on the strip
; The pace comes from the timer: channel 0 of the PIT reprogrammed to 120 Hz,
; its interrupt counting ticks; the program halts until the next one. Any key
; ends it (the timer and its vector are put back).
        org     100h

DIVISOR equ     9943            ; 1193182 / 120
ANCHO   equ     8               ; bytes per plane row of the 58-pixel image
ALTO    equ     40
FILA    equ     161

inicio:
        mov     ax, 0012h       ; 640 x 480, 16 colours
        int     10h
        ; The images: each plane of each row holds a pattern of its own.
        mov     di, cara
        mov     cx, ANCHO * ALTO * 4
        xor     al, al
.llenar:
        stosb
        add     al, 37
        loop    .llenar
        ; The timer at 120 Hz, its vector ours.
        cli
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:8 * 4]
        mov     [viejo], ax
        mov     ax, [es:8 * 4 + 2]
        mov     [viejo + 2], ax
        mov     word [es:8 * 4], tic
        mov     [es:8 * 4 + 2], cs
        mov     al, 36h
        out     43h, al
        mov     ax, DIVISOR
        out     40h, al
        mov     al, ah
        out     40h, al
        sti
        mov     ax, 0A000h
        mov     es, ax

bucle:
        ; Wait for the next tick.
        mov     ax, [tics]
.esperar:
        hlt
        cmp     ax, [tics]
        je      .esperar

        ; The face, at (x, FILA), then x += 3 (back to 3 past the right end).
        mov     bx, [x]
        mov     dx, FILA
        mov     si, cara
        mov     bp, ANCHO
        mov     cx, ALTO
        call    poner
        mov     ax, [x]
        add     ax, 3
        cmp     ax, 580
        jbe     .x_ok
        mov     ax, 3
.x_ok:
        mov     [x], ax

        ; The bottom strip cleared: all planes written with 0.
        mov     dx, 3C4h
        mov     ax, 0F02h
        out     dx, ax
        mov     di, 459 * 80
        mov     cx, 21 * 40
        xor     ax, ax
        rep     stosw

        ; The cannon (the first 4 bytes of each of the image's rows) at (c, 459).
        mov     bx, [c]
        mov     dx, 459
        mov     si, cara
        mov     bp, 4
        mov     cx, 19
        call    poner
        mov     ax, [c]
        add     ax, 5
        cmp     ax, 600
        jbe     .c_ok
        xor     ax, ax
.c_ok:
        mov     [c], ax

        ; A key ends it.
        mov     ah, 1
        int     16h
        jz      bucle

        xor     ax, ax
        int     16h
        cli
        mov     al, 36h
        out     43h, al
        xor     al, al
        out     40h, al
        out     40h, al
        xor     ax, ax
        mov     es, ax
        mov     ax, [viejo]
        mov     [es:8 * 4], ax
        mov     ax, [viejo + 2]
        mov     [es:8 * 4 + 2], ax
        sti
        mov     ax, 0003h
        int     10h
        mov     ax, 4C00h
        int     21h

; Puts an image of BP bytes a plane row and CX rows (from SI, rows of 4 planes
; one after the other, each plane row ANCHO bytes apart) at pixel (BX, DX):
; every byte shifted right by x mod 8, into BP + 1 bytes of each plane row.
poner:
        push    es
        mov     [filas], cx
        mov     [bytes], bp
        mov     ax, dx
        mov     di, 80
        mul     di
        mov     di, bx
        shr     di, 3
        add     di, ax
        mov     cx, bx
        and     cl, 7
.fila:
        mov     ah, 1           ; plane mask: plane 0 first
        push    si
.plano:
        push    ax
        push    di
        mov     dx, 3C4h
        mov     al, 2
        out     dx, ax
        push    si
        xor     bx, bx          ; the bits carried from the byte before
        mov     dx, [bytes]
.byte:
        lodsb
        xor     ah, ah
        ror     ax, cl          ; the byte's low bits into AH's top
        or      al, bl
        stosb
        mov     bl, ah
        dec     dx
        jnz     .byte
        mov     al, bl
        stosb
        pop     si
        add     si, ANCHO
        pop     di
        pop     ax
        shl     ah, 1
        cmp     ah, 10h
        jb      .plano
        pop     si
        add     si, ANCHO * 4
        add     di, 80
        dec     word [filas]
        jnz     .fila
        pop     es
        ret

; The timer's interrupt: one more tick, end of interrupt.
tic:
        push    ax
        inc     word [cs:tics]
        mov     al, 20h
        out     20h, al
        pop     ax
        iret

x       dw      3
c       dw      200
tics    dw      0
viejo   dd      0
filas   dw      0
bytes   dw      0
cara    times ANCHO * ALTO * 4 db 0
