/*
 * Maps errno numbers to Spanish phrases through one switch. The error_code overload uses the same
 * switch when its category carries errno values, so a missing file reads alike from either source.
 * Some numbers share a phrase, so the text does not identify the number.
 */
#include "plataforma/maquina/causas.hpp"

#include <cerrno>
#include <cstring>

namespace plataforma {

std::string causa(int numero) {
    switch (numero) {
        case ENOENT:
            return "no existe el archivo o la carpeta";
        case EACCES:
            return "permiso denegado";
        case EPERM:
            return "operación no permitida";
        case EROFS:
            return "el disco es de solo lectura";
        case ENOSPC:
            return "no queda espacio en el disco";
        case EDQUOT:
            return "se ha llenado la cuota de disco";
        case EFBIG:
            return "el archivo es demasiado grande";
        case EISDIR:
            return "es una carpeta";
        case ENOTDIR:
            return "una parte de la ruta no es una carpeta";
        case EEXIST:
            return "ya existe";
        case ENAMETOOLONG:
            return "el nombre es demasiado largo";
        case ELOOP:
            return "demasiados enlaces simbólicos";
        case EIO:
            return "error de entrada o salida";
        case EMFILE:
        case ENFILE:
            return "demasiados archivos abiertos";
        case ENOMEM:
            return "no queda memoria";
        case EBUSY:
        case ETXTBSY:
            return "está ocupado";
        case EINVAL:
            return "argumento no válido";
        case ENXIO:
            return "no hay tal dispositivo";
        case EAGAIN:
            return "no está disponible por ahora";
        default:
            // Copied into the returned string at once, because a later strerror call may overwrite
            // its buffer.
            return std::strerror(numero);
    }
}

std::string causa(const std::error_code& ec) {
    // Values in these two categories are errno numbers on POSIX systems.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return causa(ec.value());
    // Another category numbers its errors in its own way, so its value could match an unrelated
    // errno case.
    return ec.message();
}

}  // namespace plataforma
