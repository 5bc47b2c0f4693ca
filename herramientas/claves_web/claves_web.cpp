// Writes the page's script its numbers for the browser host's input: the
// kinds of input and the keys without a character, as the C++ headers have
// them (plataforma/web/entradas.hpp, plataforma/maquina/teclado.hpp).
//   claves_web SALIDA.js
#include <cstdio>
#include <fstream>

#include "plataforma/web/entradas.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: claves_web SALIDA.js\n");
        return 2;
    }
    std::ofstream f(argv[1]);
    f << "// Made at build time by herramientas/claves_web from plataforma/web/entradas.hpp.\n"
         "'use strict';\n"
         "// The kinds of queued input (the browser host's Entrada).\n"
         "const ENTRADAS = Object.freeze({";
    const char* coma = "";
    for (const auto& e : plataforma::web::nombres_entradas) {
        f << coma << e.nombre << ": " << int(e.entrada);
        coma = ", ";
    }
    f << "});\n"
         "// The keys without a character, by the number of the machine's Especial.\n"
         "const ESPECIALES = Object.freeze({";
    coma = "";
    for (const auto& t : plataforma::web::nombres_teclas) {
        f << coma << t.nombre << ": " << int(t.tecla);
        coma = ", ";
    }
    f << "});\n";
    f.close();
    if (!f) {
        std::fprintf(stderr, "claves_web: no se puede escribir %s\n", argv[1]);
        return 1;
    }
    return 0;
}
