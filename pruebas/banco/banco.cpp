/*
 * Runs a program on the machine under a scripted host, and reads its screens back as text, colours
 * or golden images for the tests. A script holds steps, each typed when the program waits for a
 * key, and a chronology of events tied to times. The run passes through the host's calls: sleeps
 * and waits move the clock, post due events and type the next key, while frames and speaker
 * changes are noted down. A script that runs dry, or a run past its limit, ends by an exception
 * that the run function turns into the result's error text. The screen readers work on the picture
 * alone, matching 8x16 cells against the VGA font.
 */
#include "pruebas/banco/banco.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "plataforma/maquina/cp437.hpp"
#include "plataforma/maquina/fuente_vga.hpp"

namespace banco {

using plataforma::Especial;
using plataforma::Tecla;

using plataforma::Evento;

// Adds a step of a single key. The screen is captured once per step, so two calls give two
// captures where one text of two characters gives one.
Guion& Guion::tecla(char32_t caracter) {
    if (!plataforma::tecla_de_caracter(caracter))
        throw std::invalid_argument("no CP437 key for this character");
    pasos_.push_back({{Evento::de_caracter(caracter)}});
    return *this;
}

Guion& Guion::tecla(Especial e) {
    pasos_.push_back({{Evento::de_especial(e)}});
    return *this;
}

// The whole text is one step, captured once before its first key. Going through CP437 turns each
// character into a single byte; a line break becomes Enter, so "\r\n" types it twice. An empty
// text still adds a step, which the typing later skips without a capture.
Guion& Guion::texto(std::string_view utf8) {
    Paso p;
    for (char b : plataforma::cp437::de_utf8(utf8)) {
        if (b == '\n' || b == '\r')
            p.teclas.push_back(Evento::de_especial(Especial::intro));
        else
            p.teclas.push_back(Evento::de_caracter(plataforma::cp437::a_unicode(std::uint8_t(b))));
    }
    pasos_.push_back(std::move(p));
    return *this;
}

Guion& Guion::linea(std::string_view utf8) {
    texto(utf8);
    // The Enter joins the step just added, which is there even for an empty text, so the line and
    // its Enter share one capture.
    pasos_.back().teclas.push_back(Evento::de_especial(Especial::intro));
    return *this;
}

Guion& Guion::en(std::int64_t t_ms, Evento e) {
    e.t_us = t_ms * 1000;
    // The upper bound puts an event after those of the same time, so ties keep the order in which
    // they were added. A click needs this: its move and its press share a millisecond, and the
    // move must come first.
    auto donde = std::upper_bound(cronologia_.begin(), cronologia_.end(), e,
                                  [](const Evento& a, const Evento& b) { return a.t_us < b.t_us; });
    cronologia_.insert(donde, e);
    return *this;
}

Guion& Guion::clic(std::int64_t t_ms, int x, int y) {
    en(t_ms, Evento::movido(x, y));
    en(t_ms, Evento::pulsado(0, true));
    return en(t_ms + 1, Evento::pulsado(0, false));
}

namespace {

struct GuionAgotado : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes the screen as numbered rows of 80 columns without their trailing blanks: a picture 400
// pixels high gives rows 1 to 25.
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

}  // namespace

void Banco::vigilar(plataforma::Maquina& m) {
    m_ = &m;
    // The hook captures this bench and reads the machine through m_, so both must be alive
    // whenever the mouse driver calls it.
    if (op_.raton) m.raton.previo = [this](const plataforma::Registros&) { mano(*m_); };
}

std::int64_t Banco::ahora_us() {
    if (!reloj_real) return t_us;
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void Banco::limite() {
    // Whole milliseconds are compared: with a limit of 1000, a clock at 1000999 us still passes
    // and 1001000 throws. The real clock has no such limit.
    if (!reloj_real && t_us / 1000 > op_.limite_ms)
        throw GuionAgotado("the run went past its time limit without waiting for a key");
}

void Banco::cronologia(plataforma::ColaEventos& cola) {
    const auto& c = guion_.cronologia();
    const std::int64_t ahora = ahora_us();
    // The index moves forward only, so an event is posted once; it keeps its scheduled time even
    // when the clock has already gone past it.
    for (; evento_ < c.size() && c[evento_].t_us <= ahora; ++evento_) cola.poner(c[evento_]);
}

void Banco::mano(plataforma::Maquina& m) {
    const EstadoPuntero p = op_.raton(m);
    const std::int64_t t = ahora_us();
    // The first call posts the position even if it is 0, 0, as there is no earlier state to
    // compare with.
    if (!mano_puesta_ || p.x != mano_.x || p.y != mano_.y)
        m.eventos.poner(Evento::movido(p.x, p.y, t));
    const unsigned antes = mano_puesta_ ? mano_.botones : 0;
    // The exclusive or leaves the buttons that changed: from 1 (left) to 2 (right) both bits
    // differ, which posts left up and then right down.
    for (int b = 0; b < 3; ++b)
        if ((antes ^ p.botones) >> b & 1)
            m.eventos.poner(Evento::pulsado(b, p.botones >> b & 1, t));
    // A click within one poll would show no change of state, so both events are posted here; with
    // the left button held it is ignored.
    if (p.clic && !(p.botones & 1)) {
        m.eventos.poner(Evento::pulsado(0, true, t));
        m.eventos.poner(Evento::pulsado(0, false, t));
    }
    mano_ = p;
    mano_puesta_ = true;
}

void Banco::dormir_hasta(plataforma::ColaEventos& cola, std::int64_t hasta_us) {
    ++dormidas;
    if (reloj_real) {
        // The deadline is counted on the steady clock's epoch, the same one that ahora_us reads.
        std::this_thread::sleep_until(
            std::chrono::steady_clock::time_point(std::chrono::microseconds(hasta_us)));
    } else {
        if (hasta_us > t_us) t_us = hasta_us;
        t_us += exceso_dormir_us;
    }
    limite();
    cronologia(cola);
}

void Banco::esperar_entrada(plataforma::ColaEventos& cola, std::int64_t hasta_us) {
    cronologia(cola);
    limite();
    // Due events were posted first, so a wait that one of them satisfies counts as a sync point
    // and uses up no scripted key.
    if (hasta_us <= ahora_us() || !cola.vacia()) {
        // A sync point.
        ++sincronizadas;
        t_us += coste_sincronizar_us;
        return;
    }
    // The machine waits for a key (or for its next frame meanwhile).
    if (reloj_real) {
        // The time of the next key outlives this call: the machine may come back several times for
        // its frames before it is due. Sleeping at most 10 ms at a stretch lets timed events in
        // meanwhile.
        if (tecla_en_us_ < 0) tecla_en_us_ = ahora_us() + espera_tecla_us;
        while (ahora_us() < std::min(hasta_us, tecla_en_us_))
            dormir_hasta(cola, std::min({hasta_us, tecla_en_us_, ahora_us() + 10'000}));
        if (ahora_us() < tecla_en_us_) return;
        tecla_en_us_ = -1;
        cola.poner(Evento::de_tecla({' ', 0x39}, ahora_us()));
        return;
    }
    if (m_ == nullptr)
        throw std::logic_error("the bench types no keys to a machine it does not watch");
    una_tecla(*m_, cola, hasta_us);
}

void Banco::una_tecla(plataforma::Maquina& m, plataforma::ColaEventos& cola,
                      std::int64_t hasta_us) {
    const auto& pasos = guion_.pasos();
    // Moves past finished steps, and past empty ones, to the next key to type.
    while (paso_ < pasos.size() && tecla_ >= pasos[paso_].teclas.size()) {
        ++paso_;
        tecla_ = 0;
    }
    if (paso_ < pasos.size()) {
        // Before a step's first key the screen shows the program's answer to the steps before it,
        // so this is where it is captured.
        if (tecla_ == 0) {
            if (op_.en_espera) op_.en_espera(m);
            r_.capturas.push_back(plataforma::imagen_de(m.video));
        }
        Evento e = pasos[paso_].teclas[tecla_++];
        e.t_us = t_us;
        cola.poner(e);
        return;
    }
    // No step left: the clock runs on to the next timed event, or to the
    // machine's next frame when that comes first ...
    const auto& c = guion_.cronologia();
    if (evento_ < c.size()) {
        // With the clock at 5000, an event at 20000 and a frame due at 16000, the clock stops at
        // 16000 and nothing is posted; a later wait reaches the event.
        t_us = std::max(t_us, std::min(c[evento_].t_us, hasta_us));
        cronologia(cola);
        return;
    }
    // ... or a function answers.
    if (op_.tecla) {
        if (++respondidas_ > op_.max_teclas) throw GuionAgotado("too many key waits");
        if (op_.en_espera) op_.en_espera(m);
        cola.poner(Evento::de_tecla(op_.tecla(m), t_us));
        return;
    }
    auto pantalla = plataforma::imagen_de(m.video);
    throw GuionAgotado("the program waits for a key and the script has none left:\n" +
                       volcado(pantalla));
}

void Banco::presentar(const plataforma::Cuadro& c) {
    cuadros_us.push_back(ahora_us());
    if (op_.al_presentar) op_.al_presentar(c);
}

void Banco::altavoz(std::int64_t t, double hz) {
    altavoz_.push_back({t, hz});
    // A change closes the tone that was sounding: one begun at 10000 us and stopped at 60500 lasts
    // 60 - 10 = 50 ms. A repeated silence leaves that length alone, and a tone still sounding at
    // the end of the run keeps 0.
    if (sonando_ && !r_.tonos.empty())
        r_.tonos.back().largo_ms = t / 1000 - r_.tonos.back().inicio_ms;
    sonando_ = hz > 0;
    if (sonando_) {
        r_.tonos.push_back({hz, t / 1000, 0});
        if (op_.al_sonar && m_ != nullptr) op_.al_sonar(*m_, hz);
    }
}

Resultado ejecutar(int (*programa)(), const Guion& guion, Opciones opciones) {
    Resultado r;
    // Declared before the machine, so that it outlives it: the machine uses it as its host. It
    // writes captures and tones straight into r, which keeps them if the run is cut short.
    Banco banco(guion, opciones, r);
    opciones.maquina.botones_raton = opciones.botones;
    plataforma::Maquina m(banco, opciones.maquina);
    banco.vigilar(m);
    if (opciones.fallar_reserva > 0) m.monton.fallar_reserva(opciones.fallar_reserva);
    m.disco.fallos = opciones.fallos_disco;
    m.cinta = opciones.cinta;
    try {
        r.estado = plataforma::ejecutar(m, programa);
    } catch (const GuionAgotado& e) {
        r.error = e.what();
    }
    if (opciones.cinta) opciones.cinta->terminar(r.estado, m.reloj.desde_inicio_ns());
    r.final = plataforma::imagen_de(m.video);
    r.tiempo_ms = banco.ahora_us() / 1000;
    return r;
}

namespace {

// Emplacing keeps the first code for a glyph, so where several share a drawing the lowest
// printable one is read.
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
    // Rows and columns count from 1: row 2, column 3 starts at pixel 16, 16. A cell that does not
    // fit in the picture has no reading.
    const int y0 = (fila - 1) * 16, x0 = (columna - 1) * 8;
    if (y0 < 0 || x0 < 0 || y0 + 16 > p.alto || x0 + 8 > p.ancho) return std::nullopt;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const std::uint32_t px = p.en(x0 + c, y0 + r);
            // Black is the background and any other colour is ink, so a blank cell gives an empty
            // glyph with ink 0.
            if (px == 0) continue;
            if (tinta != 0 && px != tinta) return std::nullopt;
            tinta = px;
            g[r] |= std::uint8_t(0x80 >> c);
        }
    return std::make_pair(g, tinta);
}

}  // namespace

// Returns CP437 bytes, one per cell. A '?' may be a real one, a cell with two inks or outside the
// picture, or a drawing the font lacks.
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
    // 0 stands for a blank cell as well as for one that cannot be read.
    return celda ? celda->second : 0;
}

::testing::AssertionResult igual_a_esperado(const plataforma::ImagenRgb& pantalla,
                                            std::string_view nombre) {
    const std::filesystem::path esperado = std::filesystem::path(QUIMPO_FUENTE) / "pruebas" /
                                           "esperado" / (std::string(nombre) + ".png");
    const char* regenerar = std::getenv("QUIMPO_REGENERAR");
    // With the variable set to 1 the golden is overwritten and the check succeeds without
    // comparing.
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
    // Sizes are compared first because the loop below reads both pictures at the same coordinates.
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
    // folder carries the test's name, so that no two tests share one. And it
    // lies beside the test program, so that two builds (another checkout, a
    // sanitizer build) running the same test at once do not share one either.
    std::string prueba = "fuera";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        prueba = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, which would otherwise make nested folders.
    for (char& ch : prueba)
        if (ch == '/') ch = '_';
    std::error_code ec;
    auto base = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || base.empty()) base = std::filesystem::path(::testing::TempDir());
    auto c = base / "temporal" / ("quimpo-" + prueba + "-" + std::string(nombre));
    // Whatever an earlier run left is deleted, so a second call with the same name in one test
    // empties the first call's folder.
    std::filesystem::remove_all(c);
    std::filesystem::create_directories(c);
    return c;
}

}  // namespace banco
