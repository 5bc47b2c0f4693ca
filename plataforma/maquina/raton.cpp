#include "plataforma/maquina/raton.hpp"

#include <algorithm>

#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

namespace {

int con_signo(std::uint16_t r) {
    return static_cast<std::int16_t>(r);
}
std::uint16_t registro(int v) {
    return static_cast<std::uint16_t>(v);
}

}  // namespace

void Raton::interrupcion(Registros& r) {
    // The call itself takes the machine's time, driver or not, and is a sync
    // point: the host's events (the pointer's among them) come in there.
    m_.reloj.gastar_llamada();
    if (instalado_ && previo) previo(r);
    m_.sincronizar();
    if (instalado_) {
        const bool reinicio = r.ax == 0;
        funcion(r);
        if (reinicio) reiniciado_ = true;
        en_uso_ = reiniciado_;
    }
}

void Raton::funcion(Registros& r) {
    switch (r.ax) {
        case 0:
            reiniciar(r);
            break;
        case 1:
            if (visibilidad_ < 0) ++visibilidad_;
            break;
        case 2:
            --visibilidad_;
            break;
        case 3:
            r.bx = registro(int(leer_botones()));
            r.cx = registro(x());
            r.dx = registro(y());
            // The program has the pointer where it is: a press that came
            // with the move counts from now on.
            movido_ = false;
            tomar_aplazados();
            break;
        case 4:
            x_fijada_ = std::clamp(con_signo(r.cx), rango_x_.min, rango_x_.max);
            y_fijada_ = std::clamp(con_signo(r.dx), rango_y_.min, rango_y_.max);
            fijada_ = true;
            break;
        case 6: {
            // Each release is told with where it was: the ones held back
            // are counted too.
            tomar_aplazados();
            const unsigned boton = r.bx;
            r.ax = registro(int(botones()));
            if (boton < sueltas_.size()) {
                Sueltas& s = sueltas_[boton];
                r.bx = s.veces;
                r.cx = registro(s.x);
                r.dx = registro(s.y);
                s.veces = 0;
            } else {
                r.bx = 0;
                r.cx = registro(x());
                r.dx = registro(y());
            }
            break;
        }
        case 7:
        case 8: {
            const int a = con_signo(r.cx), b = con_signo(r.dx);
            (r.ax == 7 ? rango_x_ : rango_y_) = {std::min(a, b), std::max(a, b)};
            break;
        }
        case 15:
            mickeys_x_ = con_signo(r.cx);
            mickeys_y_ = con_signo(r.dx);
            break;
        default:
            break;
    }
}

void Raton::reiniciar(Registros& r) {
    visibilidad_ = -1;
    rango_x_ = {0, Video::ancho - 1};
    rango_y_ = {0, m_.video.alto() - 1};
    mickeys_x_ = 8;
    mickeys_y_ = 16;
    // The buttons are as the hand holds them; what they did before is not
    // the program's.
    tomar_aplazados();
    sueltas_ = {};
    olvidar_clics();
    // The position goes to the centre, and stays there until the host's
    // pointer moves. (The driver of the old recordings left it where the
    // host's pointer was.)
    x_fijada_ = (rango_x_.min + rango_x_.max + 1) / 2;
    y_fijada_ = (rango_y_.min + rango_y_.max + 1) / 2;
    fijada_ = m_.opciones.raton_nuevo;
    movido_ = false;
    const int botones = m_.opciones.botones_raton;
    if (botones <= 0) {
        r.ax = 0;  // a driver without a mouse behind it
        return;
    }
    r.ax = 0xFFFF;
    r.bx = registro(std::min(botones, 3));
}

void Raton::mover(int x, int y) {
    if (!instalado_) return;
    x = std::clamp(x, 0, Video::ancho - 1);
    y = std::clamp(y, 0, m_.video.alto() - 1);
    if (x != x_anfitrion_ || y != y_anfitrion_) fijada_ = false, movido_ = true;
    x_anfitrion_ = x;
    y_anfitrion_ = y;
}

std::pair<int, int> Raton::tras_desplazamiento(int mx, int my) {
    // Pixels and what is left of a pixel, in units of 1/mickeys (the
    // division rounds down, so the rest is never negative).
    auto paso = [](int mickeys, int por_ocho, int& resto) {
        const int n = por_ocho > 0 ? por_ocho : 8;
        const std::int64_t total = std::int64_t(mickeys) * 8 + resto;
        std::int64_t p = total / n;
        if (total % n < 0) --p;
        resto = int(total - p * n);
        return int(std::clamp<std::int64_t>(p, -65536, 65536));
    };
    // Inside the range and the screen (a range off the screen: its nearest
    // edge on it).
    auto dentro = [](int v, Rango r, int largo) {
        const int hasta = std::clamp(r.max, 0, largo - 1);
        return std::clamp(v, std::min(std::max(r.min, 0), hasta), hasta);
    };
    const int dx = paso(mx, mickeys_x_, resto_x_), dy = paso(my, mickeys_y_, resto_y_);
    return {dentro(x() + dx, rango_x_, Video::ancho), dentro(y() + dy, rango_y_, m_.video.alto())};
}

void Raton::boton(int b, bool abajo) {
    if (!instalado_ || b < 0 || b >= std::clamp(m_.opciones.botones_raton, 0, 3)) return;
    // A press after a move that no read has reported waits for the read that
    // does, and the changes after it wait with it (they keep their order).
    if (m_.opciones.raton_nuevo && (!aplazados_.empty() || (abajo && movido_))) {
        aplazados_.push_back({b, abajo});
        return;
    }
    cambiar(b, abajo, false);
}

void Raton::cambiar(int b, bool abajo, bool aplazado) {
    const unsigned bit = 1u << b;
    if (abajo) {
        botones_ |= bit;
        return;
    }
    if (!(botones_ & bit)) return;
    botones_ &= ~bit;
    Sueltas& s = sueltas_[std::size_t(b)];
    ++s.veces;
    s.x = x();
    s.y = y();
    fechar_ &= ~bit;
    if (!(vistos_ & bit)) {
        rapidos_ |= bit;
        leidos_ &= ~bit;
        suelto_us_[std::size_t(b)] = m_.reloj.tiempo_us();
        // A quick click held back for a read is the next read's, however
        // late: its time runs from there.
        if (aplazado) fechar_ |= bit;
    }
    vistos_ &= ~bit;
}

void Raton::tomar_aplazados() {
    for (const Cambio& c : aplazados_) cambiar(c.boton, c.abajo, true);
    aplazados_.clear();
}

void Raton::olvidar_clics() {
    tomar_aplazados();
    rapidos_ = 0;
    fechar_ = 0;
}

unsigned Raton::leer_botones() {
    // A quick click is reported by the first read after it, however late,
    // and by the reads that follow while it is recent.
    const std::int64_t ahora = m_.reloj.tiempo_us();
    for (std::size_t b = 0; b < suelto_us_.size(); ++b) {
        if ((leidos_ >> b & 1) && ahora - suelto_us_[b] >= clic_us) rapidos_ &= ~(1u << b);
        if (fechar_ >> b & 1) suelto_us_[b] = ahora;
    }
    fechar_ = 0;
    leidos_ = rapidos_;
    vistos_ |= botones_;
    return botones_ | rapidos_;
}

int Raton::x() const {
    return std::clamp(fijada_ ? x_fijada_ : x_anfitrion_, rango_x_.min, rango_x_.max);
}

int Raton::y() const {
    return std::clamp(fijada_ ? y_fijada_ : y_anfitrion_, rango_y_.min, rango_y_.max);
}

}  // namespace plataforma
