#include "quimpo/dispositivos/archivos.hpp"

#include <cerrno>
#include <cstring>

#include "plataforma/maquina/maquina.hpp"

namespace quimpo {

namespace {

plataforma::Disco& disco() {
    return plataforma::maquina().disco;
}

// A file reached through a symbolic link may be anywhere on the host, and is
// no file of the game's folder: it is neither read nor written, as a pipe is.
bool es_enlace(const char* nombre) {
    return disco().enlace(nombre);
}

}  // namespace

std::FILE* abre_archivo(const char* nombre, const char* modo) {
    if (std::strcmp(modo, "rb") != 0 && std::strcmp(modo, "r+b") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (es_enlace(nombre)) {
        errno = ELOOP;
        return nullptr;
    }
    return disco().abrir(nombre, modo);
}

std::FILE* crea_archivo(const char* nombre) {
    return disco().abrir(nombre, "wbx");
}

std::FILE* reescribe_archivo(const char* nombre) {
    return disco().abrir(nombre, "wb");
}

bool existe_archivo(const char* nombre) {
    return disco().existe(nombre);
}

bool bloquea_archivo(std::FILE* pf) {
    return disco().bloquear(pf);
}

bool asegura_archivo(std::FILE* pf) {
    return disco().asegurar(pf);
}

}  // namespace quimpo
