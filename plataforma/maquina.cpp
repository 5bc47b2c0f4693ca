/*
 * Joins the devices to one host and runs a program on them. At a sync point the host goes first,
 * then the tape is checked, which may end the run by throwing FinPrograma. ejecutar catches that
 * and returns its status.
 */
#include "plataforma/maquina.hpp"

#include <array>
#include <cassert>

#include "plataforma/cinta.hpp"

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
    anfitrion.sincronizar(*this);
    if (cinta) revisar_cinta();
}

void Maquina::esperar_tecla() {
    sincronizar();
    // Noted before the loop, which ends with a key in the buffer: the tape's wait is opened and
    // closed under the same condition.
    const bool espera = teclado.vacio();
    if (espera && cinta) cinta->espera_empieza(reloj.desde_inicio_ns(), suma_pantalla());
    while (teclado.vacio()) {
        anfitrion.esperar_tecla(*this);
        if (cinta) revisar_cinta();
    }
    reloj.reanudar();
    if (espera && cinta) reloj.seguir_en(cinta->espera_acaba(reloj.desde_inicio_ns()));
}

void Maquina::revisar_cinta() {
    const std::int64_t t = reloj.desde_inicio_ns();
    if (!cinta->en_espera() && cinta->suma_toca(t)) cinta->suma(t, suma_pantalla());
    // Checked before the end of the tape, so a disagreement decides the exit status when both
    // hold.
    if (cinta->desacuerdo()) salir(estado_desacuerdo);
    if (cinta->acabada(t)) salir(cinta->estado_final());
}

std::uint32_t Maquina::suma_pantalla() const {
    std::array<std::uint32_t, 16> colores;
    for (int i = 0; i < 16; ++i) colores[std::size_t(i)] = video.rgb(std::uint8_t(i));
    return plataforma::suma_pantalla(video.pixeles(), colores);
}

Maquina& maquina() {
    assert(actual != nullptr);
    return *actual;
}

MaquinaActual::MaquinaActual(Maquina& m) : anterior_(actual) {
    actual = &m;
}
MaquinaActual::~MaquinaActual() {
    // Restores the outer machine, so runs can nest; this also happens when the program leaves by
    // an exception.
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
