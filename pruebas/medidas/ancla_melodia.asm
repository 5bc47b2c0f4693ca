; The anchor's tune: a small DOS program (a .COM, built with nasm -f bin) that
; plays the notes C D E F on the speaker (timer channel 2, port 61h) over and
; over, each for three BIOS ticks (165 ms), timed as a DOS program of its day
; times a note: a busy loop reading the tick count at 0040:006Ch. A key ends it.
        org     100h

        mov     al, 0B6h        ; channel 2, square wave
        out     43h, al
        in      al, 61h
        or      al, 3           ; the speaker on, fed by channel 2
        out     61h, al
        mov     ax, 40h
        mov     es, ax
        xor     si, si
nota:
        mov     ax, [divisores + si]
        out     42h, al
        mov     al, ah
        out     42h, al
        add     si, 2
        and     si, 7
        mov     bx, [es:6Ch]
        add     bx, 3
.esperar:
        cmp     bx, [es:6Ch]
        jne     .esperar
        mov     ah, 1
        int     16h
        jz      nota
        xor     ax, ax
        int     16h
        in      al, 61h
        and     al, 0FCh
        out     61h, al
        mov     ax, 4C00h
        int     21h

divisores dw    2280, 2032, 1810, 1709  ; 1193182 / 523, 587, 659, 698 Hz
