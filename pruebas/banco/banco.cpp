#include "pruebas/banco/banco.hpp"

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "plataforma/cp437.hpp"
#include "plataforma/fuente_vga.hpp"

namespace banco {

using plataforma::Especial;
using plataforma::Tecla;

Guion& Guion::tecla(char32_t caracter) {
    auto t = plataforma::tecla_de_caracter(caracter);
    if (!t) throw std::invalid_argument("no CP437 key for this character");
    pasos_.push_back({{*t}});
    return *this;
}

Guion& Guion::tecla(Especial e) {
    pasos_.push_back({{plataforma::tecla_especial(e)}});
    return *this;
}

Guion& Guion::texto(std::string_view utf8) {
    Paso p;
    for (char b : plataforma::cp437::de_utf8(utf8)) {
        if (b == '\n' || b == '\r')
            p.teclas.push_back(plataforma::tecla_especial(Especial::intro));
        else
            p.teclas.push_back(Tecla{std::uint8_t(b), 0});
    }
    pasos_.push_back(std::move(p));
    return *this;
}

Guion& Guion::linea(std::string_view utf8) {
    texto(utf8);
    pasos_.back().teclas.push_back(plataforma::tecla_especial(Especial::intro));
    return *this;
}

namespace {

struct GuionAgotado : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string volcado(const plataforma::ImagenRgb& p) {
    std::ostringstream o;
    const int filas = p.alto / 16;
    for (int f = 1; f <= filas; ++f) {
        std::string fila = texto_en(p, f, 1, 80);
        while (!fila.empty() && fila.back() == ' ') fila.pop_back();
        o << (f < 10 ? " " : "") << f << "|" << plataforma::cp437::a_utf8(fila) << "\n";
    }
    return o.str();
}

class Banco final : public plataforma::Anfitrion {
  public:
    Banco(const Guion& g, Opciones& o, Resultado& r) : guion_(g), op_(o), r_(r) {}

    std::int64_t ahora_us() override { return t_us_; }

    void dormir_hasta(plataforma::Maquina&, std::int64_t hasta_us) override {
        if (hasta_us > t_us_) t_us_ = hasta_us;
        vigilar();
    }

    void sincronizar(plataforma::Maquina&) override { vigilar(); }

    void esperar_tecla(plataforma::Maquina& m) override {
        const auto& pasos = guion_.pasos();
        while (paso_ < pasos.size() && tecla_ >= pasos[paso_].teclas.size()) {
            ++paso_;
            tecla_ = 0;
        }
        if (paso_ >= pasos.size()) {
            auto pantalla = plataforma::imagen_de(m.video);
            throw GuionAgotado("the program waits for a key and the script has none left:\n" +
                               volcado(pantalla));
        }
        if (tecla_ == 0) {
            if (op_.en_espera) op_.en_espera(m);
            r_.capturas.push_back(plataforma::imagen_de(m.video));
        }
        m.teclado.poner(pasos[paso_].teclas[tecla_++]);
    }

    plataforma::EstadoPuntero puntero(const plataforma::Maquina& m) override {
        return op_.raton ? op_.raton(m) : plataforma::EstadoPuntero{};
    }
    int botones_puntero() const override { return op_.botones; }

    void altavoz(std::int64_t t_us, double hz) override {
        if (sonando_ && !r_.tonos.empty())
            r_.tonos.back().largo_ms = t_us / 1000 - r_.tonos.back().inicio_ms;
        sonando_ = hz > 0;
        if (sonando_) r_.tonos.push_back({hz, t_us / 1000, 0});
    }

  private:
    void vigilar() {
        if (t_us_ / 1000 > op_.limite_ms)
            throw GuionAgotado("the run went past its time limit without waiting for a key");
    }

