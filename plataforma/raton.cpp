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
    // The call itself takes the machine's time, driver or not, and lets the
    // host take its events (the pointer among them).
    m_.reloj.gastar_llamada();
    m_.sincronizar();
    const Registros entrada = r;
    if (instalado_) funcion(r);
    if (monitor) monitor(entrada, r);
}

void Raton::funcion(Registros& r) {
    muestrear();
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
            r.bx = registro(int(botones()));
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
    // The position goes to the centre, but the pointer is absolute: the
    // host's pointer is where it is, and the next read finds it there.
    x_fijada_ = (rango_x_.min + rango_x_.max + 1) / 2;
    y_fijada_ = (rango_y_.min + rango_y_.max + 1) / 2;
    fijada_ = false;
    const int botones = m_.anfitrion.botones_puntero();
    if (botones <= 0) {
        r.ax = 0;  // a driver without a mouse behind it
        return;
    }
    r.ax = 0xFFFF;
    r.bx = registro(std::min(botones, 3));
}

void Raton::muestrear() {
    if (!instalado_) return;
    EstadoPuntero p = m_.anfitrion.puntero(m_);
    p.x = std::clamp(p.x, 0, Video::ancho - 1);
    p.y = std::clamp(p.y, 0, m_.video.alto() - 1);
    const int n = std::clamp(m_.anfitrion.botones_puntero(), 0, 3);
    p.botones &= (1u << n) - 1;
    if (muestreado_ && (p.x != visto_.x || p.y != visto_.y)) fijada_ = false;
    const unsigned antes = muestreado_ ? visto_.botones : 0;
    visto_ = p;
    muestreado_ = true;
    for (unsigned b = 0; b < sueltas_.size(); ++b) {
        if ((antes >> b & 1) && !(p.botones >> b & 1)) {
            Sueltas& s = sueltas_[b];
            ++s.veces;
            s.x = x();
            s.y = y();
        }
    }
}

int Raton::x() const {
    return std::clamp(fijada_ ? x_fijada_ : visto_.x, rango_x_.min, rango_x_.max);
}

int Raton::y() const {
    return std::clamp(fijada_ ? y_fijada_ : visto_.y, rango_y_.min, rango_y_.max);
}

unsigned Raton::botones() const {
    return visto_.botones;
}

}  // namespace plataforma
