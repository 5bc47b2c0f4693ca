// What the match tests share: a watcher that follows a match through its mouse
// reads, screen readers on the machine's video memory, and a host that can look
// at the screen while a tune holds the match up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plataforma/maquina/fuente_vga.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/juego.hpp"

namespace prueba_juego {

using banco::EstadoPuntero;
using plataforma::Maquina;
using plataforma::Video;

constexpr std::uint8_t azul_claro = 9, rojo_claro = 12, amarillo = 14, blanco = 15;
constexpr std::uint32_t rgb_azul_claro = 0x5555FF, rgb_rojo_claro = 0xFF5555, rgb_cian = 0x00AAAA;

// ---- the screen, read from video memory ------------------------------------

inline int cuenta_color(const Video& v, std::uint8_t color, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int yy = std::max(y0, 0); yy <= std::min(y1, v.alto() - 1); ++yy)
        for (int xx = std::max(x0, 0); xx <= std::min(x1, Video::ancho - 1); ++xx)
            n += v.pixel(xx, yy) == color;
    return n;
}

// The leftmost pixel of `color` on a row, or -1.
inline int primero_en_fila(const Video& v, int fila, std::uint8_t color) {
    for (int xx = 0; xx < Video::ancho; ++xx)
        if (v.pixel(xx, fila) == color) return xx;
    return -1;
}

// The rows of a column, between y0 and y1, that hold `color`.
inline std::vector<int> filas_de_color(const Video& v, int columna, int y0, int y1,
                                       std::uint8_t color) {
    std::vector<int> r;
    for (int yy = y0; yy <= y1; ++yy)
        if (v.pixel(columna, yy) == color) r.push_back(yy);
    return r;
}

// The digits written from a text cell on (rows and columns from 1), as a
// number; -1 when the cell holds no digit.
inline int numero_en(const Video& v, int fila, int columna) {
    int n = 0, cifras = 0;
    for (int col = columna; col <= 80; ++col) {
        plataforma::Glifo g{};
        const int x0 = (col - 1) * 8, y0 = (fila - 1) * 16;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 8; ++c)
                if (v.pixel(x0 + c, y0 + r) != 0) g[r] |= std::uint8_t(0x80 >> c);
        int d = -1;
        for (int k = 0; k < 10; ++k)
            if (g == plataforma::glifo_vga(std::uint8_t('0' + k))) d = k;
        if (d < 0) break;
        n = n * 10 + d;
        ++cifras;
    }
    return cifras > 0 ? n : -1;
}

// The points of the score line.
inline int puntos_en(const Video& v) {
    return numero_en(v, 6, 18);
}

inline std::string texto(const Video& v, int fila, int columna, int largo) {
    return banco::texto_en(plataforma::imagen_de(v), fila, columna, largo);
}

// Whether the life icon at (xi, 30) is there: its muzzle and its body.
inline bool hay_icono(const Video& v, int xi) {
    return v.pixel(xi + 12, 33) == rojo_claro && v.pixel(xi + 12, 40) == azul_claro;
}
inline bool icono_borrado(const Video& v, int xi) {
    return cuenta_color(v, 0, xi, 30, xi + 24, 48) == 25 * 19;
}

// ---- the watcher -------------------------------------------------------------

struct Pasada {
    int x, y;
    bool operator==(const Pasada&) const = default;
};

// Follows the matches of a run through the mouse reads. The game reads the
// mouse twice in every pass: the position first, then the buttons after the
// target has been put. A read belongs to a match once its three images exist.
class Vigia {
  public:
    // The target's place in every pass, after its move, match after match.
    std::vector<Pasada> pasadas;
    std::vector<std::size_t> comienzos;  // where each match starts in `pasadas`
    // The pointer for a read: the n-th pass (from 1) of the match; `posicion`
    // for its first read.
    std::function<EstadoPuntero(const Maquina&, int n, bool posicion)> mano;
    // Looks at every read of a match, before the hand answers it.
    std::function<void(const Maquina&, int n, bool posicion)> mira;

