// Ctrl+C and SIGTERM from the terminal end the game as closing its window does.
// The handlers only raise a flag and wake the window's event wait; the host's
// event pump sees the flag and ends the program.
#pragma once

#include <atomic>
#include <thread>

namespace plataforma::sdl {

// A termination request has arrived.
bool senal_recibida();

class Senales {
  public:
    Senales();   // installs the handlers for SIGINT and SIGTERM
    ~Senales();  // puts the earlier handlers back
    Senales(const Senales&) = delete;
    Senales& operator=(const Senales&) = delete;

  private:
    std::thread vigia_;  // turns a signal into an event, which wakes any wait
    std::atomic<bool> fin_{false};
};

}  // namespace plataforma::sdl
