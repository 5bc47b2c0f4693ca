#include "plataforma/cinta/cinta.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace plataforma {

using grabacion::Registro;
using grabacion::Tipo;

namespace {

bool es_evento(Tipo t) {
    return t == Tipo::tecla || t == Tipo::puntero || t == Tipo::boton_abajo ||
           t == Tipo::boton_arriba || t == Tipo::captura;
}

void en_bytes(std::array<std::uint8_t, 16>& b, std::size_t desde, std::uint64_t x) {
    for (int i = 0; i < 8; ++i) b[desde + std::size_t(i)] = std::uint8_t(x >> (8 * i));
}

}  // namespace

std::string Desacuerdo::texto() const {
    const char* que = clase == Clase::pantalla ? "la pantalla difiere de la grabación"
                      : clase == Clase::sonido ? "el sonido difiere del de la grabación"
                      : clase == Clase::curso  ? "la partida sigue otro camino que la grabación"
                                               : "la partida acaba y la grabación sigue";
    char linea[128];
    std::snprintf(linea, sizeof linea, "en el tiempo de máquina %lld.%06lld s %s",
                  static_cast<long long>(t_us / 1'000'000),
                  static_cast<long long>(t_us % 1'000'000), que);
    return linea;
}

Cinta::Cinta(grabacion::Escritor escritor) : reproduce_(false), escritor_(std::move(escritor)) {}

Cinta::Cinta(grabacion::Grabacion g) : reproduce_(true), g_(std::move(g)) {}

int Cinta::vez(Punto p, std::int64_t t_us) {
    if (vez_us_[p] != t_us) {
        vez_us_[p] = t_us;
        vez_[p] = 0;
    }
    return vez_[p]++;
}

void Cinta::anotar(Registro r) {
    if (escritor_) escritor_->poner(r);
}

void Cinta::discrepa(std::int64_t t_us, Desacuerdo::Clase c) {
    if (!desacuerdo_) desacuerdo_ = Desacuerdo{t_us, c};
}

void Cinta::entrada(std::int64_t t_ns, std::vector<Registro>& eventos) {
    const std::int64_t t_us = espera_ ? espera_desde_ns_ / 1000 : t_ns / 1000;
    // All the input of a wait is taken at one point, the wait's.
    const int v = espera_ ? vez_espera_ : vez(p_entrada, t_us);
    if (!reproduce_) {
        for (Registro r : eventos) {
            r.t_us = t_us;
            r.vez = v;
            anotar(r);
        }
        return;
    }
    eventos.clear();
    while (const Registro* r = siguiente()) {
        if (!es_evento(r->tipo) || r->t_us != t_us || r->vez != v) break;
        eventos.push_back(*r);
        ++i_;
    }
    const Registro* r = siguiente();
    if (r != nullptr && (r->t_us < t_us || (r->t_us == t_us && es_evento(r->tipo) && r->vez < v)))
        discrepa(t_us, Desacuerdo::Clase::curso);  // a point of the recorded run was passed by
    // A wait that gets nothing more, with more to come in the recording, would
    // wait for ever: the run is not where the recording is. With nothing more
    // to come, the recorded run ended here (closed at the wait, or its
    // recording cut): so does the replay.
    if (espera_ && eventos.empty()) {
        if (r != nullptr)
            discrepa(t_us, Desacuerdo::Clase::curso);
        else
            fin_en_espera_ = true;
    }
}

std::int64_t Cinta::salto(std::int64_t t_ns, std::int64_t anfitrion_ns) {
    if (espera_) {
        // Within a wait the machine follows the host (its frames, the cursor's
        // blink); the program does not run, and the wait's end is one jump.
        return reproduce_ ? t_ns : std::max(t_ns, anfitrion_ns);
    }
    const std::int64_t t_us = t_ns / 1000;
    const int v = vez(p_salto, t_us);
    if (!reproduce_) {
        if (anfitrion_ns <= t_ns) return t_ns;
        anotar({.tipo = Tipo::salto, .t_us = t_us, .vez = v, .salto_ns = anfitrion_ns - t_ns});
        return anfitrion_ns;
    }
    const Registro* r = siguiente();
    if (r == nullptr || r->tipo != Tipo::salto || r->t_us != t_us || r->vez != v) return t_ns;
    ++i_;
    return t_ns + r->salto_ns;
}

