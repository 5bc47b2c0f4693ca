/*
 * Turns port writes into speaker tones. A control word sets how the bytes that follow on port 42h
 * form channel 2's divisor; a completed divisor or a write to port 61h then recomputes the tone. A
 * tone that differs from the last one reported goes to the host and, when there is one, to the
 * tape.
 */
#include "plataforma/maquina/temporizador.hpp"

#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

void Temporizador::salida(std::uint16_t puerto, std::uint8_t valor) {
    m_.reloj.actividad();
    switch (puerto) {
        case puerto_control: {
            // Bits 7-6 pick the channel; only channel 2 reaches the speaker.
            if ((valor >> 6) != 2) return;
            // B6h, for example, selects channel 2 with access 3: low byte, then high.
            const auto acceso = static_cast<Acceso>((valor >> 4) & 3);
            if (acceso == Acceso::latch) return;  // a counter latch: the count goes on
            acceso_ = acceso;
            // A new control word drops a half-written count.
            byte_alto_ = false;
            lectura_alta_ = false;
            return;
        }
        case puerto_canal2:
            switch (acceso_) {
                case Acceso::bajo:
                    cargar(valor);
                    break;
                case Acceso::alto:
                    cargar(std::uint32_t{valor} << 8);
                    break;
                default:
                    if (!byte_alto_) {
                        // The low byte only waits here, so the old tone holds until the high byte
                        // arrives: A9h then 04h load 1193, about 1000 Hz.
                        bajo_ = valor;
                        byte_alto_ = true;
                    } else {
                        byte_alto_ = false;
                        cargar(std::uint32_t{valor} << 8 | bajo_);
                    }
            }
            return;
        case puerto_altavoz:
            puerto61_ = valor;
            avisar();
            return;
        default:
            return;
    }
}

std::uint8_t Temporizador::entrada(std::uint16_t puerto) {
    m_.reloj.actividad();
    return leer(puerto);
}

std::uint8_t Temporizador::leer(std::uint16_t puerto) {
    switch (puerto) {
        case puerto_altavoz:
            return puerto61_;
        case puerto_canal2: {
            // The count as loaded, low byte then high byte.
            const auto cuenta = static_cast<std::uint16_t>(divisor_ & 0xFFFF);
            const bool alto =
                acceso_ == Acceso::alto || (acceso_ == Acceso::bajo_alto && lectura_alta_);
            if (acceso_ == Acceso::bajo_alto) lectura_alta_ = !lectura_alta_;
            return static_cast<std::uint8_t>(alto ? cuenta >> 8 : cuenta);
        }
        default:
            return 0xFF;  // nothing answers: the bus floats high
    }
}

double Temporizador::frecuencia() const {
    if ((puerto61_ & 3) != 3) return 0;
    return double(reloj_hz) / double(divisor_);
}

void Temporizador::cargar(std::uint32_t cuenta) {
    // Besides standing for the full count, 65536 keeps frecuencia() from dividing by zero.
    divisor_ = cuenta == 0 ? 65536 : cuenta;
    avisar();
}

void Temporizador::avisar() {
    const double hz = frecuencia();
    // Exact comparison works, since the same divisor and gate bits give the same double.
    if (hz == sonando_) return;
    sonando_ = hz;
    m_.anfitrion.altavoz(m_.reloj.ahora_us(), hz);
    if (m_.cinta) m_.cinta->altavoz(m_.reloj.desde_inicio_ns() / 1000, hz);
}

}  // namespace plataforma
