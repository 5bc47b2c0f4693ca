#include "plataforma/cinta/tanteo.hpp"

#include <algorithm>
#include <utility>

namespace plataforma {

std::optional<int> Tanteo::leer() const {
    if (puntos_.texto.empty()) return std::nullopt;
    // The label, and the number after it: as many digits as a 16-bit score
    // has at most.
    const int largo = int(puntos_.texto.size());
    const auto t = video_.leer_celdas(puntos_.fila - 1, puntos_.columna - 1, largo + 5);
    if (!t || t->compare(0, std::size_t(largo), puntos_.texto) != 0) return std::nullopt;
    int n = 0, cifras = 0;
    for (std::size_t i = std::size_t(largo); i < t->size() && (*t)[i] >= '0' && (*t)[i] <= '9';
         ++i, ++cifras)
        n = n * 10 + ((*t)[i] - '0');
    if (cifras == 0) return std::nullopt;
    return n;
}

void Tanteo::mirar() {
    if (video_.version() == version_ || puntos_.texto.empty()) return;
    version_ = video_.version();
    // Only a change of the place's pixels can change what it reads (the
    // screen changes at almost every sync point of a match; the score line
    // seldom).
    const int x0 = (puntos_.columna - 1) * Video::ancho_celda;
    const int x1 =
        std::min(Video::ancho, x0 + (int(puntos_.texto.size()) + 5) * Video::ancho_celda);
    const int y0 = (puntos_.fila - 1) * Video::alto_celda;
    const bool cabe = x0 >= 0 && x0 < x1 && y0 >= 0 && y0 + Video::alto_celda <= video_.alto();
    const std::size_t ancho = cabe ? std::size_t(x1 - x0) : 0;
    visto_.resize(ancho * Video::alto_celda);
    bool igual = alto_ == video_.alto();
    for (int r = 0; cabe && r < Video::alto_celda; ++r) {
        const auto fila =
            video_.pixeles().subspan(std::size_t((y0 + r) * Video::ancho + x0), ancho);
        const auto antes = visto_.begin() + std::ptrdiff_t(std::size_t(r) * ancho);
        if (igual && std::equal(fila.begin(), fila.end(), antes)) continue;
        igual = false;
        std::copy(fila.begin(), fila.end(), antes);
    }
    if (igual) return;
    alto_ = video_.alto();
    if (const auto p = leer())
        en_juego_ = p;
    else if (en_juego_)
        acabadas_.push_back(*std::exchange(en_juego_, std::nullopt));
}

std::vector<int> Tanteo::partidas() const {
    std::vector<int> v = acabadas_;
    if (en_juego_ && !leer()) v.push_back(*en_juego_);
    return v;
}

}  // namespace plataforma
