// The far heap: real allocations whose sizes the heap remembers, so the
// graphics library never captures past the end of a block it was given. A test
// can make the n-th allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

namespace plataforma {

class Monton {
  public:
    // A block of `bytes` bytes, or nullptr when memory is short (or when this
    // is the allocation that was told to fail).
    void* reservar(std::size_t bytes);
    // Frees a block from reservar; nullptr and unknown pointers are ignored.
    void liberar(void* bloque);
    // The whole block that `p` starts; empty when `p` is not one of ours.
    std::span<std::uint8_t> bloque(const void* p);

    // Makes the n-th allocation from now fail (1 = the next one); 0 = never.
    void fallar_reserva(int n) { fallar_en_ = n; }
    std::size_t bloques_vivos() const { return bloques_.size(); }

  private:
    std::map<const void*, std::pair<std::unique_ptr<std::uint8_t[]>, std::size_t>> bloques_;
    int fallar_en_ = 0;
};

}  // namespace plataforma
