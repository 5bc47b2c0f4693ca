/*
 * Holds keys in a bounded first-in, first-out queue and converts between characters, scan codes
 * and the byte pairs that the queue carries. The table of special keys at the end serves both
 * directions: tecla_de searches it by scan code, and Evento::de_tecla uses that search to decide
 * whether an event must carry its character.
 */
#include "plataforma/maquina/teclado.hpp"

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/eventos.hpp"

namespace plataforma {

bool Teclado::poner(Tecla t) {
    // When full, the new key is refused and those already waiting stay.
    if (cola_.size() >= capacidad) return false;
    cola_.push_back(t);
    return true;
}

// The queue must not be empty: front() and pop_front() are undefined on an empty deque.
Tecla Teclado::sacar() {
    Tecla t = cola_.front();
    cola_.pop_front();
    return t;
}

std::optional<Tecla> tecla_de_caracter(char32_t caracter) {
    auto b = cp437::de_unicode(caracter);
    if (!b) return std::nullopt;
    return Tecla{*b, 0};
}

std::optional<Tecla> tecla_de(std::uint8_t exploracion, char32_t caracter) {
    // A character decides the result alone: without a code page byte there is no key, even if the
    // scan code is a known one.
    if (caracter != 0) {
        auto b = cp437::de_unicode(caracter);
        if (!b) return std::nullopt;
        return Tecla{*b, exploracion};
    }
    // The first match wins, so scan codes in the table must stay distinct, and an enumerator
    // valued past `suprimir` would not be found.
    for (int i = 0; i <= int(Especial::suprimir); ++i) {
        const Tecla t = tecla_especial(Especial(i));
        if (t.exploracion == exploracion) return t;
    }
    return std::nullopt;
}

Evento Evento::de_tecla(Tecla t, std::int64_t t_us) {
    // A key with a character of its own (a byte other than 0 and 0xE0) types
    // that character; the others are named by their scan code.
    if (t.ascii != 0 && t.ascii != 0xE0) {
        // {13, 0x1C} is what the scan code alone gives back, so no character is stored; {10, 0x1C}
        // differs from it and keeps its character.
        const auto especial = tecla_de(t.exploracion, 0);
        if (!especial || especial->ascii != t.ascii)
            return {Tipo::tecla, t_us, t.exploracion, cp437::a_unicode(t.ascii)};
    }
    return {Tipo::tecla, t_us, t.exploracion, 0};
}

Tecla tecla_especial(Especial e) {
    // clang-format off
    switch (e) {
        case Especial::intro: return {13, 0x1C};
        case Especial::escape: return {27, 0x01};
        case Especial::retroceso: return {8, 0x0E};
        case Especial::tabulador: return {9, 0x0F};
        case Especial::f1: return {0, 0x3B};
        case Especial::f2: return {0, 0x3C};
        case Especial::f3: return {0, 0x3D};
        case Especial::f4: return {0, 0x3E};
        case Especial::f5: return {0, 0x3F};
        case Especial::f6: return {0, 0x40};
        case Especial::f7: return {0, 0x41};
        case Especial::f8: return {0, 0x42};
        case Especial::f9: return {0, 0x43};
        case Especial::f10: return {0, 0x44};
        case Especial::f11: return {0, 0x85};
        case Especial::f12: return {0, 0x86};
        case Especial::arriba: return {0xE0, 0x48};
        case Especial::abajo: return {0xE0, 0x50};
        case Especial::izquierda: return {0xE0, 0x4B};
        case Especial::derecha: return {0xE0, 0x4D};
        case Especial::inicio: return {0xE0, 0x47};
        case Especial::fin: return {0xE0, 0x4F};
        case Especial::repag: return {0xE0, 0x49};
        case Especial::avpag: return {0xE0, 0x51};
        case Especial::insertar: return {0xE0, 0x52};
        case Especial::suprimir: return {0xE0, 0x53};
    }
    // clang-format on
    return {};
}

}  // namespace plataforma
