#include "plataforma/raton.hpp"

#include <algorithm>

#include "plataforma/maquina.hpp"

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
    const Registros entrada = r;
    if (instalado_) {
        funcion(r);
        if (entrada.ax == 0) reiniciado_ = true;
        en_uso_ = reiniciado_;
    }
    if (monitor) monitor(entrada, r);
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
            break;
        case 4:
            x_fijada_ = std::clamp(con_signo(r.cx), rango_x_.min, rango_x_.max);
            y_fijada_ = std::clamp(con_signo(r.dx), rango_y_.min, rango_y_.max);
            fijada_ = true;
            break;
        case 6: {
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
    sueltas_ = {};
    olvidar_clics();
    // The position goes to the centre, but the pointer is absolute: the
    // host's pointer is where it is, and the next read finds it there.
    x_fijada_ = (rango_x_.min + rango_x_.max + 1) / 2;
    y_fijada_ = (rango_y_.min + rango_y_.max + 1) / 2;
    fijada_ = false;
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
    if (x != x_anfitrion_ || y != y_anfitrion_) fijada_ = false;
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
    if (!(vistos_ & bit)) {
        rapidos_ |= bit;
        leidos_ &= ~bit;
        suelto_us_[std::size_t(b)] = m_.reloj.tiempo_us();
    }
    vistos_ &= ~bit;
}

void Raton::olvidar_clics() {
    rapidos_ = 0;
}

unsigned Raton::leer_botones() {
    // A quick click is reported by the first read after it, however late,
    // and by the reads that follow while it is recent.
    const std::int64_t ahora = m_.reloj.tiempo_us();
    for (std::size_t b = 0; b < suelto_us_.size(); ++b)
        if ((leidos_ >> b & 1) && ahora - suelto_us_[b] >= clic_us) rapidos_ &= ~(1u << b);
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
