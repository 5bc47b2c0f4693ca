#include "plataforma/maquina.hpp"

#include <cassert>
#include <climits>

namespace plataforma {

namespace {
Maquina* actual = nullptr;
}

Maquina::Maquina(Anfitrion& a, Opciones o)
    : anfitrion(a),
      opciones(std::move(o)),
      consola(*this),
      grafico(*this),
      interprete(*this),
      raton(*this),
      temporizador(*this),
      reloj(*this) {
    raton.instalado(opciones.raton);
}

void Maquina::sincronizar() {
    anfitrion.esperar_entrada(eventos, 0);
    tomar_eventos();
    ultima_sincronia_ns_ = reloj.tiempo_ns();
    cadencia.tomar(video, cursor(), puntero(), ultima_sincronia_ns_);
    presentar_si_toca();
}

void Maquina::esperar_tecla() {
    sincronizar();
    while (teclado.vacio()) {
        // The program waits: its screen is whole, and nothing more of it
        // comes before the next refresh. (A frame due now goes out first;
        // the screen is then kept for the refresh after it.)
        presentar_si_toca();
        cadencia.tomar(video, cursor(), puntero(), reloj.tiempo_ns(), true);
        presentar_si_toca();
        anfitrion.esperar_entrada(eventos, proxima_imagen_us());
        reloj.reanudar();
        tomar_eventos();
    }
    // Clicks made while the program waited for a key are not its clicks.
    raton.olvidar_clics();
    reloj.reanudar();
}

void Maquina::dormir_hasta(std::int64_t hasta_us) {
    // A long stretch of drawing with no sync point (the title's slide) is
    // shown as it goes; between two close sync points the screen is half
    // drawn, and waits for the next one.
    if (reloj.tiempo_ns() - ultima_sincronia_ns_ >= 2 * Cadencia::intervalo_ns)
        cadencia.tomar(video, cursor(), puntero(), reloj.tiempo_ns(), true);
    // A frame due meanwhile goes out on time.
    const std::int64_t plazo = cadencia.plazo_ns();
    if (plazo != Cadencia::nunca && (plazo + 999) / 1000 < hasta_us) {
        anfitrion.dormir_hasta(eventos, (plazo + 999) / 1000);
        if (eventos.cierre_pedido()) salir(0);
        presentar_si_toca();
    }
    anfitrion.dormir_hasta(eventos, hasta_us);
    if (eventos.cierre_pedido()) salir(0);
    presentar_si_toca();
}

void Maquina::tomar_eventos() {
    while (!eventos.vacia()) {
        const Evento e = eventos.sacar();
        switch (e.tipo) {
            case Evento::Tipo::tecla:
                if (auto t = tecla_de(e.exploracion, e.caracter)) teclado.poner(*t);
                break;
            case Evento::Tipo::movimiento:
                raton.mover(e.x, e.y);
                break;
            case Evento::Tipo::boton_abajo:
            case Evento::Tipo::boton_arriba:
                raton.boton(e.boton, e.tipo == Evento::Tipo::boton_abajo);
                break;
        }
    }
    if (eventos.cierre_pedido()) salir(0);
}

Cuadro::Cursor Maquina::cursor() const {
    Cuadro::Cursor c;
    if (video.grafico()) return c;
    c.visible = true;
    c.encendido = (reloj.tiempo_ns() / Cadencia::parpadeo_ns) % 2 == 0;
    c.fila = consola.fila();
    c.columna = consola.columna();
    return c;
}

Cuadro::Puntero Maquina::puntero() const {
    Cuadro::Puntero p;
    if (!raton.instalado() || raton.visibilidad() < 0) return p;
    p.visible = true;
    p.x = raton.x_anfitrion();
    p.y = raton.y_anfitrion();
    return p;
}

void Maquina::presentar_si_toca() {
    if (cadencia.plazo_ns() == Cadencia::nunca) return;
    const std::int64_t ahora = anfitrion.ahora_us() * 1000;
    if (ahora >= cadencia.plazo_ns()) anfitrion.presentar(cadencia.entregar(ahora));
}

std::int64_t Maquina::proxima_imagen_us() const {
    if (cadencia.plazo_ns() != Cadencia::nunca) return (cadencia.plazo_ns() + 999) / 1000;
    if (!video.grafico())
        return ((reloj.tiempo_ns() / Cadencia::parpadeo_ns + 1) * Cadencia::parpadeo_ns + 999) /
               1000;
    return INT64_MAX;
}

Maquina& maquina() {
    assert(actual != nullptr);
    return *actual;
}

MaquinaActual::MaquinaActual(Maquina& m) : anterior_(actual) {
    actual = &m;
}
MaquinaActual::~MaquinaActual() {
    actual = anterior_;
}

int ejecutar(Maquina& m, int (*programa)()) {
    MaquinaActual en(m);
    try {
        return programa();
    } catch (const FinPrograma& fin) {
        return fin.estado;
    }
}

}  // namespace plataforma
