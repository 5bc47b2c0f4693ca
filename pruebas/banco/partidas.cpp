#include "pruebas/banco/partidas.hpp"

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/sdl/png.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace banco {

Grabada grabar_partidas(const Partidas& p) {
    Grabada gr;
    Guion guion;
    Opciones o;
    o.maquina.carpeta = p.carpeta;
    o.maquina.velocidad = p.velocidad;
    o.limite_ms = 24 * 60 * 60 * 1000;
    std::uint64_t azar = p.semilla;
    auto siguiente = [&] {
        azar = azar * 6364136223846793005ull + 1442695040888963407ull;
        return azar >> 33;
    };
    // The sweep: 5 pixels every 8 ms of machine time, to and fro; the button
    // down for 90 reads of the driver in every 270, a quick click now and
    // then in between.
    std::int64_t ultimo_us = -1'000'000;
    int x = 0, paso = 5, lecturas = 0;
    o.raton = [&](const plataforma::Maquina& m) {
        const std::int64_t t = m.reloj.tiempo_us();
        if (t - ultimo_us >= 8'000) {
            ultimo_us = t;
            x += paso;
            if (x < 0 || x > 635) paso = -paso, x += 2 * paso;
        }
        ++lecturas;
        const unsigned abajo = (lecturas / 90) % 3 == 0 ? 1u : 0u;
        return EstadoPuntero{x, 300 + int(siguiente() % 40), abajo,
                             abajo == 0 && siguiente() % 50 == 0};
    };
    Banco* banco = nullptr;
    int otras = 0, teclas = 0;
    o.tecla = [&](plataforma::Maquina& m) {
        ++teclas;
        // The player thinks before each answer: the wait goes on meanwhile.
        banco->t_us += std::int64_t(siguiente() % 3'000'000);
        if (teclas == 1)
            return p.sonido ? plataforma::Tecla{'1', 0x02} : plataforma::Tecla{'0', 0x0B};
        const auto pantalla = plataforma::imagen_de(m.video);
        if (!m.video.grafico() && texto_en(pantalla, 2, 9, 21) == "OTRA PARTIDITA: (S/N)")
            return plataforma::Tecla{++otras < p.partidas ? std::uint8_t('s') : std::uint8_t('n'),
                                     0x1F};
        // Letters and Enter by turns: any key goes on, and a name gets one.
        if (teclas % 2) return plataforma::Tecla{std::uint8_t('a' + teclas % 26), 0x1E};
        return plataforma::Tecla{'\r', 0x1C};
    };
    plataforma::Cinta cinta(plataforma::grabacion::Escritor(
        {.version_programa = "banco", .velocidad = p.velocidad, .botones = o.botones},
        [&](std::span<const std::uint8_t> b) {
            gr.bytes.insert(gr.bytes.end(), b.begin(), b.end());
            return true;
        }));
    o.cinta = &cinta;
    o.maquina.botones_raton = o.botones;
    Resultado r;
    Banco b(guion, o, r);
    banco = &b;
    plataforma::Maquina m(b, o.maquina);
    b.vigilar(m);
    m.cinta = &cinta;
    try {
        gr.estado = plataforma::ejecutar(m, &quimpo::main);
    } catch (const std::exception& e) {
        gr.error = e.what();
    }
    cinta.terminar(gr.estado, m.reloj.desde_inicio_ns());
    gr.tiempo_ms = b.ahora_us() / 1000;
    return gr;
}

}  // namespace banco
