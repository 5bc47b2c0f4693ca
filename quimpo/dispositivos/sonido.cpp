// Tones on the PC speaker: timer channel 2 makes the square wave, port 61h
// lets it through to the speaker, and a busy wait on the clock holds it.
#include "quimpo/dispositivos/sonido.hpp"

#include "quimpo/dispositivos/puertos.hpp"

namespace quimpo {

namespace {

// The note letters, a row of the keyboard each: the digits and "q" to "u" the
// low octave, "a" to "j" and "z" to "m" the octave above.
constexpr int notas = 28;
constexpr char letra[notas + 1] = "1234567qwertyuasdfghjzxcvbnm";
constexpr std::uint16_t hercios[notas] = {
    262, 296, 330, 349, 392, 440, 494,  // 1 2 3 4 5 6 7
    262, 296, 330, 349, 392, 440, 494,  // q w e r t y u
    523, 587, 659, 698, 784, 880, 988,  // a s d f g h j
    523, 587, 659, 698, 784, 880, 988,  // z x c v b n m
};

}  // namespace

void delay(std::int32_t wait) {
    std::int32_t goal;
    // The sum wraps as the 32-bit registers of the machine do.
    goal = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock()) +
                                     static_cast<std::uint32_t>(wait));
    while (goal > clock()) esperar_reloj(goal);
}

void beep(std::uint16_t note, std::int16_t duration, std::int16_t on) {
    std::uint16_t frequency;
    std::uint16_t freq;
    std::uint16_t control;

    if (on == 0) return;

    frequency = 988;  // any other letter
    for (int i = 0; i < notas; ++i) {
        if (note == static_cast<unsigned char>(letra[i])) {
            frequency = hercios[i];
            if (letra[i] >= '1' && letra[i] <= '6') duration = 150;
            break;
        }
    }

    // Channel 2, low byte then high byte, mode 3 (square wave), binary.
    outp(0x43, 0xB6);
    freq = static_cast<std::uint16_t>(1193180L / frequency);
    outp(0x42, static_cast<std::uint8_t>(freq & 0xFF));
    outp(0x42, static_cast<std::uint8_t>(freq >> 8));
    // Gate and speaker data on: the tone starts.
    control = inp(0x61);
    outp(0x61, static_cast<std::uint8_t>(control | 3));
    delay(duration);
    outp(0x61, static_cast<std::uint8_t>(control));
}

}  // namespace quimpo