    EstadoPuntero leer(const Maquina& m) {
        if (m.monton.bloques_vivos() != 3) {
            lecturas_ = -1;
            return {};
        }
        if (lecturas_ < 0) {
            lecturas_ = 0;
            comienzos.push_back(pasadas.size());
        }
        const bool posicion = lecturas_ % 2 == 0;
        const int n = lecturas_ / 2 + 1;
        ++lecturas_;
        if (!posicion) pasadas.push_back({quimpo::x, quimpo::y});
        if (mira) mira(m, n, posicion);
        return mano ? mano(m, n, posicion) : EstadoPuntero{};
    }

    // Passes of the current match so far.
    int en_partida() const {
        return comienzos.empty() ? 0 : int(pasadas.size() - comienzos.back());
    }

  private:
    int lecturas_ = -1;
};

// A key wait, as the watcher saw it.
struct Espera {
    int pasadas;  // passes of the match before it
    int x, y;     // the game's target place
    Video pantalla;
};

// ---- a hand that aims at the game's own target -------------------------------

// What a shot fired in pass `n` would meet.
struct Blanco {
    int n;
    int x, y;    // where the target is now
    int vx, vy;  // its step in a pass
    int k;       // passes after the shot in which it is hit
    int x_tocado, y_tocado;
    int aciertos;  // hits so far, as the score line shows them
};

// Aims from the game's own target position and the loops' rules so that the
// missile meets the target the first time it enters the hit box; fires when
// `quiere` says so and the missile is free.
class Tirador {
  public:
    explicit Tirador(const Vigia& v) : v_(v) {}
    std::function<bool(const Blanco&)> quiere = [](const Blanco&) { return true; };
    int disparos = 0;

    EstadoPuntero operator()(const Maquina& m, int n, bool posicion) {
        if (!posicion) return e_;
        if (v_.comienzos.size() != partida_) {  // a new match: nothing in flight
            partida_ = v_.comienzos.size();
            tiro_ = golpe_ = -1;
            aciertos_al_tirar_ = 0;
        }
        e_.botones = 0;
        const int aciertos = std::max(puntos_en(m.video), 0) / 15;
        if (tiro_ > 0 && aciertos > aciertos_al_tirar_ && golpe_ < 0) golpe_ = n - 1;
        const bool libre = tiro_ < 0 || n >= tiro_ + 88 || (golpe_ >= 0 && n >= golpe_ + 4);
        if (!libre) return e_;
        auto b = apuntar(n, aciertos);
        if (!b || !quiere(*b)) return e_;
        e_ = {b->x_tocado + 34 - 12, 300, 1};
        tiro_ = n;
        golpe_ = -1;
        aciertos_al_tirar_ = aciertos;
        ++disparos;
        return e_;
    }

    // The shot of pass n, when the target's course can be foreseen.
    std::optional<Blanco> apuntar(int n, int aciertos) const {
        const auto& p = v_.pasadas;
        if (v_.en_partida() < 2) return std::nullopt;
        const Pasada a = p[p.size() - 2], b = p.back();
        if (b != Pasada{quimpo::x, quimpo::y}) return std::nullopt;  // a side end, a hit
        const int vx = b.x - a.x, vy = b.y - a.y;
        const bool primera = vy == 0 && std::abs(vx) >= 2 && std::abs(vx) <= 11;
        const bool segunda = vy == 3 && std::abs(vx) == 5;
        if (!primera && !segunda) return std::nullopt;
        int xx = b.x, yy = b.y, sx = vx;
        for (int k = 0; k < 87; ++k) {
            // the pass n + k moves the target, if its loop still runs
            if (primera) {
                if (sx > 0 ? xx > 600 : xx < 3) return std::nullopt;
            } else {
                if (sx > 0 && xx > 570) sx = -5;
                if (sx < 0 && xx < 3) sx = 5;
                yy += 3;
            }
            xx += sx;
            const int cota = 459 - 4 * k;
            if (cota > yy + 2 && cota < yy + 33) {
                const int i = xx + 34 - 12;
                if (i < 0 || i > 639) return std::nullopt;
                return Blanco{n, b.x, b.y, vx, vy, k, xx, yy, aciertos};
            }
            if (segunda && yy > 430) return std::nullopt;
        }
        return std::nullopt;
    }