void Cinta::espera_empieza(std::int64_t t_ns, std::uint32_t pantalla) {
    suma(t_ns, pantalla);
    if (escritor_) escritor_->vaciar();
    espera_ = true;
    espera_desde_ns_ = t_ns;
    const std::int64_t t_us = t_ns / 1000;
    vez_espera_ = vez(p_entrada, t_us);
    vez_salto_espera_ = vez(p_salto, t_us);
}

std::int64_t Cinta::espera_acaba(std::int64_t t_ns) {
    if (!espera_) return t_ns;
    espera_ = false;
    const std::int64_t t_us = espera_desde_ns_ / 1000;
    if (!reproduce_) {
        if (t_ns > espera_desde_ns_)
            anotar({.tipo = Tipo::salto,
                    .t_us = t_us,
                    .vez = vez_salto_espera_,
                    .salto_ns = t_ns - espera_desde_ns_});
        return t_ns;
    }
    const Registro* r = siguiente();
    if (r == nullptr || r->tipo != Tipo::salto || r->t_us != t_us || r->vez != vez_salto_espera_)
        return espera_desde_ns_;
    ++i_;
    return espera_desde_ns_ + r->salto_ns;
}

void Cinta::altavoz(std::int64_t t_us, double hz) {
    std::array<std::uint8_t, 16> b{};
    en_bytes(b, 0, std::uint64_t(t_us));
    std::uint64_t bits;
    std::memcpy(&bits, &hz, sizeof bits);  // the double's IEEE bits
    en_bytes(b, 8, bits);
    sonido_ = crc32(b, sonido_);
}

std::uint32_t Cinta::cerrar_sonido() {
    const std::uint32_t s = sonido_;
    sonido_ = 0;
    return s;
}

void Cinta::suma(std::int64_t t_ns, std::uint32_t pantalla) {
    ultima_suma_ns_ = t_ns;
    const std::int64_t t_us = t_ns / 1000;
    const int v = vez(p_suma, t_us);
    const std::uint32_t sonido = cerrar_sonido();
    if (!reproduce_) {
        anotar(
            {.tipo = Tipo::suma, .t_us = t_us, .vez = v, .pantalla = pantalla, .sonido = sonido});
        if (escritor_) escritor_->vaciar();
        return;
    }
    const Registro* r = siguiente();
    if (r == nullptr || r->tipo != Tipo::suma || r->t_us != t_us || r->vez != v) {
        // The end of an interrupted recording, or of a run ended from outside,
        // is no difference.
        if (r != nullptr || (g_.estado && t_us < g_.fin_us))
            discrepa(t_us, Desacuerdo::Clase::curso);
        return;
    }
    ++i_;
    if (r->pantalla != pantalla)
        discrepa(t_us, Desacuerdo::Clase::pantalla);
    else if (r->sonido != sonido)
        discrepa(t_us, Desacuerdo::Clase::sonido);
}

bool Cinta::acabada(std::int64_t t_ns) const {
    if (!reproduce_ || siguiente() != nullptr) return false;
    return !g_.estado || fin_en_espera_ || t_ns / 1000 >= g_.fin_us;
}

void Cinta::acaba(std::int64_t t_ns) {
    if (!reproduce_) return;
    const std::int64_t t_us = t_ns / 1000;
    // (A run closed while it slept ends, in its recording, at the sleep; its
    // replay sleeps on, and may end by itself later: no difference.)
    if (siguiente() != nullptr || (g_.estado && g_.fin_us > t_us))
        discrepa(t_us, Desacuerdo::Clase::sigue);
}

void Cinta::vaciar() {
    if (escritor_) escritor_->vaciar();
}

void Cinta::terminar(int estado, std::int64_t t_ns) {
    if (escritor_) escritor_->terminar(estado, t_ns / 1000);
}

std::optional<int> Cinta::fin(std::int64_t t_ns) const {
    if (desacuerdo_) return estado_desacuerdo;
    if (acabada(t_ns)) return estado_final();
    return std::nullopt;
}

}  // namespace plataforma
