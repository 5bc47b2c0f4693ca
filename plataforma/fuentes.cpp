/*
 * Keeps the registered fonts and the number of the chosen one, which liberar resets together.
 */
#include "plataforma/fuentes.hpp"

namespace plataforma {

// Defined ahead of the destructor, since unique_ptr needs the complete type to delete.
struct Fuente {};

Fuentes::Fuentes() = default;
Fuentes::~Fuentes() = default;
int Fuentes::registrar(const std::filesystem::path&, std::string_view) { return -1; }
int Fuentes::elegir(std::string_view) { return -1; }
int Fuentes::dibujar(Video&, int, int, std::uint8_t, std::string_view) const { return 0; }
void Fuentes::liberar() {
    fuentes_.clear();
    elegida_ = -1;
}
std::size_t Fuentes::cuantas() const { return fuentes_.size(); }

}  // namespace plataforma
