/*
 * Forwards the terminal calls, and the wording of an errno, to the platform layer with arguments
 * and results unchanged.
 */
#include "quimpo/dispositivos/terminal.hpp"

#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/terminal.hpp"

namespace quimpo {

// Returns only once `programa` has ended, since the result is its exit status.
int en_terminal(int (*programa)()) {
    return plataforma::terminal::ejecutar(programa);
}

void escribe_salida(std::string_view texto) {
    plataforma::terminal::escribir(texto);
}

void escribe_error(std::string_view texto) {
    plataforma::terminal::error(texto);
}

bool entrada_es_terminal() {
    return plataforma::terminal::entrada_es_terminal();
}

std::optional<std::string> lee_linea() {
    return plataforma::terminal::leer_linea();
}

std::string causa(int error) {
    return plataforma::causa(error);
}

}  // namespace quimpo
