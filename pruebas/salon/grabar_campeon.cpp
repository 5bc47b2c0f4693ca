// Recordings for the hall of fame's test, made on the bench:
//   grabar_campeon grabar FOLDER NAME FILE   one match with a sweeping hand,
//       the champion's name NAME; the table left in FOLDER (the game folder)
//       is the next recording's. Prints the scores the run reached, as the
//       headless replay prints them.
//   grabar_campeon cerrada FOLDER FILE   a run closed at the sound question,
//       before any match, as a window closed there records it
//   grabar_campeon mover IN OUT      the first button press 40 ms later
//   grabar_campeon tabla IN OUT      the recorded table with its best score raised
//   grabar_campeon anadir IN OUT     a key pressed a minute after the run's end
//   grabar_campeon suma IN OUT       one screen checksum of the run changed
// The last four write a well-formed recording that no longer holds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "comun/puntos_en_pantalla.hpp"
#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/cinta/tanteo.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace {

namespace fs = std::filesystem;
namespace g = plataforma::grabacion;
using Bytes = std::vector<std::uint8_t>;

bool escribir(const fs::path& p, const Bytes& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(f);
}

int grabar(const fs::path& carpeta, const std::string& nombre, const fs::path& salida) {
    Bytes bytes;
    // The table as the run finds it, as the window's recording keeps it.
    g::Cabecera c{.version_programa = "banco"};
    if (std::ifstream t(carpeta / "marcador.dat", std::ios::binary); t)
        c.tabla = Bytes((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
    plataforma::Cinta cinta(g::Escritor(c, [&](std::span<const std::uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return true;
    }));
    // The sound question, the title, the read-me, the match, the verdict, the
    // champion's name, the champions, the replay question.
    banco::Guion guion;
    guion.linea("0").tecla(' ').tecla(' ').tecla(' ').tecla(' ').tecla(' ');
    guion.tecla(' ').linea(nombre).tecla(' ').tecla('n');
    banco::Opciones o;
    o.maquina.carpeta = carpeta;
    o.cinta = &cinta;
    // A hand sweeping the field with the button held down now and then.
    // Its step follows the name, so that two champions score apart.
    int x = 0, paso = 3 + int(nombre.size()), lecturas = 0;
    o.raton = [&](const plataforma::Maquina&) {
        x += paso;
        if (x < 0 || x > 635) paso = -paso, x += 2 * paso;
        ++lecturas;
        return banco::EstadoPuntero{x, 200 + (lecturas * 13) % 200, (lecturas / 40) % 2 ? 1u : 0u};
    };
    // Each match's final score, read off the screen as a replay reads it:
    // the reader goes between the machine and the tape at the first wait
    // (the sound question, before any match).
    std::optional<plataforma::Tanteo> tanteo;
    std::vector<int> puntos;
    o.en_espera = [&](plataforma::Maquina& m) {
        if (!tanteo)
            m.cinta = &tanteo.emplace(cinta, m.video,
                                      plataforma::Rotulo{comun::fila_puntos, comun::columna_puntos,
                                                         comun::rotulo_puntos});
        puntos = tanteo->partidas();
    };
    const banco::Resultado r = banco::ejecutar(quimpo::main, guion, o);
    if (!r.bien()) {
        std::fprintf(stderr, "grabar_campeon: %s\n", r.error.c_str());
        return 1;
    }
    if (!escribir(salida, bytes)) return 1;
    for (std::size_t i = 0; i < puntos.size(); ++i)
        std::printf("partida %zu: %d puntos\n", i + 1, puntos[i]);
    return 0;
}

int cerrada(const fs::path& carpeta, const fs::path& salida) {
    Bytes bytes;
    plataforma::Cinta cinta(
        g::Escritor({.version_programa = "banco"}, [&](std::span<const std::uint8_t> b) {
            bytes.insert(bytes.end(), b.begin(), b.end());
            return true;
        }));
    banco::Opciones o;
    o.maquina.carpeta = carpeta;
    o.cinta = &cinta;
    o.en_espera = [](plataforma::Maquina& m) { m.eventos.pedir_cierre(); };
    // The close comes first at the wait, so the answer is never read.
    banco::Guion guion;
    guion.linea("0");
    const banco::Resultado r = banco::ejecutar(quimpo::main, guion, o);
    if (!r.bien()) {
        std::fprintf(stderr, "grabar_campeon: %s\n", r.error.c_str());
        return 1;
    }
    return escribir(salida, bytes) ? 0 : 1;
}

enum class Cambio { mover, tabla, anadir, suma };

// Writes `gr` again, with its records and header as changed.
int reescribir(const fs::path& entrada, const fs::path& salida, Cambio cambio) {
    std::string error;
    auto gr = g::leer(entrada, error);
    if (!gr || !gr->estado) {
        std::fprintf(stderr, "grabar_campeon: %s\n", error.c_str());
        return 1;
    }
    auto registros = gr->registros();
    g::Cabecera c = gr->cabecera;
    std::int64_t fin_us = gr->fin_us;
    if (cambio == Cambio::anadir) {
        fin_us += 60'000'000;
        registros.push_back(
            {.tipo = g::Tipo::tecla, .t_us = fin_us, .exploracion = 0x1C, .caracter = U'\r'});
    } else if (cambio == Cambio::suma) {
        // The screen's checksum at the middle check of the run, one bit off.
        std::vector<g::Registro*> sumas;
        for (auto& r : registros)
            if (r.tipo == g::Tipo::suma) sumas.push_back(&r);
        if (sumas.empty()) return 1;
        sumas[sumas.size() / 2]->pantalla ^= 1;
    } else if (cambio == Cambio::mover) {
        bool movido = false;
        for (auto& r : registros)
            if (!movido && r.tipo == g::Tipo::boton_abajo) r.t_us += 40'000, movido = true;
        if (!movido) return 1;
    } else {
        if (!c.tabla || c.tabla->size() < 22) return 1;
        // The best champion's points (low byte first), which the run shows.
        auto& t = *c.tabla;
        std::size_t mejor = 0;
        for (std::size_t i = 0; i + 22 <= t.size(); i += 22)
            if (t[i] + 256 * t[i + 1] > t[mejor] + 256 * t[mejor + 1]) mejor = i;
        t[mejor] = std::uint8_t(t[mejor] + 7);
    }
    Bytes bytes;
    g::Escritor e(c, [&](std::span<const std::uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return true;
    });
    for (const auto& r : registros) e.poner(r);
    e.terminar(*gr->estado, fin_us);
    return escribir(salida, bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "grabar" && argc == 5) return grabar(argv[2], argv[3], argv[4]);
    if (modo == "cerrada" && argc == 4) return cerrada(argv[2], argv[3]);
    const Cambio cambio = modo == "mover"    ? Cambio::mover
                          : modo == "tabla"  ? Cambio::tabla
                          : modo == "anadir" ? Cambio::anadir
                                             : Cambio::suma;
    if ((modo == "mover" || modo == "tabla" || modo == "anadir" || modo == "suma") && argc == 4)
        return reescribir(argv[2], argv[3], cambio);
    std::fprintf(stderr,
                 "usage: grabar_campeon grabar FOLDER NAME FILE | cerrada FOLDER FILE | "
                 "mover|tabla|anadir|suma IN OUT\n");
    return 2;
}
