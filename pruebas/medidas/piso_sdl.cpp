// The floor of SDL's window path: a bare SDL program that does what one
// refresh of a match's first sweep asks of SDL and nothing else (one look at
// the display's connection, the face's and the bottom strip's rectangles of
// the 2x window put on screen, one sleep), 60 times a second. cifras.sh
// measures it beside the game.
#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game's window
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("PISO", 0, 0, 1280, 960, 0);
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!s) return 1;
    auto t = std::chrono::steady_clock::now();
    for (int i = 0;; ++i) {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            if (e.type == SDL_QUIT) return 0;
        SDL_Rect r[2] = {{(i * 6) % 1160, 322, 116, 80}, {0, 918, 1278, 42}};
        SDL_FillRect(s, &r[0], Uint32(i) * 977u);
        SDL_FillRect(s, &r[1], Uint32(i) * 31u);
        SDL_UpdateWindowSurfaceRects(w, r, 2);
        t += std::chrono::microseconds(16'667);
        std::this_thread::sleep_until(t);
    }
}
