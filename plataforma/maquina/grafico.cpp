#include "plataforma/maquina/grafico.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "plataforma/maquina/maquina.hpp"

namespace plataforma {

namespace {

// Writes pixels of one colour straight into video memory, clipped at the
// screen's edges, and counts them.
class Pincel {
  public:
    Pincel(Video& v, int color)
        : v_(v), px_(v.pixeles().data()), alto_(v.alto()), color_(std::uint8_t(color & 15)) {}

    int alto() const { return alto_; }
    std::int64_t escritos() const { return escritos_; }

    void punto(int x, int y) {
        if (x < 0 || x >= Video::ancho || y < 0 || y >= alto_) return;
        px_[std::size_t(y) * Video::ancho + std::size_t(x)] = color_;
        v_.ensuciar(y);
        ++escritos_;
        sueltos_ = true;
    }
    // Row y from x0 to x1 inclusive (x0 <= x1), whatever part lies on the screen.
    void fila(int y, int x0, int x1) {
        if (y < 0 || y >= alto_) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, Video::ancho - 1);
        if (x1 < x0) return;
        v_.llenar_fila(y, x0, x1, color_);
        escritos_ += x1 - x0 + 1;
    }
    // Lets the frames know that single pixels changed the screen.
    void terminar() {
        if (sueltos_) v_.tocar();
    }

  private:
    Video& v_;
    std::uint8_t* px_;
    int alto_;
    std::uint8_t color_;
    std::int64_t escritos_ = 0;
    bool sueltos_ = false;
};

// Every drawing operation charges the machine once for what it wrote.
void cobrar(Maquina& m, Pincel& p) {
    p.terminar();
    m.reloj.gastar_dibujo(p.escritos());
}

// The outline of the ellipse that touches all four sides of the rectangle,
// each pixel once, sorted by row and then by column. An integer midpoint walk
// over the doubled radii, so that even and odd sizes come out symmetric: the
// four quadrants are mirrors of each other about the rectangle's centre lines.
std::vector<Punto> contorno_elipse(int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const std::int64_t a = std::int64_t(x2) - x1, b = std::int64_t(y2) - y1;
    const std::int64_t b_impar = b & 1;
    std::int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (b_impar + 1) * a * a;
    std::int64_t err = dx + dy + b_impar * a * a;
    const std::int64_t paso_y = 8 * a * a, paso_x = 8 * b * b;
    int izq = x1, der = x2;
    int abajo = y1 + int((b + 1) / 2), arriba = abajo - int(b_impar);

    std::vector<Punto> v;
    v.reserve(std::size_t(4 * (a + b) + 8));
    const auto cuatro = [&](int xi, int xd, int ya, int yb) {
        v.push_back({xd, ya});
        v.push_back({xi, ya});
        v.push_back({xi, yb});
        v.push_back({xd, yb});
    };
    do {
        cuatro(izq, der, abajo, arriba);
        const std::int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++abajo;
            --arriba;
            dy += paso_y;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++izq;
            --der;
            dx += paso_x;
            err += dx;
        }
    } while (izq <= der);
    // Very flat ellipses stop early: finish their tips in the middle columns.
    while (std::int64_t(abajo) - arriba <= b) cuatro(izq - 1, der + 1, abajo++, arriba--);

