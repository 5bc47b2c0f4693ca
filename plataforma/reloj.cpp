#include "plataforma/reloj.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "plataforma/maquina.hpp"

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
                 "quimpo: QUIMPO_VELOCIDAD=\"%s\" is not a whole number from 0 to 10000 "
                 "(percent of the normal speed, 0 = no limit); running at 100\n",
                 texto);
    return velocidad_normal;
}

Reloj::Reloj(Maquina& m) : m_(m), inicio_us_(m.anfitrion.ahora_us()), t_ns_(inicio_us_ * 1000) {}

std::int32_t Reloj::clock() {
    Anfitrion& a = m_.anfitrion;
    // Reading the clock, the program sees the wall: let the host catch up with
    // the work the machine has done, and take up the time the host has spent.
    std::int64_t h = a.ahora_us();
    if (t_ns_ / 1000 > h) {
        m_.dormir_hasta(t_ns_ / 1000);
        h = a.ahora_us();
    }
    // The C library's clock is a 32-bit count, which wraps after 2^31 ms
    // (24.8 days); the machine's own time in ms does not.
    auto ms = [&] { return (h - inicio_us_) / 1000; };
    auto leer = [&] { return static_cast<std::int32_t>(ms()); };
    std::int32_t valor = leer();
    if (repetida_ && valor == ultima_ && ++repeticiones_ >= 2) {
        // A busy wait: nothing will change before the next tick, so let the
        // host keep its window alive and sleep until then.
        m_.sincronizar();
        m_.dormir_hasta(inicio_us_ + (ms() + 1) * 1000);
        h = a.ahora_us();
        valor = leer();
    }
    alcanzar(h * 1000);
    if (!repetida_ || valor != ultima_) repeticiones_ = 0;
    ultima_ = valor;
    repetida_ = true;
    return valor;
}

void Reloj::esperar_hasta(std::int32_t valor) {
    Anfitrion& a = m_.anfitrion;
    // How far the 32-bit count is from `valor`, and so where that lies in the
    // machine's own time (which does not wrap).
    const std::int64_t ms = (std::max(a.ahora_us(), t_ns_ / 1000) - inicio_us_) / 1000;
    const auto faltan = static_cast<std::int32_t>(static_cast<std::uint32_t>(valor) -
                                                  static_cast<std::uint32_t>(ms));
    if (faltan <= 0) return;
    // The screen as it stands is the frame of the coming refreshes; the sleep
    // hands it out on time and keeps the input for the next sync point.
    m_.sincronizar();
    m_.dormir_hasta(inicio_us_ + (ms + faltan) * 1000);
    alcanzar(a.ahora_us() * 1000);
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
    const std::int64_t t = t_ns_ / 1000;
    if (t > h + adelanto_max_us)
        m_.dormir_hasta(t);
    else
        no_quedarse_atras(h);
}

// A machine that has fallen behind the host (a slow host, or time spent
// elsewhere) catches up no more than a few ms: it keeps that much behind and
// lets the rest go, so the host is never flooded with work to catch up.
void Reloj::no_quedarse_atras(std::int64_t h) {
    alcanzar((h - atraso_max_us) * 1000);
}

void Reloj::alcanzar(std::int64_t t_ns) {
    if (t_ns > t_ns_) t_ns_ = t_ns;
}

std::int64_t Reloj::ahora_us() {
    alcanzar(m_.anfitrion.ahora_us() * 1000);
    return t_ns_ / 1000;
}

void Reloj::reanudar() {
    repetida_ = false;
    alcanzar(m_.anfitrion.ahora_us() * 1000);
}

}  // namespace plataforma
