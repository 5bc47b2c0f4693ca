/*
 * Keeps each zero-filled block in a map keyed by its start address, which owns it until erased.
 */
#include "plataforma/maquina/monton.hpp"

namespace plataforma {

void* Monton::reservar(std::size_t bytes) {
    // Set to 2, the first call leaves 1 and succeeds, the second reaches 0 and fails; later ones
    // succeed.
    if (fallar_en_ > 0 && --fallar_en_ == 0) return nullptr;
    // An empty request still gets a distinct address as its key, though its recorded size stays 0.
    const std::size_t tam = bytes == 0 ? 1 : bytes;
    auto bloque = std::make_unique<std::uint8_t[]>(tam);
    void* p = bloque.get();
    bloques_.emplace(p, std::make_pair(std::move(bloque), bytes));
    return p;
}

void Monton::liberar(void* p) {
    bloques_.erase(p);
}

std::span<std::uint8_t> Monton::bloque(const void* p) {
    auto it = bloques_.find(p);
    if (it == bloques_.end()) return {};
    return {it->second.first.get(), it->second.second};
}

}  // namespace plataforma
