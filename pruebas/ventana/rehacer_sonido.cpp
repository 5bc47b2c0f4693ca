// Makes the game's sound stream again from its log (QUIMPO_REGISTRO_SONIDO,
// audio_sdl.hpp): a fresh synthesizer gets the same changes, pauses and
// resumptions, and is asked for the same buffers at the same host times, in
// the same order; each buffer is played at its volume as the device's
// callback plays it. Writes the samples of the last stream (from the last
// time the device opened: SDL's disk driver starts its file afresh at each
// open) as raw signed 16-bit samples of this machine's byte order.
//
// Usage: rehacer_sonido LOG OUT.raw
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plataforma/sdl/audio_sdl.hpp"
#include "plataforma/maquina/sintetizador.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: rehacer_sonido REGISTRO SALIDA.raw\n";
        return 2;
    }
    using plataforma::sdl::AudioSdl;
    plataforma::Sintetizador sintetizador(AudioSdl::muestras_por_segundo, AudioSdl::latencia_us);
    std::ifstream registro(argv[1]);
    if (!registro) {
        std::cerr << "no se puede leer " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::int16_t> flujo;
    std::vector<std::int16_t> bloque;
    int aperturas = 0;
    std::string linea;
    int numero = 0;
    while (std::getline(registro, linea)) {
        ++numero;
        std::istringstream campos(linea);
        char tipo = 0;
        campos >> tipo;
        long long t = 0, otro = 0;
        double hz = 0;
        int volumen = 0;
        bool bien = true;
        switch (tipo) {
            case 'c':
                bien = bool(campos >> t >> hz);
                if (bien) sintetizador.cambio(t, hz);
                break;
            case 'p':
                bien = bool(campos >> t);
                if (bien) sintetizador.pausa(t);
                break;
            case 'r':
                bien = bool(campos >> t >> otro);
                if (bien) sintetizador.reanudacion(t, otro);
                break;
            case 'g':
                bien = bool(campos >> t >> otro >> volumen) && otro > 0;
                if (!bien) break;
                bloque.assign(std::size_t(otro), 0);
                sintetizador.generar(bloque, t);
                if (volumen != 100)
                    for (auto& m : bloque) m = std::int16_t(m * volumen / 100);
                flujo.insert(flujo.end(), bloque.begin(), bloque.end());
                break;
            case 'a':
                ++aperturas;
                flujo.clear();
                break;
            case 'x':
                break;
            default:
                bien = false;
        }
        if (!bien) {
            std::cerr << argv[1] << ":" << numero << ": línea incomprensible: " << linea << "\n";
            return 1;
        }
    }
    if (aperturas == 0) {
        std::cerr << argv[1] << ": el dispositivo no se abrió nunca\n";
        return 1;
    }
    std::FILE* salida = std::fopen(argv[2], "wb");
    if (!salida ||
        std::fwrite(flujo.data(), sizeof(std::int16_t), flujo.size(), salida) != flujo.size() ||
        std::fclose(salida) != 0) {
        std::cerr << "no se puede escribir " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
