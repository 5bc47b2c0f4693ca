#include "plataforma/maquina/sintetizador.hpp"

#include <algorithm>
#include <cmath>

namespace plataforma {

namespace {
// After this much silence a new tone may take a fresh mapping, so that a slow
// drift between the sound card's clock and the machine's cannot pile up.
constexpr std::int64_t silencio_para_reanclar_us = 250'000;
// ... but only when the old mapping is off by more than this.
constexpr std::int64_t desvio_tolerado_us = 5'000;
// Events kept while no callback takes them (a stalled device).
constexpr std::size_t maximo_entrantes = 1 << 16;
// Above this a tone cannot be heard (and would only alias).
constexpr double hz_audible = 20'000;
}  // namespace

Sintetizador::Sintetizador(int muestras_por_segundo, std::int64_t latencia_us)
    : tasa_(muestras_por_segundo), latencia_us_(latencia_us) {}

void Sintetizador::poner(const Evento& e) {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (entrantes_.size() >= maximo_entrantes) entrantes_.pop_front();
    entrantes_.push_back(e);
}

void Sintetizador::cambio(std::int64_t t_us, double hz) {
    poner({t_us, hz});
}

void Sintetizador::pausa(std::int64_t t_us) {
    poner({t_us, 0, false, Evento::Tipo::pausa});
}

void Sintetizador::reanudacion(std::int64_t t_us, std::int64_t hueco_us) {
    poner({t_us, 0, false, Evento::Tipo::reanudacion, hueco_us});
}

double Sintetizador::posicion(std::int64_t t_us) const {
    return ancla_muestra_ + double(t_us - ancla_us_) * tasa_ / 1e6;
}

// Maps machine time `t_us` to the sample that plays `latencia_us_` after it:
// the buffer being rendered now starts playing about now.
void Sintetizador::anclar(std::int64_t t_us, std::int64_t ahora_us) {
    const double retraso_us = double(latencia_us_) - double(ahora_us - t_us);
    const double muestra =
        double(muestra_) + std::clamp(retraso_us, 0.0, double(latencia_us_)) * tasa_ / 1e6;
    ancla_us_ = t_us;
    ancla_muestra_ = muestra;
    anclado_ = true;
}

void Sintetizador::asentar(const Evento& e, std::int64_t ahora_us) {
    const bool empieza = e.hz > 0 && hz_ <= 0;
    if (!anclado_) {
        anclar(e.t_us, ahora_us);
    } else if (empieza && e.t_us - silencio_desde_us_ >= silencio_para_reanclar_us) {
        const double antes = ancla_muestra_;
        const std::int64_t antes_us = ancla_us_;
        anclar(e.t_us, ahora_us);
        const double desvio = posicion(e.t_us) - (antes + double(e.t_us - antes_us) * tasa_ / 1e6);
        if (std::abs(desvio) * 1e6 / tasa_ <= double(desvio_tolerado_us)) {
            ancla_muestra_ = antes;
            ancla_us_ = antes_us;
        }
    }
}

void Sintetizador::sonar(std::span<std::int16_t> tramo) {
    if (hz_ <= 0 || hz_ > hz_audible) {
        std::fill(tramo.begin(), tramo.end(), std::int16_t(0));
        return;
    }
    const double paso = hz_ / tasa_;
    for (auto& s : tramo) {
        s = fase_ < 0.5 ? amplitud : std::int16_t(-amplitud);
        fase_ += paso;
        if (fase_ >= 1) fase_ -= 1;
    }
}

void Sintetizador::generar(std::span<std::int16_t> salida, std::int64_t ahora_us) {
    {
        std::lock_guard<std::mutex> cerrojo(mutex_);
        pendientes_.insert(pendientes_.end(), entrantes_.begin(), entrantes_.end());
        entrantes_.clear();
    }
    const std::int64_t fin = muestra_ + std::int64_t(salida.size());
    std::int64_t cursor = muestra_;
    while (!pendientes_.empty()) {
        Evento& e = pendientes_.front();
        if (e.tipo != Evento::Tipo::tono && !anclado_) {
            pendientes_.pop_front();  // nothing has sounded: nothing to hold up
            continue;
        }
        // A resumption moves everything from the pause on by the pause's
        // length, at once: the silence lasts exactly that long.
        if (e.tipo == Evento::Tipo::reanudacion && !e.asentado)
            ancla_muestra_ += double(e.hueco_us) * tasa_ / 1e6;
        // The mapping is settled when the event is first looked at, so that a
        // tone waiting for a later buffer keeps the place it was given.
        if (!e.asentado) {
            asentar(e, ahora_us);
            e.asentado = true;
        }
        std::int64_t p = std::llround(posicion(e.t_us));
        if (p < cursor) {
            // Already played past it (a late callback): everything from here
            // on moves with it, so the lengths stay what the game held.
            ancla_muestra_ += double(cursor - p);
            p = cursor;
        }
        // A silence shorter than a sample (one note straight after another)
        // is no sample of silence at all.
        if (e.hz > 0 && hz_ <= 0 && cursor == apagado_en_ && p == cursor + 1 &&
            (e.t_us - silencio_desde_us_) * tasa_ < 1'000'000)
            p = cursor;
        if (p >= fin) break;
        sonar(salida.subspan(std::size_t(cursor - muestra_), std::size_t(p - cursor)));
        cursor = p;
        if (e.tipo == Evento::Tipo::pausa) {
            hz_en_pausa_ = hz_;
            hz_ = 0;
            pendientes_.pop_front();
            continue;
        }
        if (e.tipo == Evento::Tipo::reanudacion) {
            hz_ = hz_en_pausa_;  // after a silence, a fresh period
            fase_ = 0;
            pendientes_.pop_front();
            continue;
        }
        if (e.hz > 0 && hz_ <= 0) fase_ = 0;
        if (e.hz <= 0 && hz_ > 0) {
            silencio_desde_us_ = e.t_us;
            apagado_en_ = p;
        }
        hz_ = e.hz;
        pendientes_.pop_front();
    }
    sonar(salida.subspan(std::size_t(cursor - muestra_)));
    muestra_ = fin;
}

}  // namespace plataforma
