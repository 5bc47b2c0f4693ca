// The command interpreter, as much of it as the programs use: "cls" and
// "type FILE". It never hands a command to the host's own shell.
#pragma once

#include <string_view>

namespace plataforma {

class Maquina;

class Interprete {
  public:
    explicit Interprete(Maquina& m) : m_(m) {}
    // Runs one command line; returns 0 when the command ran, non-zero otherwise.
    int ejecutar(std::string_view orden);

  private:
    Maquina& m_;
};

}  // namespace plataforma
