// The command interpreter of the emulated PC. It knows the two internal
// commands the programs give it, answers anything else the way DOS answers an
// unknown command, and never hands anything to the host's own shell.
#include "plataforma/maquina/interprete.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/maquina/terminal.hpp"

namespace plataforma {

namespace {

// Its messages, in CP437, each on a line of its own.
constexpr std::string_view orden_incorrecta = "Comando o nombre de archivo incorrecto\n";
constexpr std::string_view archivo_no_encontrado = "No se encuentra el archivo\n";
constexpr std::string_view falta_parametro = "Falta un par\xA0metro requerido\n";
constexpr std::string_view acceso_denegado = "Acceso denegado\n";

constexpr std::uint8_t fin_de_archivo = 0x1A;  // Ctrl-Z ends a text file

bool blanco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view recortar(std::string_view s) {
    while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
    while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
    return s;
}

char minuscula(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool igual_sin_caja(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return minuscula(x) == minuscula(y);
           });
}

}  // namespace

int Interprete::ejecutar(std::string_view orden) {
    orden = recortar(orden);
    if (orden.empty()) return 0;
    std::size_t corte = 0;
    while (corte < orden.size() && !blanco(orden[corte])) ++corte;
    const std::string_view comando = orden.substr(0, corte);
    std::string_view argumento = recortar(orden.substr(corte));

    if (igual_sin_caja(comando, "cls")) {
        if (m_.opciones.terminal) {
            terminal::borrar();
            return 0;
        }
        m_.video.borrar();
        m_.consola.inicio();
        m_.sincronizar();
        return 0;
    }
    if (igual_sin_caja(comando, "type")) {
        // One file name; anything after it is ignored.
        std::size_t fin = 0;
        while (fin < argumento.size() && !blanco(argumento[fin])) ++fin;
        argumento = argumento.substr(0, fin);
        if (argumento.empty()) {
            m_.consola.escribir(falta_parametro);
            return 1;
        }
        // Only plain names of the current directory: no drive, no folder, no
        // way up out of it.
        if (argumento.find_first_of("/\\:") != std::string_view::npos ||
            argumento.find("..") != std::string_view::npos) {
            m_.consola.escribir(acceso_denegado);
            return 1;
        }
        // The host's file names are UTF-8.
        std::FILE* f = m_.disco.abrir(cp437::a_utf8(argumento), "rb");
        if (f == nullptr) {
            m_.consola.escribir(archivo_no_encontrado);
            return 1;
        }
        // Line by line, so that the listing scrolls by.
        std::string linea;
        for (int ch; (ch = std::getc(f)) != EOF;) {
            if (std::uint8_t(ch) == fin_de_archivo) break;
            linea.push_back(char(ch));
            if (ch == '\n' || linea.size() >= 4096) {
                m_.consola.escribir(linea);
                linea.clear();
            }
        }
        std::fclose(f);
        if (!linea.empty()) m_.consola.escribir(linea);
        return 0;
    }
    m_.consola.escribir(orden_incorrecta);
    return 1;
}

}  // namespace plataforma
