// A small host with a virtual clock for the tests of the machine's devices:
// its pointer is whatever the test sets, its time moves only when the machine
// sleeps (or when the test makes it a slow host), and it records the speaker.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "plataforma/maquina.hpp"

namespace prueba {

class AnfitrionVirtual : public plataforma::Anfitrion {
  public:
    std::int64_t t_us = 0;
    // A slow host: every sleep overshoots, every sync point takes time.
    std::int64_t exceso_dormir_us = 0;
    std::int64_t coste_sincronizar_us = 0;

    int dormidas = 0, sincronizadas = 0;
    struct Cambio {
        std::int64_t t_us;
        double hz;
    };
    std::vector<Cambio> altavoz_;

    std::int64_t ahora_us() override { return t_us; }
    void dormir_hasta(plataforma::ColaEventos&, std::int64_t hasta_us) override {
        ++dormidas;
        if (hasta_us > t_us) t_us = hasta_us;
        t_us += exceso_dormir_us;
    }
    void esperar_entrada(plataforma::ColaEventos&, std::int64_t hasta_us) override {
        if (hasta_us > t_us) throw std::logic_error("this test types no keys");
        ++sincronizadas;
        t_us += coste_sincronizar_us;
    }
    void altavoz(std::int64_t t, double hz) override { altavoz_.push_back({t, hz}); }
};

}  // namespace prueba
