// The reset utility's process entry point: what it was asked is checked
// before the utility itself runs (quimpocero/seguridad.hpp). The build
// renames the utility's own main, as the browser's page does too.
#include "quimpo/dispositivos/terminal.hpp"
#include "quimpocero/seguridad.hpp"

int quimpocero_principal();

int main(int argc, char** argv) {
    if (const auto fin = quimpocero::antes_de_vaciar(argc, argv)) return *fin;
    return quimpo::en_terminal(quimpocero_principal);
}
