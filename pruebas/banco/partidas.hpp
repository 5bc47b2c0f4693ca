// Long runs of the whole game on the bench, recorded: match after match with
// a hand that never rests (the pointer swept as a 125 Hz mouse moves it, the
// button held down now and then, quick clicks in between) and every prompt
// answered, each after the player has thought a while (up to a few seconds).
// For the replay tests and the replay measurements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace banco {

struct Partidas {
    int partidas = 4;
    int velocidad = 100;        // the speed setting of the recorded run
    bool sonido = false;        // the answer to the sound question
    std::uint64_t semilla = 1;  // the hand's and the thinking's chance
    // The game folder the run is in (the read-me, the heading font when it is
    // there); the table of champions it leaves is written there.
    std::filesystem::path carpeta;
};

struct Grabada {
    std::vector<std::uint8_t> bytes;  // the .qgr file
    int estado = -1;                  // the run's exit status
    std::int64_t tiempo_ms = 0;       // its machine time
    std::string error;                // the bench's, when the run did not end by itself
};

Grabada grabar_partidas(const Partidas& p);

}  // namespace banco
