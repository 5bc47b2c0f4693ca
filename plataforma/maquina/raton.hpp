// The mouse driver, reached through software interrupt 33h.
//
// The pointer is absolute: the host maps its pointer onto the pixels of the
// current video mode and posts its moves, and the driver's position follows
// it. Function 4 sets the position, which then holds until the host's pointer
// moves. Button presses and releases come as they happen, as to a driver
// behind the mouse's interrupt: function 6 counts every release. Every call
// costs machine time and is a sync point.
//
// A click quicker than the program's reads (pressed and released between two
// function 3 calls, never seen down) is not lost: the reads report it pressed
// at the next one, however late, and at the reads that follow while it is
// less than `clic_us` of machine time old, so a program that reads the
// position and the buttons in two calls sees it too.
//
// A press that comes with a move (the host's pointer moved since the last
// function 3 read: a touch, a jump and a click at once) waits for the read
// that reports the move: the buttons change right after it, so no read shows
// the press with the old position, even to a program that reads the position
// and then the buttons in two calls with the pair arriving between them.
// Function 0 puts the position at the centre of the screen, where it stays
// until the host's pointer moves. (A recording made before these two rules
// replays with the driver as it was: Opciones::raton_nuevo.)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include <utility>

namespace plataforma {

class Maquina;

struct Registros {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

class Raton {
  public:
    explicit Raton(Maquina& m) : m_(m) {}
    // Interrupt 33h: the function in AX, results in the registers.
    void interrupcion(Registros& r);

    // Without a driver every call leaves its registers as they were.
    void instalado(bool si) { instalado_ = si; }
    bool instalado() const { return instalado_; }
    // The arrow is shown when this is 0 (or more).
    int visibilidad() const { return visibilidad_; }

    static constexpr std::int64_t clic_us = 10'000;

    // The host's pointer moved to (x, y) on the current mode's pixels.
    void mover(int x, int y);
    // A button (0 left, 1 right, 2 middle) went down or up.
    void boton(int b, bool abajo);
    // Quick clicks not yet read are dropped (they were made while the program
    // waited for a key).
    void olvidar_clics();
    // Where the driver's position goes with the mouse's own motion of (mx,
    // my) mickeys, as a DOS driver moves it: 8 pixels for each mickeys_x()
    // across and mickeys_y() down (8 and 16 after a reset), the fractions
    // carried to the next motion, held inside the range. The host posts that
    // place as its pointer's move.
    std::pair<int, int> tras_desplazamiento(int mx, int my);
    // The program is using the mouse: from the driver's reset, and from any
    // call after it, until the program waits for a key (soltar). The host
    // keeps its pointer inside the window meanwhile.
    bool en_uso() const { return en_uso_; }
    void soltar() { en_uso_ = false; }
    // Where the host's pointer is (the arrow is drawn there).
    int x_anfitrion() const { return x_anfitrion_; }
    int y_anfitrion() const { return y_anfitrion_; }

    // Called before every call of an installed driver, ahead of its sync
    // point: the bench's scripted hands post their events here.
    std::function<void(const Registros& entrada)> previo;

    struct Rango {
        int min, max;
    };
    Rango rango_x() const { return rango_x_; }
    Rango rango_y() const { return rango_y_; }
    // Mickeys per 8 pixels, as function 15 set them (they scale relative
    // motion; an absolute pointer's moves they leave as they are).
    int mickeys_x() const { return mickeys_x_; }
    int mickeys_y() const { return mickeys_y_; }

  private:
    void funcion(Registros& r);
    void reiniciar(Registros& r);
    // The position as the program sees it: the host's pointer unless function
    // 4 set one since it last moved, clamped to the range.
    int x() const;
    int y() const;
    unsigned botones() const { return botones_; }
    // Function 3's buttons: the live ones and the quick clicks.
    unsigned leer_botones();
    // A button goes down or up in the driver.
    void cambiar(int b, bool abajo, bool aplazado);
    // The button changes held back for a position read take place.
    void tomar_aplazados();

    Maquina& m_;
    bool instalado_ = true;
    int visibilidad_ = -1;
    Rango rango_x_{0, 639}, rango_y_{0, 479};
    int mickeys_x_ = 8, mickeys_y_ = 16;

    int x_anfitrion_ = 0, y_anfitrion_ = 0;    // the host's pointer
    unsigned botones_ = 0;                     // bit 0 left, bit 1 right, bit 2 middle
    unsigned vistos_ = 0;                      // buttons down that a function 3 read has seen down
    unsigned rapidos_ = 0;                     // quick clicks still reported
    unsigned leidos_ = 0;                      // ... that a read has reported already
    std::array<std::int64_t, 3> suelto_us_{};  // when each quick click was released
    bool reiniciado_ = false;                  // function 0 was called
    bool en_uso_ = false;
    int resto_x_ = 0, resto_y_ = 0;  // relative motion short of a pixel, in 1/mickeys
    bool fijada_ = false;            // function 4 set the position
    int x_fijada_ = 0, y_fijada_ = 0;
    bool movido_ = false;  // the host's pointer moved since the last function 3 read
    unsigned fechar_ = 0;  // quick clicks held back: their time starts at their first read
    struct Cambio {
        int boton;
        bool abajo;
    };
    std::vector<Cambio> aplazados_;  // button changes waiting for a position read

    struct Sueltas {
        std::uint16_t veces = 0;  // releases since the last function 6 for this button
        int x = 0, y = 0;         // where the last one happened
    };
    std::array<Sueltas, 3> sueltas_{};
};

}  // namespace plataforma
