// A long recording of the whole game made on the bench, into a file, for the
// replay measurements:
//   grabar_partidas FILE MATCHES SEED [SOUND] [FOLDER]
// MATCHES whole matches with a hand that never rests and every prompt
// answered after a pause (pruebas/banco/partidas.hpp); SOUND 1 answers the
// sound question with sound on; FOLDER is the game folder (the read-me and,
// when it is there, the heading font: a replay must run with the same files),
// by default the build's ready game folder. Prints the machine time, the size
// and the exit status of the recorded run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pruebas/banco/partidas.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 4) {
        std::fprintf(stderr, "usage: grabar_partidas FILE MATCHES SEED [SOUND] [FOLDER]\n");
        return 2;
    }
    const fs::path archivo = argv[1];
    banco::Partidas p;
    p.partidas = std::atoi(argv[2]);
    p.semilla = std::strtoull(argv[3], nullptr, 10);
    p.sonido = argc > 4 && std::string(argv[4]) == "1";
    const fs::path juego = argc > 5 ? fs::path(argv[5]) : fs::path(QUIMPO_JUEGO);
    // The run's own copy of the game folder, under a name no other run has:
    // copies of the recorder run at once (the browser tests, the measurement
    // scripts), often with the same seed, and the read-me, the font and the
    // table the game reads and leaves there must be this run's alone.
    std::string plantilla = (fs::temp_directory_path() / "quimpo-grabar-partidas-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) {
        std::fprintf(stderr, "grabar_partidas: cannot make a folder in %s: %s\n",
                     fs::temp_directory_path().c_str(), std::strerror(errno));
        return 1;
    }
    p.carpeta = plantilla;
    for (const auto& e : fs::directory_iterator(juego))
        if (e.is_regular_file() && e.path().extension() != ".qgr" &&
            e.path().filename() != "marcador.dat")
            fs::copy_file(e.path(), p.carpeta / e.path().filename());
    const banco::Grabada g = banco::grabar_partidas(p);
    fs::remove_all(p.carpeta);
    if (!g.error.empty()) {
        std::fprintf(stderr, "grabar_partidas: %s\n", g.error.c_str());
        return 1;
    }
    std::ofstream f(archivo, std::ios::binary);
    f.write(reinterpret_cast<const char*>(g.bytes.data()), std::streamsize(g.bytes.size()));
    if (!f) {
        std::fprintf(stderr, "grabar_partidas: cannot write %s\n", archivo.c_str());
        return 1;
    }
    std::printf("%s: %d matches, %.1f s of machine time, %zu bytes, exit status %d\n",
                archivo.c_str(), p.partidas, double(g.tiempo_ms) / 1000, g.bytes.size(), g.estado);
    return 0;
}
