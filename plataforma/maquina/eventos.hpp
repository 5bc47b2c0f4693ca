// Input from the host, pushed as it happens: the host posts each key, pointer
// move and button change into the machine's queue, stamped with the host's
// time, and the machine takes them all at its sync points (Maquina::tomar_eventos,
// the one place where input enters the machine). The keyboard and the mouse
// driver act on them; no host touches a device.
#pragma once

#include <cstdint>
#include <deque>

#include "plataforma/maquina/teclado.hpp"

namespace plataforma {

struct Evento {
    enum class Tipo : std::uint8_t { tecla, movimiento, boton_abajo, boton_arriba, desplazamiento };

    Tipo tipo = Tipo::tecla;
    std::int64_t t_us = 0;  // the host's clock when it happened
    // A key: its scan code and, when it types text, its Unicode character (0
    // for keys with no character of their own, which the scan code names).
    std::uint8_t exploracion = 0;
    char32_t caracter = 0;
    // A move: the pointer on the pixels of the current video mode. A
    // relative move (desplazamiento): the mouse's own motion in mickeys, which
    // the machine turns into the driver's new place where it takes input (so
    // only absolute moves reach a recording).
    int x = 0, y = 0;
    // A button: 0 left, 1 right, 2 middle.
    int boton = 0;

    static Evento de_caracter(char32_t c, std::int64_t t_us = 0) {
        return {Tipo::tecla, t_us, 0, c};
    }
    static Evento de_especial(Especial e, std::int64_t t_us = 0) {
        return {Tipo::tecla, t_us, tecla_especial(e).exploracion, 0};
    }
    // The event that types the BIOS key `t` (its byte read as CP437).
    static Evento de_tecla(Tecla t, std::int64_t t_us = 0);
    static Evento movido(int x, int y, std::int64_t t_us = 0) {
        return {Tipo::movimiento, t_us, 0, 0, x, y};
    }
    static Evento desplazado(int mx, int my, std::int64_t t_us = 0) {
        return {Tipo::desplazamiento, t_us, 0, 0, mx, my};
    }
    static Evento pulsado(int boton, bool abajo, std::int64_t t_us = 0) {
        return {abajo ? Tipo::boton_abajo : Tipo::boton_arriba, t_us, 0, 0, 0, 0, boton};
    }
};

// Filled by the host, emptied by the machine; one thread.
class ColaEventos {
  public:
    void poner(const Evento& e) { cola_.push_back(e); }
    bool vacia() const { return cola_.empty(); }
    // The oldest event. Only when not empty.
    Evento sacar() {
        Evento e = cola_.front();
        cola_.pop_front();
        return e;
    }

    // The person wants the program to end (the window's close button, a
    // signal): the machine ends it at its next sync point or sleep.
    void pedir_cierre() { cierre_ = true; }
    bool cierre_pedido() const { return cierre_; }

    // The host's screenshot key (its F12): the machine takes the screen at its
    // next sync point, through Anfitrion::capturar.
    void anotar_captura() { ++capturas_; }
    bool captura_pedida() const { return capturas_ > 0; }
    int tomar_capturas() {
        const int n = capturas_;
        capturas_ = 0;
        return n;
    }

  private:
    std::deque<Evento> cola_;
    bool cierre_ = false;
    int capturas_ = 0;
};

}  // namespace plataforma