    std::sort(v.begin(), v.end(),
              [](const Punto& p, const Punto& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    v.erase(std::unique(v.begin(), v.end(),
                        [](const Punto& p, const Punto& q) { return p.x == q.x && p.y == q.y; }),
            v.end());
    return v;
}

struct Direccion {
    double x, y;
};
double cruz(Direccion a, Direccion b) {
    return a.x * b.y - a.y * b.x;
}
double punto(Direccion a, Direccion b) {
    return a.x * b.x + a.y * b.y;
}

// Whether direction p lies in the counter-clockwise sweep from s to e (ends
// included). Start and end on the same ray sweep the whole turn.
bool en_barrido(Direccion s, Direccion e, Direccion p) {
    const double se = cruz(s, e);
    if (se == 0 && punto(s, e) > 0) return true;
    const double sp = cruz(s, p), pe = cruz(p, e);
    if (se > 0) return sp >= 0 && pe >= 0;  // less than half a turn
    return sp >= 0 || pe >= 0;              // half a turn or more
}

// The library works in the game's 16-bit coordinates.
int corto(int v) {
    return std::clamp(v, -32768, 32767);
}

}  // namespace

int Grafico::poner_modo(int numero) {
    if (numero == Video::modo_inicial && m_.opciones.fallar_restauracion) return 0;
    if (!m_.video.poner_modo(numero)) return 0;
    m_.consola.inicio();
    return 1;
}
void Grafico::configuracion(ConfiguracionVideo& cv) const {
    cv = {Video::ancho,
          m_.video.alto(),
          Video::columnas,
          m_.video.filas(),
          16,
          4,
          1,
          m_.video.grafico() ? Video::modo_vga : 3,
          256};
}
long Grafico::poner_fondo(long color) {
    m_.video.poner_fondo(int(color));
    return 0;
}
int Grafico::poner_color(int indice) {
    int antes = color_;
    color_ = indice & 15;
    return antes;
}
Punto Grafico::mover_a(int x, int y) {
    Punto antes = pos_;
    pos_ = {x, y};
    return antes;
}

void Grafico::linea_a(int x, int y) {
    Pincel p(m_.video, color_);
    if (m_.video.grafico()) {
        // Bresenham, both ends included.
        int x0 = corto(pos_.x), y0 = corto(pos_.y);
        x = corto(x), y = corto(y);
        const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            p.punto(x0, y0);
            if (x0 == x && y0 == y) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    pos_ = {x, y};
    cobrar(m_, p);
}

void Grafico::rectangulo(Relleno r, int x1, int y1, int x2, int y2) {
    Pincel p(m_.video, color_);
    if (m_.video.grafico()) {
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
        if (r == Relleno::lleno || y2 - y1 < 2) {
            for (int y = std::max(y1, 0); y <= std::min(y2, p.alto() - 1); ++y) p.fila(y, x1, x2);
        } else {
            p.fila(y1, x1, x2);
            p.fila(y2, x1, x2);
            for (int y = std::max(y1 + 1, 0); y <= std::min(y2 - 1, p.alto() - 1); ++y) {
                p.punto(x1, y);
                if (x2 != x1) p.punto(x2, y);
            }
        }
    }
    cobrar(m_, p);
}

void Grafico::elipse(Relleno r, int x1, int y1, int x2, int y2) {
    Pincel p(m_.video, color_);
    if (m_.video.grafico()) {
        const auto borde = contorno_elipse(corto(x1), corto(y1), corto(x2), corto(y2));
        if (r == Relleno::lleno) {
            // The outline is sorted by row, then column: each row's first and
            // last pixel bound its span.
            for (std::size_t i = 0; i < borde.size();) {
                std::size_t j = i;
                while (j + 1 < borde.size() && borde[j + 1].y == borde[i].y) ++j;
                p.fila(borde[i].y, borde[i].x, borde[j].x);
                i = j + 1;
            }
        } else {
            for (const Punto& q : borde) p.punto(q.x, q.y);
        }
    }
    cobrar(m_, p);
}

void Grafico::arco(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Pincel p(m_.video, color_);
    if (m_.video.grafico()) {
        x1 = corto(x1), y1 = corto(y1), x2 = corto(x2), y2 = corto(y2);
        // Directions from the centre, in half pixels and with y pointing up, so
        // that counter-clockwise here is counter-clockwise on the screen. The
        // game's coordinates are 16-bit, so these products are exact.
        const double sx = double(x1) + x2, sy = double(y1) + y2;
        const auto rayo = [&](int x, int y) {
            Direccion d{2.0 * x - sx, sy - 2.0 * y};
            if (d.x == 0 && d.y == 0) d.x = 1;  // the centre itself: the ray to the right
            return d;
        };
        const Direccion inicio = rayo(x3, y3), fin = rayo(x4, y4);
        // An outline pixel is drawn when its direction lies in the sweep from the
        // start ray counter-clockwise to the end ray, both rays included.
        for (const Punto& q : contorno_elipse(x1, y1, x2, y2))
            if (en_barrido(inicio, fin, {2.0 * q.x - sx, sy - 2.0 * q.y})) p.punto(q.x, q.y);
    }
    cobrar(m_, p);
}

void Grafico::pixel(int x, int y) {
    Pincel p(m_.video, color_);
    if (m_.video.grafico()) p.punto(x, y);
    cobrar(m_, p);
}

std::int64_t Grafico::tamano_imagen(int x1, int y1, int x2, int y2) {
    // 64 bits: the whole 16-bit plane is 65536 x 65536, more than an int holds.
    const std::int64_t an = (x2 > x1 ? std::int64_t(x2) - x1 : std::int64_t(x1) - x2) + 1;
    const std::int64_t al = (y2 > y1 ? std::int64_t(y2) - y1 : std::int64_t(y1) - y2) + 1;
    return 4 + (an + 1) / 2 * al;
}

void Grafico::capturar(int x1, int y1, int x2, int y2, std::span<std::uint8_t> destino) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const std::int64_t an = std::int64_t(x2) - x1 + 1, al = std::int64_t(y2) - y1 + 1;
    const std::size_t fila = std::size_t(an + 1) / 2;
    // A block too small for the whole image is left as it was.
    if (an > 0xFFFF || al > 0xFFFF || destino.size() < 4 + fila * std::size_t(al)) {
        m_.reloj.gastar_dibujo(0);
        return;
    }
    destino[0] = std::uint8_t(an & 0xFF);
    destino[1] = std::uint8_t(an >> 8);
    destino[2] = std::uint8_t(al & 0xFF);
    destino[3] = std::uint8_t(al >> 8);
    std::uint8_t* d = destino.data() + 4;
    std::fill_n(d, fila * std::size_t(al), std::uint8_t(0));
    // Pixels off the screen (and every pixel of the text mode) are captured as 0.
    if (m_.video.grafico()) {
        const std::uint8_t* px = m_.video.pixeles().data();
        const int alto = m_.video.alto();
        const int c0 = std::max(0, -x1), c1 = int(std::min<std::int64_t>(an, Video::ancho - x1));
        for (int r = std::max(0, -y1); r < al && y1 + r < alto; ++r) {
            const std::uint8_t* s = px + std::size_t(y1 + r) * Video::ancho + x1;
            std::uint8_t* f = d + std::size_t(r) * fila;
            for (int c = c0; c < c1; ++c) f[c / 2] |= std::uint8_t(s[c] << ((c & 1) ? 0 : 4));
        }
    }
    m_.reloj.gastar_dibujo(an * al);
}

void Grafico::poner_imagen(int x, int y, std::span<const std::uint8_t> imagen, Accion a) {
    std::int64_t escritos = 0;
    const bool accion_valida = a == Accion::pset || a == Accion::preset || a == Accion::xor_ ||
                               a == Accion::or_ || a == Accion::and_;
    if (m_.video.grafico() && accion_valida && imagen.size() >= 4) {
        const int an = imagen[0] | imagen[1] << 8, al = imagen[2] | imagen[3] << 8;
        const std::size_t fila = std::size_t(an + 1) / 2;
        // The header must agree with the block, and the image must fit whole.
        if (an > 0 && al > 0 && imagen.size() >= 4 + fila * std::size_t(al) && x >= 0 && y >= 0 &&
            std::int64_t(x) + an <= Video::ancho && std::int64_t(y) + al <= m_.video.alto()) {
            std::uint8_t* px = m_.video.pixeles().data();
            std::array<std::uint8_t, Video::ancho> linea{};
            for (int r = 0; r < al; ++r) {
                const std::uint8_t* s = imagen.data() + 4 + std::size_t(r) * fila;
                for (int c = 0; c < an; ++c)
                    linea[std::size_t(c)] = (c & 1) ? s[c / 2] & 15 : s[c / 2] >> 4;
                std::uint8_t* d = px + std::size_t(y + r) * Video::ancho + x;
                switch (a) {
                    case Accion::pset:
                        std::copy_n(linea.begin(), an, d);
                        break;
                    case Accion::preset:
                        for (int c = 0; c < an; ++c) d[c] = std::uint8_t(15 - linea[c]);
                        break;
                    case Accion::xor_:
                        for (int c = 0; c < an; ++c) d[c] ^= linea[c];
                        break;
                    case Accion::or_:
                        for (int c = 0; c < an; ++c) d[c] |= linea[c];
                        break;
                    case Accion::and_:
                        for (int c = 0; c < an; ++c) d[c] &= linea[c];
                        break;
                }
            }
            escritos = std::int64_t(an) * al;
            m_.video.ensuciar(y, y + al);
            m_.video.tocar();
        }
    }
    m_.reloj.gastar_dibujo(escritos);
}

int Grafico::poner_color_texto(int indice) {
    int antes = color_texto_;
    color_texto_ = indice & 15;
    return antes;
}
void Grafico::posicion_texto(int fila, int columna) {
    m_.consola.poner_cursor(fila - 1, columna - 1);
}
void Grafico::escribir_texto(std::string_view bytes) {
    m_.consola.escribir_celdas(bytes, std::uint8_t(color_texto_));
}
int Grafico::registrar_fuentes(std::string_view patron) {
    return fuentes_.registrar(m_.disco, patron);
}
int Grafico::elegir_fuente(std::string_view opciones) {
    return fuentes_.elegir(opciones);
}
void Grafico::escribir_gtexto(std::string_view texto) {
    if (!m_.video.grafico()) return;
    pos_.x += fuentes_.dibujar(m_.video, pos_.x, pos_.y, std::uint8_t(color_), texto);
}
void Grafico::liberar_fuentes() {
    fuentes_.liberar();
}

}  // namespace plataforma