  private:
    const Vigia& v_;
    EstadoPuntero e_{};
    int tiro_ = -1, golpe_ = -1, aciertos_al_tirar_ = 0;
    std::size_t partida_ = 0;
};

// ---- a host that listens -----------------------------------------------------

// The bench as the match tests use it: a hand on the mouse, a look at the
// screen whenever the speaker starts a note (a tune holds the match up, and
// nothing else runs meanwhile), and key waits answered by a function of the
// screen.
struct Oido {
    std::function<EstadoPuntero(const Maquina&)> raton;
    std::function<void(const Maquina&, double hz)> al_sonar;
    std::function<plataforma::Tecla(Maquina&)> tecla;
    std::vector<banco::Tono> tonos;
    std::int64_t limite_ms = 60 * 60 * 1000;
    int max_teclas = 80;
    banco::Banco* banco = nullptr;  // the bench of the run

    std::int64_t ahora_us() const { return banco->ahora_us(); }
};

// Keys that see a whole match through from the screen: the replay question
// gets the next of `respuestas` (then 'n'), a champion's name is "n" and
// Enter, any other wait gets 'n'.
inline std::function<plataforma::Tecla(Maquina&)> teclas_de_partida(
    std::vector<plataforma::Tecla> respuestas) {
    auto nombre = std::make_shared<bool>(false);
    auto quedan = std::make_shared<std::vector<plataforma::Tecla>>(std::move(respuestas));
    return [nombre, quedan](Maquina& m) {
        if (!m.video.grafico() && texto(m.video, 2, 9, 21) == "OTRA PARTIDITA: (S/N)") {
            *nombre = false;
            auto t = *plataforma::tecla_de_caracter('n');
            if (!quedan->empty()) {
                t = quedan->front();
                quedan->erase(quedan->begin());
            }
            return t;
        }
        if (*nombre) {
            *nombre = false;
            return plataforma::tecla_especial(plataforma::Especial::intro);
        }
        // The name entry is the one wait with the console cursor in row 14.
        if (m.video.grafico() && m.consola.fila() == 13) *nombre = true;
        return *plataforma::tecla_de_caracter('n');
    };
}

inline std::function<plataforma::Tecla(Maquina&)> teclas_de_partida(const std::string& respuestas) {
    std::vector<plataforma::Tecla> t;
    for (char c : respuestas) t.push_back(*plataforma::tecla_de_caracter(char32_t(c)));
    return teclas_de_partida(std::move(t));
}

// Runs `programa` on a fresh machine on the bench, as `oido` says.
inline int ejecutar_con(Oido& oido, int (*programa)(), plataforma::Opciones op) {
    banco::Opciones o;
    o.maquina = op;
    o.raton = oido.raton;
    o.al_sonar = oido.al_sonar;
    o.tecla =
        oido.tecla ? oido.tecla : [](Maquina&) { return *plataforma::tecla_de_caracter('n'); };
    o.max_teclas = oido.max_teclas;
    o.limite_ms = oido.limite_ms;
    const banco::Guion guion;
    banco::Resultado r;
    banco::Banco b(guion, o, r);
    plataforma::Maquina maq(b, op);
    b.vigilar(maq);
    oido.banco = &b;
    const int estado = plataforma::ejecutar(maq, programa);
    oido.banco = nullptr;
    oido.tonos = r.tonos;
    return estado;
}

}  // namespace prueba_juego
