#include "plataforma/maquina.hpp"

#include <cassert>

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
      reloj(*this),
      disco(opciones.carpeta) {
    raton.instalado(opciones.raton);
    disco.fallos = opciones.fallos_disco;
    // Waiting for a file that another program holds keeps the window alive.
    disco.esperar = [this](int ms) {
        anfitrion.dormir_hasta(*this, anfitrion.ahora_us() + ms * 1000);
    };
}

void Maquina::esperar_tecla() {
    sincronizar();
    while (teclado.vacio()) anfitrion.esperar_tecla(*this);
    reloj.reanudar();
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
