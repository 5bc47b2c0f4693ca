#include "quimpo/marcador.hpp"

#include "quimpo/dispositivos/archivos.hpp"
#include "quimpo/dispositivos/consola.hpp"
#include "quimpo/dispositivos/grafico.hpp"
#include "quimpo/moslista.hpp"

namespace quimpo {

void marcador(const char* marcador, std::int16_t pun) {
    std::FILE* pf;
    std::int16_t i;
    bool falta = false;  // no file by that name: it is made when a champion comes
    const char* aviso = nullptr;

    system("cls");
    pf = abre_archivo(marcador, "r+b");
    if (pf != nullptr) {
        lee_tabla(pf);
    } else if (!existe_archivo(marcador)) {
        // The reset utility was never run: the table is the one it would write.
        falta = true;
        tabla_en_blanco();
    } else {
        // There but not for update (read-only, or not a file): shown when it
        // can be read, never written.
        std::FILE* lectura = abre_archivo(marcador, "rb");
        if (lectura != nullptr) {
            lee_tabla(lectura);
            std::fclose(lectura);
        } else {
            tabla_en_blanco();
        }
    }

    const bool gana = pun >= lista[0].puntos;
    if (gana) {
        for (i = 1; i <= 15; i++) {
            _setcolor(i);
            _rectangle(2, std::int16_t(100 + i), std::int16_t(100 + i), std::int16_t(540 - i),
                       std::int16_t(380 - i));
        }
        _setcolor(12);
        _moveto(20, 50);
        _registerfonts("*.fon");
        _setfont("t'tms rmn'");
        _outgtext("  INTRODUCE  TU  NOMBRE  CAMPEON:");
        _unregisterfonts();
        printf("\x1b[%d;%df", 14, 20);
        // One word, cut to what the field holds; the rest goes with the line.
        scanf("%19s", lista[0].nombre);
        lista[0].puntos = pun;
        descarta_entrada();

        ordena_tabla();

        if (pf == nullptr && falta) pf = crea_archivo(marcador);
        bool guardado = false;
        if (pf != nullptr && std::fseek(pf, 0, SEEK_SET) == 0) {
            const bool escrito = escribe_tabla(pf);
            guardado = asegura_archivo(pf) && escrito;
        }
        if (!guardado) aviso = aviso_no_guardado;
    }

    if (pf != nullptr && std::fclose(pf) != 0 && gana) aviso = aviso_no_guardado;

    moslista(lista, aviso);
    _setvideomode(-1);
}

}  // namespace quimpo
