#include "plataforma/maquina/reloj.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

namespace {

constexpr int velocidad_normal = 100;
constexpr int velocidad_maxima = 10000;

}  // namespace

std::optional<int> velocidad_de(std::string_view texto) {
    auto blanco = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!texto.empty() && blanco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && blanco(texto.back())) texto.remove_suffix(1);
    if (texto.empty() || texto.size() > 5) return std::nullopt;
    int valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        valor = valor * 10 + (c - '0');
    }
    if (valor > velocidad_maxima) return std::nullopt;
    return valor;
}

int velocidad_del_entorno() {
    const char* texto = std::getenv("QUIMPO_VELOCIDAD");
    if (texto == nullptr || *texto == '\0') return velocidad_normal;
    if (auto v = velocidad_de(texto)) return *v;
    std::fprintf(stderr,
                 "quimpo: QUIMPO_VELOCIDAD=\"%s\" no es un número entero del 0 al 10000 "
                 "(por ciento de la velocidad normal, 0 = sin límite); se va al 100\n",
                 texto);
    return velocidad_normal;
}

Reloj::Reloj(Maquina& m) : m_(m), inicio_us_(m.anfitrion.ahora_us()), t_ns_(inicio_us_ * 1000) {}

std::int32_t Reloj::clock() {
    Anfitrion& a = m_.anfitrion;
    // Reading the clock, the program sees the wall: let the host catch up with
    // the work the machine has done, and take up the time the host has spent.
    // (A host may wake early: the machine's time is never the host's future.)
    while (t_ns_ / 1000 > a.ahora_us()) m_.dormir_hasta(t_ns_ / 1000);
    tomar_hora_si_adelantado();
    // The C library's clock is a 32-bit count, which wraps after 2^31 ms
    // (24.8 days); the machine's own time in ms does not.
    auto ms = [&] { return (t_ns_ / 1000 - inicio_us_) / 1000; };
    auto leer = [&] { return static_cast<std::int32_t>(ms()); };
    std::int32_t valor = leer();
    if (repetida_ && valor == ultima_ && ++repeticiones_ >= 2) {
        // A busy wait: nothing will change before the next tick, so let the
        // host keep its window alive and sleep until then.
        m_.sincronizar();
        const std::int64_t tic_us = inicio_us_ + (ms() + 1) * 1000;
        while (a.ahora_us() < tic_us) m_.dormir_hasta(tic_us);
        t_ns_ = std::max(t_ns_, tic_us * 1000);
        tomar_hora_si_adelantado();
        valor = leer();
    }
    if (!repetida_ || valor != ultima_) repeticiones_ = 0;
    ultima_ = valor;
    repetida_ = true;
    return valor;
}

// When the work of the frame that shows machine time now starts, on the
// host's clock.
std::int64_t Reloj::empieza_cuadro_ns() const {
    return m_.cadencia.refresco_de(t_ns_) - antelacion_us * 1000;
}

// The host's clock is a whole tick or more past where the machine's work
// stands (time the host spent that the machine did not see): the machine
// takes it up. Less than that is the host's sleeps running over by a little,
// which the machine's own pace takes up without a jump. The work of a frame
// is done in one go from just before its refresh, so up to then the host's
// clock is ahead by design (`del_todo`: not for the speaker, which sounds at
// the host's time).
void Reloj::tomar_hora_si_adelantado(bool del_todo) {
    const std::int64_t h = m_.anfitrion.ahora_us() * 1000;
    std::int64_t desde = t_ns_;
    if (!del_todo && m_.opciones.velocidad != 0) desde = std::max(desde, empieza_cuadro_ns());
    // To the host's last whole tick: a tone held for n ticks from there lasts
    // n ms exactly. (A replay takes its jumps from its recording, here too.)
    const std::int64_t inicio_ns = inicio_us_ * 1000;
    const std::int64_t tic = inicio_ns + (h - inicio_ns) / 1'000'000 * 1'000'000;
    alcanzar(h - desde >= 1'000'000 ? std::max(t_ns_, tic) : t_ns_);
}

void Reloj::esperar_hasta(std::int32_t valor) {
    Anfitrion& a = m_.anfitrion;
    // How far the 32-bit count is from `valor`, and so where that lies in the
    // machine's own time (which does not wrap), the host taken up first as a
    // read of the clock takes it. On machine time, so that a replay waits the
    // same.
    tomar_hora_si_adelantado();
    const std::int64_t ms = (t_ns_ / 1000 - inicio_us_) / 1000;
    const auto faltan = static_cast<std::int32_t>(static_cast<std::uint32_t>(valor) -
                                                  static_cast<std::uint32_t>(ms));
    if (faltan <= 0) return;
    // The screen as it stands is the frame of the coming refreshes; the sleep
    // hands it out on time and keeps the input for the next sync point.
    m_.sincronizar();
    const std::int64_t hasta_us = inicio_us_ + (ms + faltan) * 1000;
    while (a.ahora_us() < hasta_us) m_.dormir_hasta(hasta_us);
    t_ns_ = std::max(t_ns_, hasta_us * 1000);
    tomar_hora_si_adelantado();
    repetida_ = false;
}

void Reloj::gastar_dibujo(std::int64_t pixeles) {
    gastar(ns_por_dibujo + std::max<std::int64_t>(pixeles, 0) * ns_por_pixel);
}

void Reloj::gastar_llamada() {
    gastar(ns_por_llamada);
}

void Reloj::gastar(std::int64_t ns) {
    repetida_ = false;
    int velocidad = m_.opciones.velocidad;
    if (velocidad < 0 || velocidad > velocidad_maxima) velocidad = velocidad_normal;
    Anfitrion& a = m_.anfitrion;
    const std::int64_t h = a.ahora_us();
    if (velocidad == 0) {
        // No limit: the machine's work takes no time of its own.
        alcanzar(h * 1000);
        return;
    }
    t_ns_ += ns * velocidad_normal / velocidad;
    // The refresh that will show this work: it is done just before it, with
    // the rest of that frame's work, in one go.
    const std::int64_t empieza_us = (empieza_cuadro_ns() + 999) / 1000;
    std::int64_t h_tras = h;
    if (empieza_us > h) {
        m_.dormir_hasta(empieza_us);
        h_tras = a.ahora_us();
    }
    no_quedarse_atras(h_tras);
}

// A machine that has fallen behind the host (a slow host, or time spent
// elsewhere) catches up no more than a few ms: it keeps that much behind and
// lets the rest go, so the host is never flooded with work to catch up.
void Reloj::no_quedarse_atras(std::int64_t h) {
    alcanzar((h - atraso_max_us) * 1000);
}

std::int64_t Reloj::ahora_us() {
    tomar_hora_si_adelantado(true);
    return t_ns_ / 1000;
}

void Reloj::reanudar() {
    repetida_ = false;
    alcanzar(m_.anfitrion.ahora_us() * 1000);
}

// The one place where the host's clock moves machine time: a recording writes
// the jump down, a replay takes it from its recording and not from the host.
void Reloj::alcanzar(std::int64_t anfitrion_ns) {
    if (m_.cinta == nullptr) {
        t_ns_ = std::max(t_ns_, anfitrion_ns);
        return;
    }
    const std::int64_t inicio_ns = inicio_us_ * 1000;
    t_ns_ = inicio_ns + m_.cinta->salto(t_ns_ - inicio_ns, anfitrion_ns - inicio_ns);
}

}  // namespace plataforma
