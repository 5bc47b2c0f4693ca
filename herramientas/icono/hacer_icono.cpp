// Draws the game's icon: the target face, drawn by the emulated PC's own
// graphics library exactly as a match draws it, cut out in a square around the
// face and enlarged by a whole factor with sharp pixels. Around the face the
// icon is transparent; the black of its pupils stays.
// Usage: hacer_icono SALIDA.png LADO FACTOR   (LADO: the icon's side in pixels)
// A SALIDA.cpp is the icon as C++ source instead, which the window compiles in
// (plataforma/sdl/icono.hpp).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "plataforma/maquina/maquina.hpp"
#include "plataforma/sdl/png.hpp"

namespace {

// A host that shows nothing and waits for nothing: the machine only draws.
class SinPantalla : public plataforma::Anfitrion {
  public:
    std::int64_t ahora_us() override { return 0; }
    void dormir_hasta(plataforma::ColaEventos&, std::int64_t) override {}
    void esperar_entrada(plataforma::ColaEventos&, std::int64_t) override {}
};

// The face's bounding box on the playfield, as the match draws it.
constexpr int cara_x1 = 45, cara_y1 = 163, cara_x2 = 75, cara_y2 = 197;

void dibujar_cara(plataforma::Grafico& g) {
    using plataforma::Relleno;
    g.poner_color(14);
    g.elipse(Relleno::lleno, cara_x1, cara_y1, cara_x2, cara_y2);
    g.poner_color(15);
    g.elipse(Relleno::lleno, 53, 173, 58, 178);
    g.elipse(Relleno::lleno, 63, 173, 68, 178);
    g.poner_color(1);
    g.elipse(Relleno::borde, 53, 173, 58, 178);
    g.elipse(Relleno::borde, 63, 173, 68, 178);
    g.arco(50, 170, 70, 190, 55, 182, 65, 182);
    g.poner_color(0);
    g.pixel(55, 175);
    g.pixel(65, 175);
}

// The icon as the window's source: one 0xAARRGGBB a pixel.
bool guardar_cpp(const char* archivo, const plataforma::ImagenRgb& icono,
                 const std::vector<std::uint8_t>& alfa) {
    std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
    f << "// Made by hacer_icono at build time: the window's icon.\n"
         "#include \"plataforma/sdl/icono.hpp\"\n\n"
         "namespace plataforma::sdl {\n\n"
         "const int icono_lado = "
      << icono.ancho << ";\nconst std::uint32_t icono_pixeles[] = {\n";
    for (std::size_t i = 0; i < icono.pixeles.size(); ++i) {
        char p[16];
        std::snprintf(p, sizeof p, "0x%08X,",
                      unsigned(alfa[i]) << 24 | (icono.pixeles[i] & 0xFFFFFF));
        f << (i % 8 == 0 ? "    " : " ") << p << (i % 8 == 7 ? "\n" : "");
    }
    f << "};\n\n}  // namespace plataforma::sdl\n";
    f.flush();
    return bool(f);
}

bool numero(std::string_view texto, int& valor) {
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    return error == std::errc{} && fin == texto.data() + texto.size() && valor > 0;
}

}  // namespace

int main(int argc, char** argv) {
    int lado = 0, factor = 0;
    if (argc != 4 || !numero(argv[2], lado) || !numero(argv[3], factor)) {
        std::fprintf(stderr, "usage: hacer_icono OUTPUT.png SIDE FACTOR\n");
        return 2;
    }
    // The square cut from the screen: the icon's side over the factor, and the
    // whole face inside it.
    const int recorte = lado / factor;
    if (recorte * factor != lado || recorte < cara_x2 - cara_x1 + 1 ||
        recorte < cara_y2 - cara_y1 + 1) {
        std::fprintf(stderr, "hacer_icono: %d is not a whole multiple of %d holding the face\n",
                     lado, factor);
        return 2;
    }

    SinPantalla anfitrion;
    plataforma::Maquina m(anfitrion, {.velocidad = 0});
    plataforma::MaquinaActual actual(m);
    m.grafico.poner_modo(plataforma::Video::modo_vga);
    m.grafico.poner_fondo(0);
    dibujar_cara(m.grafico);

    // Centred on the face; an even side leaves the extra pixel left and above.
    const int x0 = (cara_x1 + cara_x2 + 1 - recorte) / 2;
    const int y0 = (cara_y1 + cara_y2 + 1 - recorte) / 2;
    const plataforma::ImagenRgb pantalla = plataforma::imagen_de(m.video);
    // The background is what of the square's black the edge reaches; the
    // pupils' black lies inside the face.
    std::vector<bool> fondo(std::size_t(recorte) * recorte, false);
    std::vector<std::pair<int, int>> pendientes;
    auto tocar = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= recorte || y >= recorte) return;
        const std::size_t i = std::size_t(y) * recorte + x;
        if (fondo[i] || pantalla.en(x0 + x, y0 + y) != 0) return;
        fondo[i] = true;
        pendientes.emplace_back(x, y);
    };
    for (int i = 0; i < recorte; ++i) {
        tocar(i, 0);
        tocar(i, recorte - 1);
        tocar(0, i);
        tocar(recorte - 1, i);
    }
    while (!pendientes.empty()) {
        const auto [x, y] = pendientes.back();
        pendientes.pop_back();
        tocar(x + 1, y);
        tocar(x - 1, y);
        tocar(x, y + 1);
        tocar(x, y - 1);
    }

    plataforma::ImagenRgb icono{lado, lado, {}};
    std::vector<std::uint8_t> alfa;
    icono.pixeles.reserve(std::size_t(lado) * lado);
    alfa.reserve(std::size_t(lado) * lado);
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) {
            icono.pixeles.push_back(pantalla.en(x0 + x / factor, y0 + y / factor));
            alfa.push_back(fondo[std::size_t(y / factor) * recorte + x / factor] ? 0 : 255);
        }

    const std::string_view salida = argv[1];
    if (!(salida.ends_with(".cpp") ? guardar_cpp(argv[1], icono, alfa)
                                   : plataforma::guardar_png(argv[1], icono, alfa))) {
        std::fprintf(stderr, "hacer_icono: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