    const Guion& guion_;
    Opciones& op_;
    Resultado& r_;
    std::int64_t t_us_ = 0;
    std::size_t paso_ = 0, tecla_ = 0;
    bool sonando_ = false;
};

}  // namespace

Resultado ejecutar(int (*programa)(), const Guion& guion, Opciones opciones) {
    Resultado r;
    Banco banco(guion, opciones, r);
    plataforma::Maquina m(banco, opciones.maquina);
    if (opciones.fallar_reserva > 0) m.monton.fallar_reserva(opciones.fallar_reserva);
    try {
        r.estado = plataforma::ejecutar(m, programa);
    } catch (const GuionAgotado& e) {
        r.error = e.what();
    }
    r.final = plataforma::imagen_de(m.video);
    r.tiempo_ms = banco.ahora_us() / 1000;
    return r;
}

namespace {

const std::map<plataforma::Glifo, std::uint8_t>& glifos_inversos() {
    static const auto tabla = [] {
        std::map<plataforma::Glifo, std::uint8_t> t;
        // Printable characters first, so that a blank cell reads as a space.
        for (int c = 0x20; c < 0x100; ++c) t.emplace(plataforma::glifo_vga(std::uint8_t(c)), c);
        for (int c = 0; c < 0x20; ++c) t.emplace(plataforma::glifo_vga(std::uint8_t(c)), c);
        return t;
    }();
    return tabla;
}

// The glyph of a cell and its ink colour; nullopt when the cell has two inks.
std::optional<std::pair<plataforma::Glifo, std::uint32_t>> leer_celda(
    const plataforma::ImagenRgb& p, int fila, int columna) {
    plataforma::Glifo g{};
    std::uint32_t tinta = 0;
    const int y0 = (fila - 1) * 16, x0 = (columna - 1) * 8;
    if (y0 < 0 || x0 < 0 || y0 + 16 > p.alto || x0 + 8 > p.ancho) return std::nullopt;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const std::uint32_t px = p.en(x0 + c, y0 + r);
            if (px == 0) continue;
            if (tinta != 0 && px != tinta) return std::nullopt;
            tinta = px;
            g[r] |= std::uint8_t(0x80 >> c);
        }
    return std::make_pair(g, tinta);
}

}  // namespace

std::string texto_en(const plataforma::ImagenRgb& p, int fila, int columna, int largo) {
    std::string s;
    for (int c = columna; c < columna + largo; ++c) {
        auto celda = leer_celda(p, fila, c);
        if (!celda) {
            s.push_back('?');
            continue;
        }
        auto it = glifos_inversos().find(celda->first);
        s.push_back(it == glifos_inversos().end() ? '?' : char(it->second));
    }
    return s;
}

std::uint32_t color_en(const plataforma::ImagenRgb& p, int fila, int columna) {
    auto celda = leer_celda(p, fila, columna);
    return celda ? celda->second : 0;
}

::testing::AssertionResult igual_a_esperado(const plataforma::ImagenRgb& pantalla,
                                            std::string_view nombre) {
    const std::filesystem::path esperado = std::filesystem::path(QUIMPO_FUENTE) / "pruebas" /
                                           "esperado" / (std::string(nombre) + ".png");
    const char* regenerar = std::getenv("QUIMPO_REGENERAR");
    if (regenerar && std::string(regenerar) == "1") {
        if (!plataforma::guardar_png(esperado, pantalla))
            return ::testing::AssertionFailure() << "could not write " << esperado;
        return ::testing::AssertionSuccess() << "regenerated " << esperado;
    }
    const auto obtenido = std::filesystem::current_path() / (std::string(nombre) + ".obtenido.png");
    auto oro = plataforma::leer_png(esperado);
    if (!oro) {
        plataforma::guardar_png(obtenido, pantalla);
        return ::testing::AssertionFailure()
               << "no golden " << esperado << " (the screen is in " << obtenido << ")";
    }
    if (oro->ancho != pantalla.ancho || oro->alto != pantalla.alto) {
        plataforma::guardar_png(obtenido, pantalla);
        return ::testing::AssertionFailure()
               << "size " << pantalla.ancho << "x" << pantalla.alto << " against the golden's "
               << oro->ancho << "x" << oro->alto << "; see " << obtenido;
    }
    int distintos = 0, px = -1, py = -1;
    for (int yy = 0; yy < pantalla.alto; ++yy)
        for (int xx = 0; xx < pantalla.ancho; ++xx)
            if (oro->en(xx, yy) != pantalla.en(xx, yy)) {
                if (distintos++ == 0) px = xx, py = yy;
            }
    if (distintos == 0) return ::testing::AssertionSuccess();
    plataforma::guardar_png(obtenido, pantalla);
    return ::testing::AssertionFailure()
           << distintos << " pixels differ from " << esperado << ", the first at (" << px << ","
           << py << "); see " << obtenido;
}

std::filesystem::path carpeta_temporal(std::string_view nombre) {
    // ctest runs every test in a process of its own, many at a time: the
    // folder carries the test's name, so that no two tests share one.
    std::string prueba = "fuera";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        prueba = std::string(info->test_suite_name()) + "." + info->name();
    for (char& ch : prueba)
        if (ch == '/') ch = '_';
    auto c = std::filesystem::path(::testing::TempDir()) /
             ("quimpo-" + prueba + "-" + std::string(nombre));
    std::filesystem::remove_all(c);
    std::filesystem::create_directories(c);
    return c;
}

}  // namespace banco
