; The anchor's prompt: a small DOS program (a .COM, built with nasm -f bin)
; that asks a question in text mode and waits for a key through the BIOS
; (int 16h), as the game waits at its sound question. The key ends it.
        org     100h

        mov     ax, 0003h       ; 80 x 25 text
        int     10h
        mov     dx, pregunta
        mov     ah, 9
        int     21h
        xor     ax, ax
        int     16h
        mov     ax, 4C00h
        int     21h

pregunta db      13, 10, 13, 10, 13, 10, 13, 10, "    Sonido (1 = si, 0 = no)? $"
