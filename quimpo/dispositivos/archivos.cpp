#include "quimpo/dispositivos/archivos.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plataforma/maquina.hpp"

namespace quimpo {

namespace {

std::filesystem::path ruta(const char* nombre) {
    return plataforma::maquina().opciones.carpeta / nombre;
}

// Wraps an open descriptor in a stream; closes it when it cannot.
std::FILE* flujo(int fd, const char* modo) {
    std::FILE* pf = ::fdopen(fd, modo);
    if (pf == nullptr) {
        const int e = errno;
        ::close(fd);
        errno = e;
    }
    return pf;
}

}  // namespace

std::FILE* abre_archivo(const char* nombre, const char* modo) {
    int banderas;
    if (std::strcmp(modo, "rb") == 0)
        banderas = O_RDONLY;
    else if (std::strcmp(modo, "r+b") == 0)
        banderas = O_RDWR;
    else {
        errno = EINVAL;
        return nullptr;
    }
    const auto r = ruta(nombre);
    struct stat st;
    if (::stat(r.c_str(), &st) != 0) return nullptr;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (banderas == O_RDWR && S_ISREG(st.st_mode) &&
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return nullptr;
    }
    const int fd = ::open(r.c_str(), banderas | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return flujo(fd, modo);
}

std::FILE* crea_archivo(const char* nombre) {
    const int fd = ::open(ruta(nombre).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return flujo(fd, "r+b");
}

bool existe_archivo(const char* nombre) {
    std::error_code e;
    return std::filesystem::symlink_status(ruta(nombre), e).type() !=
               std::filesystem::file_type::not_found &&
           !e;
}

bool asegura_archivo(std::FILE* pf) {
    if (std::fflush(pf) != 0) return false;
    const int fd = ::fileno(pf);
    return fd < 0 || ::fsync(fd) == 0 || errno == EINVAL;
}

}  // namespace quimpo
