/*
 * Carries settings between the machine's options and a recording's header, one function for each
 * direction. cabecera_de also puts the contents of one file of the folder into the header, while
 * opciones_de leaves that file, like every option the header lacks, to its caller.
 */
#include "plataforma/cinta/inicio.hpp"

#include "plataforma/maquina/disco.hpp"

namespace plataforma {

std::optional<grabacion::Cabecera> cabecera_de(const Opciones& o, std::string_view version,
                                               std::string_view tabla, std::string& error) {
    grabacion::Cabecera c;
    c.version_programa = std::string(version);
    c.velocidad = o.velocidad;
    c.raton = o.raton;
    c.raton_nuevo = o.raton_nuevo;
    c.botones = o.botones_raton;
    Disco disco(o.carpeta);
    if (disco.enlace(tabla)) {
        error = std::string(tabla) + " es un enlace simbólico, que el juego no lee";
        return std::nullopt;
    }
    // A missing file is no error: the header goes back without its contents.
    if (disco.existe(tabla)) {
        c.tabla = disco.leer(tabla, grabacion::tabla_max);
        if (!c.tabla) {
            error = "no se puede leer " + std::string(tabla) + " entero para grabarlo";
            return std::nullopt;
        }
    }
    return c;
}

Opciones opciones_de(const grabacion::Cabecera& c, Opciones base) {
    base.velocidad = c.velocidad;
    base.raton = c.raton;
    base.raton_nuevo = c.raton_nuevo;
    base.botones_raton = c.botones;
    return base;
}

}  // namespace plataforma
