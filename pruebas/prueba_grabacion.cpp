// Recordings: what the writer writes reads back the same, a file cut after a
// whole chunk is an interrupted recording, and every other damage is refused
// with one reason.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/cinta/cinta.hpp"
#include "plataforma/cinta/grabacion.hpp"
#include "plataforma/maquina/maquina.hpp"
#include "plataforma/escritorio/sesion.hpp"
#include "plataforma/programa/juego_quimpo.hpp"

namespace {

namespace g = plataforma::grabacion;
using Bytes = std::vector<std::uint8_t>;
using g::Registro;
using g::Tipo;

Registro tecla(std::int64_t t, std::uint8_t sc, char32_t c, int vez = 0) {
    return {.tipo = Tipo::tecla, .t_us = t, .vez = vez, .exploracion = sc, .caracter = c};
}
Registro puntero(std::int64_t t, int x, int y) {
    return {.tipo = Tipo::puntero, .t_us = t, .x = x, .y = y};
}
Registro boton(std::int64_t t, int b, bool abajo) {
    return {.tipo = abajo ? Tipo::boton_abajo : Tipo::boton_arriba, .t_us = t, .boton = b};
}
Registro salto(std::int64_t t, std::int64_t ns) {
    return {.tipo = Tipo::salto, .t_us = t, .salto_ns = ns};
}
Registro suma(std::int64_t t, std::uint32_t p, std::uint32_t s) {
    return {.tipo = Tipo::suma, .t_us = t, .pantalla = p, .sonido = s};
}

// Writes a recording into memory; `trozos` collects where each chunk ends.
struct EnMemoria {
    Bytes bytes;
    std::vector<std::size_t> trozos;
    g::Escritor escritor;
    explicit EnMemoria(const g::Cabecera& c)
        : escritor(c, [this](std::span<const std::uint8_t> b) {
              bytes.insert(bytes.end(), b.begin(), b.end());
              trozos.push_back(bytes.size());
              return true;
          }) {}
};

g::Cabecera cabecera_con_tabla() {
    g::Cabecera c{.version_programa = "quimpo 1", .velocidad = 250, .raton = true, .botones = 2};
    c.tabla = Bytes(242, 0x78);
    (*c.tabla)[0] = 15;
    return c;
}

// A short recording of every kind of record, in three data chunks and an end.
Bytes corta(std::vector<std::size_t>* trozos = nullptr) {
    EnMemoria m(cabecera_con_tabla());
    m.escritor.poner(puntero(0, 320, 240));
    m.escritor.poner(tecla(1500, 0x1C, U'\r'));
    m.escritor.vaciar();
    m.escritor.poner(salto(1500, 2'000'123'456));
    m.escritor.poner(boton(2'000'125'000, 0, true));
    m.escritor.vaciar();
    m.escritor.poner(suma(2'000'130'000, 0xDEADBEEF, 7));
    m.escritor.terminar(1, 2'000'200'000);
    if (trozos) *trozos = m.trozos;
    return m.bytes;
}

std::optional<g::Grabacion> leer(const Bytes& b, std::string& error) {
    return g::leer(std::span<const std::uint8_t>(b), error);
}

// ---- what is written reads back --------------------------------------------------

TEST(Grabacion, LoWrittenReadsBackTheSame) {
    const std::vector<Registro> registros = {
        puntero(0, 0, 0),
        puntero(0, 639, 479),  // the far corner, at the same time
        puntero(16'667, 1, 478),
        puntero(17'000, 8, 471),  // moves of up to 7 pixels each way are written short
        puntero(18'000, 0, 478),
        puntero(19'000, 0, 478),
        tecla(20'000, 0x1E, U'a'),
        tecla(20'000, 0x1E, U'ñ', 1),  // the second intake of that microsecond
        tecla(20'000, 0x01, 0, 2),
        boton(30'000, 2, true),
        boton(31'000, 2, false),
        salto(31'000, 1),
        salto(31'000, 3'600'000'000'000),  // an hour at a key wait
        puntero(3'600'000'031'000, 100, 100),
        suma(3'600'001'000'000, 0xFFFFFFFF, 0),
        {.tipo = Tipo::captura, .t_us = 3'600'001'000'000, .vez = 1},
        tecla(3'600'001'000'001, 0xFF, U'\U0010FFFF'),
    };
    for (bool con_tabla : {true, false}) {
        for (bool terminada : {true, false}) {
            SCOPED_TRACE(testing::Message() << "table " << con_tabla << " ended " << terminada);
            g::Cabecera c = cabecera_con_tabla();
            if (!con_tabla) c.tabla.reset();
            c.raton_nuevo = terminada;  // and one of the mouse driver before its last rules
            EnMemoria m(c);
            for (std::size_t i = 0; i < registros.size(); ++i) {
                m.escritor.poner(registros[i]);
                if (i % 4 == 3) m.escritor.vaciar();
            }
            if (terminada)
                m.escritor.terminar(-3, 3'600'002'000'000);
            else
                m.escritor.vaciar();
            EXPECT_EQ(m.escritor.escritos(), m.bytes.size());
            std::string error;
            auto leida = leer(m.bytes, error);
            ASSERT_TRUE(leida) << error;
            EXPECT_EQ(leida->cabecera, c);
            EXPECT_EQ(leida->registros(), registros);
            if (terminada) {
                EXPECT_EQ(leida->estado, -3);
                EXPECT_EQ(leida->fin_us, 3'600'002'000'000);
            } else {
                EXPECT_FALSE(leida->estado);
                EXPECT_EQ(leida->fin_us, registros.back().t_us);
            }
        }
    }
}

TEST(Grabacion, AnEmptyTableIsNotAMissingOne) {
    g::Cabecera c = cabecera_con_tabla();
    c.tabla = Bytes{};
    EnMemoria m(c);
    std::string error;
    auto leida = leer(m.bytes, error);
    ASSERT_TRUE(leida) << error;
    ASSERT_TRUE(leida->cabecera.tabla);
    EXPECT_TRUE(leida->cabecera.tabla->empty());
}

TEST(Grabacion, EveryChunkIsWrittenWhenItIsWhole) {
    std::vector<std::size_t> trozos;
    EnMemoria m(cabecera_con_tabla());
    const std::size_t tras_cabecera = m.bytes.size();
    m.escritor.poner(tecla(10, 0x1C, U'\r'));
    EXPECT_EQ(m.bytes.size(), tras_cabecera) << "a record is held until its chunk is ended";
    m.escritor.vaciar();
    EXPECT_GT(m.bytes.size(), tras_cabecera);
    const std::size_t tras_datos = m.bytes.size();
    m.escritor.vaciar();
    EXPECT_EQ(m.bytes.size(), tras_datos) << "no empty chunks";
    m.escritor.terminar(0, 20);
    const std::size_t tras_fin = m.bytes.size();
    m.escritor.poner(tecla(30, 0x1C, U'\r'));
    m.escritor.terminar(0, 40);
    EXPECT_EQ(m.bytes.size(), tras_fin) << "nothing after the end";
}

TEST(Grabacion, RecordsAreAFewBytes) {
    EnMemoria m(cabecera_con_tabla());
    m.escritor.vaciar();
    const std::size_t antes = m.bytes.size();
    // A minute of a pointer moving a few pixels every 60th of a second, with
    // a click a second and a checksum a second.
    std::int64_t t = 0;
    for (int i = 0; i < 3600; ++i) {
        t += 16'667;
        m.escritor.poner(puntero(t, 300 + (i % 20), 400 - (i % 7)));
        if (i % 60 == 0) {
            m.escritor.poner(boton(t, 0, true));
            m.escritor.poner(boton(t + 50'000, 0, false));
            m.escritor.poner(suma(t + 50'000, 1, 2));
            m.escritor.vaciar();
        }
    }
    m.escritor.vaciar();
    const std::size_t por_movimiento = (m.bytes.size() - antes) / 3600;
    EXPECT_LE(por_movimiento, 4u) << m.bytes.size() - antes << " bytes";
}

// ---- damage ------------------------------------------------------------------------

// Refused with one line that says why.
void refusada(const Bytes& b, const std::string& que) {
    std::string error;
    auto leida = leer(b, error);
    EXPECT_FALSE(leida) << que << " was read";
    EXPECT_FALSE(error.empty()) << que;
    EXPECT_EQ(error.find('\n'), std::string::npos) << que << ": " << error;
}

// A run cut anywhere after its header (a kill between chunks, a full disk in
// the middle of one) is an interrupted recording that ends with its last
// whole chunk; a cut before the header is whole is refused.
TEST(Grabacion, ACutAfterTheHeaderIsAnInterruptedRecordingToItsLastWholeChunk) {
    std::vector<std::size_t> trozos;
    const Bytes entera = corta(&trozos);
    ASSERT_EQ(trozos.size(), 6u);  // start, header, three data chunks, end
    std::string error;
    const auto todos = leer(entera, error)->registros();
    for (std::size_t largo = 0; largo <= entera.size(); ++largo) {
        const Bytes cortada(entera.begin(), entera.begin() + std::ptrdiff_t(largo));
        if (largo < trozos[1]) {
            refusada(cortada, "cut at " + std::to_string(largo));
            continue;
        }
        auto leida = leer(cortada, error);
        ASSERT_TRUE(leida) << "cut at " << largo << ": " << error;
        EXPECT_EQ(leida->estado.has_value(), largo == entera.size()) << largo;
        // The records of the whole data chunks: one, three and four of them.
        const std::size_t enteros =
            std::size_t(std::upper_bound(trozos.begin(), trozos.end(), largo) - trozos.begin());
        const std::size_t esperados[] = {0, 0, 0, 2, 4, 5, 5};
        const auto leidos = leida->registros();
        ASSERT_EQ(leidos.size(), esperados[enteros]) << "cut at " << largo;
        EXPECT_TRUE(std::equal(leidos.begin(), leidos.end(), todos.begin())) << largo;
    }
}

// Any flipped bit is refused, but one that makes the last chunk's length run
// past the file's end: that reads as a cut inside the last chunk (a full
// disk), the recording without its end.
TEST(Grabacion, EveryFlippedBitIsRefused) {
    std::vector<std::size_t> trozos;
    const Bytes entera = corta(&trozos);
    const std::size_t largo_fin = trozos[4] + 1;  // the end chunk's length
    for (std::size_t i = 0; i < entera.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = entera;
            b[i] ^= std::uint8_t(1 << bit);
            const std::string que = "bit " + std::to_string(bit) + " of byte " + std::to_string(i);
            std::string error;
            if (i >= largo_fin && i < largo_fin + 4 && b[i] > entera[i]) {
                if (auto leida = leer(b, error)) {
                    EXPECT_FALSE(leida->estado) << que;
                    EXPECT_EQ(leida->cuantos, 5u) << que;
                    continue;
                }
            }
            refusada(b, que);
        }
}

// ---- chunks with a right CRC and a wrong content ------------------------------------

void u32(Bytes& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}
Bytes inicio(std::uint16_t version = g::version_formato) {
    return {'Q', 'G', 'R', 0x1A, std::uint8_t(version), std::uint8_t(version >> 8)};
}
Bytes trozo(char tipo, const Bytes& carga, std::optional<std::uint32_t> largo = {}) {
    Bytes v{std::uint8_t(tipo)};
    u32(v, largo.value_or(std::uint32_t(carga.size())));
    v.insert(v.end(), carga.begin(), carga.end());
    u32(v, plataforma::crc32(v));
    return v;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A header's payload: version "q", speed 100, mouse, 3 buttons, then `resto`
// (the table flag and the table).
Bytes cabecera(const Bytes& resto = {0}) {
    return Bytes{1, 'q', 100, 0, 1, 3} + resto;
}
const Bytes valida = inicio() + trozo('C', cabecera());

TEST(Grabacion, AWellFormedRecordingOfEveryFaultIsRefusedWithItsReason) {
    ASSERT_TRUE([] {
        std::string e;
        return leer(valida, e).has_value();
    }()) << "the base of the cases below";
    struct Caso {
        const char* que;
        Bytes bytes;
        const char* razon;  // a part of the reason given
    };
    const Caso casos[] = {
        {"nothing", {}, "no es una grabación"},
        {"another file", Bytes{0x89, 'P', 'N', 'G', '\r', '\n'} + trozo('C', cabecera()),
         "no es una grabación"},
        {"a later format", inicio(2) + trozo('C', cabecera()), "versión 2"},
        {"an earlier format", inicio(0) + trozo('C', cabecera()), "versión 0"},
        {"a huge length", inicio() + trozo('C', cabecera(), 0xFFFFFFFF), "demasiado grande"},
        {"a length past the end", inicio() + trozo('C', cabecera(), 1000), "cortad"},
        {"no tiene cabecera", inicio(), "no tiene cabecera"},
        {"data before the header", inicio() + trozo('D', {}) + trozo('C', cabecera()),
         "empieza por su cabecera"},
        {"two headers", valida + trozo('C', cabecera()), "segunda cabecera"},
        {"a chunk of unknown type", valida + trozo('X', {}), "tipo desconocido"},
        {"bytes after the end", valida + trozo('F', {0, 0, 0, 0, 0}) + trozo('D', {}),
         "tras el final"},
        {"a short end", valida + trozo('F', {0, 0, 0, 0}), "final"},
        {"a long end", valida + trozo('F', {0, 0, 0, 0, 0, 0}), "final"},
        {"an empty version", inicio() + trozo('C', Bytes{0, 100, 0, 1, 3, 0}), "versión"},
        {"a version not text", inicio() + trozo('C', Bytes{1, '\n', 100, 0, 1, 3, 0}), "texto"},
        {"a speed too high", inicio() + trozo('C', Bytes{1, 'q', 0x11, 0x27, 1, 3, 0}),
         "velocidad"},
        {"a flag of a later version", inicio() + trozo('C', Bytes{1, 'q', 100, 0, 7, 3, 0}),
         "indicadores"},
        {"four buttons", inicio() + trozo('C', Bytes{1, 'q', 100, 0, 1, 4, 0}), "bot"},
        {"a table flag of 2", inicio() + trozo('C', cabecera({2})), "indicador"},
        {"a table too long", inicio() + trozo('C', cabecera({1, 1, 0, 1, 0})), "demasiado larga"},
        {"a table cut short", inicio() + trozo('C', cabecera({1, 5, 0, 0, 0, 1, 2})), "cortad"},
        {"bytes after the header", inicio() + trozo('C', cabecera({0, 0})), "tras sus campos"},
        {"a record of unknown type", valida + trozo('D', {10, 0}), "tipo desconocido"},
        {"a record cut short", valida + trozo('D', {1, 0, 0x1C}), "cortad"},
        {"a varint too long",
         valida + trozo('D', {5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0}),
         "mal formado"},
        {"a varint not shortest", valida + trozo('D', {1, 0x80, 0x00, 0x1C, 0}), "mal formado"},
        {"a time past the limit",
         valida + trozo('D', {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x1C, 0}),
         "tiempo"},
        {"a character past Unicode", valida + trozo('D', {1, 0, 0x1C, 0x80, 0x80, 0x44}),
         "Unicode"},
        {"a pointer left of the screen", valida + trozo('D', {2, 0, 1, 0}), "fuera de la pantalla"},
        {"a pointer past the right edge", valida + trozo('D', {2, 0, 0x80, 0x0A, 0}),
         "fuera de la pantalla"},
        {"a pointer below the screen", valida + trozo('D', {2, 0, 0, 0xC0, 0x07}),
         "fuera de la pantalla"},
        {"a short move off the screen", valida + trozo('D', {0x10, 0}), "fuera de la pantalla"},
        {"a short move cut short", valida + trozo('D', {0x97}), "cortad"},
        {"button 3", valida + trozo('D', {3, 0, 3}), "bot"},
        {"a screenshot cut short", valida + trozo('D', {8}), "cortad"},
        {"a record of type 0", valida + trozo('D', {0, 0}), "tipo desconocido"},
        {"a jump of nothing", valida + trozo('D', {5, 0, 0}), "salto"},
        {"a point number ending a chunk", valida + trozo('D', {7, 1}), "acaba un trozo"},
        {"a point number of 0", valida + trozo('D', {7, 0, 1, 0, 0x1C, 0}), "número de punto"},
        {"two point numbers", valida + trozo('D', {7, 1, 7, 1, 1, 0, 0x1C, 0}), "número de punto"},
    };
    for (const auto& c : casos) {
        std::string error;
        auto leida = leer(c.bytes, error);
        EXPECT_FALSE(leida) << c.que << " was read";
        EXPECT_NE(error.find(c.razon), std::string::npos) << c.que << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.que << ": " << error;
    }
}

// Only a regular file is read as a recording: a folder, a FIFO nobody
// writes to and a device are refused at once with one line, never waited on
// or read without end.
TEST(Grabacion, OnlyARegularFileIsARecording) {
    const auto carpeta = std::filesystem::temp_directory_path() /
                         ("quimpo-prueba-grabacion-" + std::to_string(::getpid()));
    std::filesystem::remove_all(carpeta);
    std::filesystem::create_directories(carpeta / "carpeta.qgr");
    ASSERT_EQ(::mkfifo((carpeta / "tubo.qgr").c_str(), 0600), 0);
    const struct {
        std::filesystem::path archivo;
        const char* razon;
    } casos[] = {
        {carpeta / "carpeta.qgr", "es una carpeta"},
        {carpeta / "tubo.qgr", "no es un archivo normal"},
        {"/dev/zero", "no es un archivo normal"},
        {"/dev/null", "no es un archivo normal"},
        {carpeta / "ninguna.qgr", "no existe"},
    };
    for (const auto& c : casos) {
        std::string error;
        EXPECT_FALSE(g::leer(c.archivo, error)) << c.archivo;
        EXPECT_NE(error.find(c.razon), std::string::npos) << c.archivo << ": " << error;
        EXPECT_NE(error.find(c.archivo.string()), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::filesystem::remove_all(carpeta);
}

// The recorder's file is written beside and renamed into place: whatever had
// its name is replaced, never written through (a link to the table of
// champions stays a link to an untouched table) and never waited on (a FIFO).
TEST(Grabacion, TheRecorderReplacesWhatHadItsNameAndNeverWritesThroughIt) {
    namespace fs = std::filesystem;
    const auto carpeta =
        fs::temp_directory_path() / ("quimpo-prueba-grabador-" + std::to_string(::getpid()));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta / "carpeta.qgr");
    const Bytes tabla(242, 0x41);
    auto escribir = [](const fs::path& p, const Bytes& b) {
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    };
    escribir(carpeta / "marcador.dat", tabla);
    fs::create_symlink("marcador.dat", carpeta / "enlace.qgr");
    fs::create_symlink("ninguno.dat", carpeta / "colgante.qgr");
    ASSERT_EQ(::mkfifo((carpeta / "tubo.qgr").c_str(), 0600), 0);
    escribir(carpeta / "vieja.qgr", Bytes(5000, 7));
    const struct {
        const char* nombre;
        bool escrita;
    } casos[] = {
        {"enlace.qgr", true}, {"colgante.qgr", true}, {"tubo.qgr", true},
        {"vieja.qgr", true},  {"nueva.qgr", true},    {"carpeta.qgr", false},
    };
    for (const auto& c : casos) {
        const fs::path p = carpeta / c.nombre;
        std::string error;
        auto e = g::Escritor::a_archivo(p, cabecera_con_tabla(), error);
        EXPECT_EQ(e.has_value(), c.escrita) << c.nombre << ": " << error;
        if (!e) {
            EXPECT_NE(error.find(p.string()), std::string::npos) << error;
            continue;
        }
        // Already in place with its header: a crash now leaves a recording.
        EXPECT_FALSE(fs::is_symlink(p)) << c.nombre;
        EXPECT_TRUE(fs::is_regular_file(p)) << c.nombre;
        EXPECT_TRUE(g::leer(p, error)) << c.nombre << ": " << error;
        e->poner(puntero(0, 3, 4));
        e->terminar(0, 10);
        auto leida = g::leer(p, error);
        ASSERT_TRUE(leida) << c.nombre << ": " << error;
        EXPECT_EQ(leida->estado, 0) << c.nombre;
    }
    Bytes quedan(300);
    std::FILE* f = std::fopen((carpeta / "marcador.dat").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    quedan.resize(std::fread(quedan.data(), 1, quedan.size(), f));
    std::fclose(f);
    EXPECT_EQ(quedan, tabla);
    EXPECT_FALSE(fs::exists(carpeta / "ninguno.dat"));
    for (const auto& e : fs::directory_iterator(carpeta))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
    fs::remove_all(carpeta);
}

// A recording that cannot be written on (the file-size limit, a full disk)
// says so once, and what it holds still replays (an interrupted recording).
TEST(Grabacion, AWriteThatFailsIsSaidOnceAndWhatWasWrittenReplays) {
    namespace fs = std::filesystem;
    const fs::path p =
        fs::temp_directory_path() / ("quimpo-prueba-limite-" + std::to_string(::getpid()) + ".qgr");
    std::FILE* avisos = std::tmpfile();
    std::string error;
    auto e = g::Escritor::a_archivo(p, g::Cabecera{.version_programa = "q"}, error, avisos);
    ASSERT_TRUE(e) << error;
    const auto antes = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit viejo;
    ::getrlimit(RLIMIT_FSIZE, &viejo);
    struct rlimit limite = viejo;
    limite.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limite);
    for (int i = 0; i < 20000; ++i) e->poner(tecla(i * 1000, 0x1E, U'a'));
    e->terminar(0, 30'000'000);
    ::setrlimit(RLIMIT_FSIZE, &viejo);
    std::signal(SIGXFSZ, antes);
    EXPECT_FALSE(e->bien());
    std::rewind(avisos);
    char linea[512];
    std::vector<std::string> lineas;
    while (std::fgets(linea, sizeof linea, avisos)) lineas.emplace_back(linea);
    std::fclose(avisos);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("no se graba"), std::string::npos) << lineas[0];
    EXPECT_NE(lineas[0].find("demasiado grande"), std::string::npos) << lineas[0];
    EXPECT_EQ(fs::file_size(p), 4096u);  // cut inside a chunk
    auto leida = g::leer(p, error);
    ASSERT_TRUE(leida) << error;
    EXPECT_FALSE(leida->estado);
    fs::remove(p);
}

// --grabar never names the game's own files nor anything that is not a
// regular file or a new name.
TEST(Grabacion, TheGameOwnFilesAndSpecialFilesAreNoPlaceForARecording) {
    namespace fs = std::filesystem;
    const auto carpeta =
        fs::temp_directory_path() / ("quimpo-prueba-grabar-" + std::to_string(::getpid()));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta / "carpeta.qgr");
    std::fclose(std::fopen((carpeta / "vieja.qgr").c_str(), "wb"));
    std::fclose(std::fopen((carpeta / "quimpo.conf").c_str(), "wb"));
    fs::create_symlink("vieja.qgr", carpeta / "enlace.qgr");
    ASSERT_EQ(::mkfifo((carpeta / "tubo.qgr").c_str(), 0600), 0);
    const auto ajustes = std::optional<fs::path>(carpeta / "quimpo.conf");
    const struct {
        fs::path archivo;
        const char* razon;  // null: accepted
    } casos[] = {
        {carpeta / "nueva.qgr", nullptr},
        {carpeta / "vieja.qgr", nullptr},
        {"marcador.dat", "archivo del juego"},
        {carpeta / "MARCADOR.DAT", "archivo del juego"},
        {carpeta / "Leeme.doc", "archivo del juego"},
        {"tiro.fon", "archivo del juego"},
        {carpeta / "quimpo.conf", "ajustes"},
        {carpeta / "." / "quimpo.conf", "ajustes"},
        {carpeta / "enlace.qgr", "es un enlace"},
        {carpeta / "tubo.qgr", "no es un archivo normal"},
        {"/dev/full", "no es un archivo normal"},
        {carpeta / "carpeta.qgr", "es una carpeta"},
    };
    for (const auto& c : casos) {
        const auto porque =
            plataforma::grabacion_refusada(c.archivo, ajustes, plataforma::juego_quimpo);
        if (c.razon == nullptr) {
            EXPECT_FALSE(porque) << c.archivo << ": " << *porque;
            continue;
        }
        ASSERT_TRUE(porque) << c.archivo;
        EXPECT_NE(porque->find(c.razon), std::string::npos) << *porque;
        EXPECT_EQ(porque->find('\n'), std::string::npos) << *porque;
    }
    fs::remove_all(carpeta);
}

// The reader looks at a file's start before anything else (a huge file of
// zeros is refused at once, never read whole) and holds a recording in about
// the bytes it takes on disk.
TEST(Grabacion, TheReaderChecksTheStartFirstAndHoldsRecordsAsCompactlyAsTheFile) {
    namespace fs = std::filesystem;
    const fs::path ceros =
        fs::temp_directory_path() / ("quimpo-prueba-ceros-" + std::to_string(::getpid()) + ".qgr");
    std::fclose(std::fopen(ceros.c_str(), "wb"));
    fs::resize_file(ceros, 3ull << 30);  // sparse: nothing on the disk
    std::string error;
    EXPECT_FALSE(g::leer(ceros, error));
    EXPECT_NE(error.find("no es una grabación"), std::string::npos) << error;
    fs::remove(ceros);

    EnMemoria m(g::Cabecera{.version_programa = "q"});
    for (int i = 0; i < 200000; ++i) m.escritor.poner(puntero(i * 1000, 300 + i % 3, 200));
    m.escritor.terminar(0, 200'000'000);
    const auto leida = leer(m.bytes, error);
    ASSERT_TRUE(leida) << error;
    EXPECT_EQ(leida->cuantos, 200000u);
    const std::size_t retenidos =
        leida->datos.capacity() + leida->inicios.capacity() * sizeof(g::Grabacion::Inicio);
    EXPECT_LE(retenidos, m.bytes.size() * 11 / 10) << m.bytes.size() << " bytes on disk";
}

TEST(Grabacion, TheCrcIsZlibs) {
    const std::string texto = "123456789";
    EXPECT_EQ(plataforma::crc32({reinterpret_cast<const std::uint8_t*>(texto.data()), 9}),
              0xCBF43926u);
    // Continued in two parts, the same.
    const auto* p = reinterpret_cast<const std::uint8_t*>(texto.data());
    EXPECT_EQ(plataforma::crc32({p + 4, 5}, plataforma::crc32({p, 4})), 0xCBF43926u);
}

}  // namespace

// ---- the tape: a run recorded and played back --------------------------------------

namespace cinta {

using plataforma::Cinta;
using plataforma::Desacuerdo;

// A small machine that visits the tape's points as the emulated PC does: work
// costs machine time, input is taken at sync points, time jumps to the host's
// clock when the host stalls, the program waits for keys. What it does depends
// on its input and its time; its "screen" is a hash of all it saw.
struct Corrida {
    std::vector<std::string> traza;  // what the program saw, in order
    std::uint32_t pantalla = 0;
    std::int64_t t_ns = 0;
    int estado = -1;
};

// `anfitrion(t_ns)` is the host: the events it posts at a sync point and the
// clock it reads (its clock is ignored in a replay, its events too).
struct Anfitrion {
    std::uint64_t semilla;
    std::uint64_t siguiente() {
        semilla = semilla * 6364136223846793005ull + 1442695040888963407ull;
        return semilla >> 33;
    }
};

Corrida correr(Cinta& c, Anfitrion h) {
    Corrida k;
    auto vio = [&](const std::string& s) {
        k.traza.push_back(s + " @" + std::to_string(k.t_ns));
        k.pantalla = plataforma::crc32({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()},
                                       k.pantalla);
    };
    // Input taken during a wait reaches the program when the wait is over.
    std::vector<Registro> en_espera;
    auto ver = [&](const Registro& e) {
        vio("ev" + std::to_string(int(e.tipo)) + ":" + std::to_string(e.x) + "," +
            std::to_string(e.y) + "," + std::to_string(e.boton) + "," +
            std::to_string(int(e.caracter)));
    };
    auto tomar = [&] {
        std::vector<Registro> ev;
        const auto n = h.siguiente() % 8;
        if (n == 0) ev.push_back(puntero(0, int(h.siguiente() % 640), int(h.siguiente() % 480)));
        if (n == 1) ev.push_back(boton(0, 0, h.siguiente() % 2));
        if (n == 2) ev.push_back(tecla(0, 0x1E, U'a'));
        c.entrada(k.t_ns, ev);
        if (c.en_espera())
            en_espera.insert(en_espera.end(), ev.begin(), ev.end());
        else
            for (const auto& e : ev) ver(e);
        return ev;
    };
    int teclas = 0;
    while (k.t_ns < 5'000'000'000) {
        // Work of a length that depends on what was seen; sometimes none.
        k.t_ns += std::int64_t(k.pantalla % 3) * 333'333;
        if (k.pantalla % 5 == 0) c.altavoz(k.t_ns / 1000, 440.0 + k.pantalla % 100);
        for (const auto& e : tomar())
            if (e.tipo == Tipo::tecla) ++teclas;
        // The host stalls now and then.
        k.t_ns = c.salto(k.t_ns, k.t_ns + (h.siguiente() % 20 == 0 ? 15'000'000 : -1000));
        if (c.suma_toca(k.t_ns)) c.suma(k.t_ns, k.pantalla);
        if (c.acabada(k.t_ns)) {
            k.estado = c.estado_final();
            return k;
        }
        if (c.desacuerdo()) return k;
        if (teclas >= 3) {
            // A wait for a key: the host wakes several times, with input or not.
            teclas = 0;
            c.espera_empieza(k.t_ns, k.pantalla);
            bool tecla_llego = false;
            while (!tecla_llego) {
                k.t_ns = c.salto(k.t_ns, k.t_ns + 16'000'000);
                for (const auto& e : tomar()) tecla_llego |= e.tipo == Tipo::tecla;
                if (c.acabada(k.t_ns)) {
                    k.estado = c.estado_final();
                    return k;
                }
                if (c.desacuerdo()) return k;
            }
            k.t_ns = c.espera_acaba(c.salto(k.t_ns, k.t_ns + 1'000'000));
            vio("waited");
            for (const auto& e : en_espera) ver(e);
            en_espera.clear();
        }
    }
    // The program ends by itself.
    c.acaba(k.t_ns);
    k.estado = int(k.pantalla % 7);
    return k;
}

struct Grabada {
    Corrida corrida;
    Bytes bytes;
};

Grabada grabar(std::uint64_t semilla) {
    Grabada g;
    g::Escritor e({.version_programa = "prueba"}, [&](std::span<const std::uint8_t> b) {
        g.bytes.insert(g.bytes.end(), b.begin(), b.end());
        return true;
    });
    Cinta c(std::move(e));
    g.corrida = correr(c, {semilla});
    c.terminar(g.corrida.estado, g.corrida.t_ns);
    return g;
}

Corrida reproducir(const Bytes& b, Cinta** salida = nullptr) {
    std::string error;
    auto leida = leer(b, error);
    EXPECT_TRUE(leida) << error;
    static std::optional<Cinta> c;
    c.emplace(std::move(*leida));
    if (salida) *salida = &*c;
    // Another host: other events, another clock. None of it may count.
    return correr(*c, {12345});
}

TEST(Cinta, ARunPlayedBackSeesTheSameAtTheSameTimes) {
    for (std::uint64_t semilla : {1, 2, 3, 99}) {
        SCOPED_TRACE(semilla);
        const Grabada g = grabar(semilla);
        ASSERT_GT(g.corrida.traza.size(), 100u);
        Cinta* c = nullptr;
        const Corrida r = reproducir(g.bytes, &c);
        EXPECT_FALSE(c->desacuerdo()) << c->desacuerdo()->texto();
        EXPECT_EQ(r.traza, g.corrida.traza);
        EXPECT_EQ(r.t_ns, g.corrida.t_ns);
        EXPECT_EQ(r.estado, g.corrida.estado);
    }
}

TEST(Cinta, AnInterruptedRecordingPlaysToWhereItWasCut) {
    std::vector<std::size_t> trozos;
    Grabada g;
    g::Escritor e({.version_programa = "prueba"}, [&](std::span<const std::uint8_t> b) {
        g.bytes.insert(g.bytes.end(), b.begin(), b.end());
        trozos.push_back(g.bytes.size());
        return true;
    });
    Cinta grabadora(std::move(e));
    g.corrida = correr(grabadora, {7});
    ASSERT_GT(trozos.size(), 4u);
    const Bytes cortada(g.bytes.begin(),
                        g.bytes.begin() + std::ptrdiff_t(trozos[trozos.size() / 2]));
    Cinta* c = nullptr;
    const Corrida r = reproducir(cortada, &c);
    EXPECT_FALSE(c->desacuerdo()) << c->desacuerdo()->texto();
    EXPECT_TRUE(c->interrumpida());
    EXPECT_EQ(r.estado, 0);
    ASSERT_LT(r.traza.size(), g.corrida.traza.size());
    EXPECT_TRUE(std::equal(r.traza.begin(), r.traza.end(), g.corrida.traza.begin()));
}

TEST(Cinta, AReplayThatPartsFromItsRecordingSaysWhereAndHow) {
    const Grabada g = grabar(5);
    std::string error;
    const auto leida = leer(g.bytes, error);
    ASSERT_TRUE(leida) << error;
    // Write the recording again with one record changed.
    auto cambiada = [&](auto cambio) {
        auto copia = *leida;
        auto registros = copia.registros();
        cambio(registros);
        Bytes b;
        g::Escritor e(copia.cabecera, [&](std::span<const std::uint8_t> x) {
            b.insert(b.end(), x.begin(), x.end());
            return true;
        });
        for (const auto& r : registros) e.poner(r);
        e.terminar(*copia.estado, copia.fin_us);
        return b;
    };
    auto primera = [](std::vector<Registro>& rs, Tipo t) -> Registro& {
        return *std::find_if(rs.begin() + std::ptrdiff_t(rs.size() / 3), rs.end(),
                             [&](const Registro& r) { return r.tipo == t; });
    };
    struct Caso {
        const char* que;
        std::function<void(std::vector<Registro>&)> cambio;
        Desacuerdo::Clase clase;
    };
    const Caso casos[] = {
        {"a screen checksum", [&](auto& rs) { primera(rs, Tipo::suma).pantalla ^= 1; },
         Desacuerdo::Clase::pantalla},
        {"a sound checksum", [&](auto& rs) { primera(rs, Tipo::suma).sonido ^= 1; },
         Desacuerdo::Clase::sonido},
        {"a key taken later", [&](auto& rs) { primera(rs, Tipo::tecla).vez += 1; },
         Desacuerdo::Clase::curso},
        {"a checksum missing",
         [&](auto& rs) { rs.erase(rs.begin() + (&primera(rs, Tipo::suma) - rs.data())); },
         Desacuerdo::Clase::curso},
        {"a key after the end",
         [&](auto& rs) { rs.push_back(tecla(rs.back().t_us + 1'000'000, 0x1C, U'\r')); },
         Desacuerdo::Clase::sigue},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        Cinta* cinta = nullptr;
        reproducir(cambiada(c.cambio), &cinta);
        ASSERT_TRUE(cinta->desacuerdo());
        EXPECT_EQ(cinta->desacuerdo()->clase, c.clase) << cinta->desacuerdo()->texto();
    }
}

TEST(Cinta, ADifferenceIsOneLineWithTheMachineTime) {
    EXPECT_EQ((Desacuerdo{12'345'678, Desacuerdo::Clase::pantalla}.texto()),
              "en el tiempo de máquina 12.345678 s la pantalla difiere de la grabación");
    EXPECT_EQ((Desacuerdo{5, Desacuerdo::Clase::sonido}.texto()),
              "en el tiempo de máquina 0.000005 s el sonido difiere del de la grabación");
}

}  // namespace cinta

// ---- the tape on the machine -------------------------------------------------------

namespace en_maquina {

using plataforma::Evento;

// Moves of the pointer taken at one sync point are written as few as keep
// what they did to the mouse driver: where it is, and whether the program's
// own place (function 4) still holds. A replay reads the driver the same.
TEST(CintaEnLaMaquina, MovesTakenAtOnceReplayAsTheyActed) {
    struct Caso {
        const char* que;
        std::vector<std::pair<int, int>> movimientos;  // posted at once, from (100, 100)
        std::size_t escritos;                          // pointer records written for them
    };
    const Caso casos[] = {
        {"nowhere", {{100, 100}}, 1},
        {"away and back", {{50, 50}, {70, 70}, {100, 100}}, 2},
        {"away", {{50, 50}, {60, 60}, {61, 60}}, 1},
        {"back, then staying", {{50, 50}, {100, 100}, {100, 100}}, 2},
        {"off the screen and back", {{-5, 900}, {100, 100}}, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // The program: the pointer at (100, 100), its own place (300, 200),
        // then the moves, then a read of the position.
        auto correr = [&](plataforma::Cinta& cinta, bool host) {
            plataforma::AnfitrionMudo h;
            plataforma::Maquina m(h);
            m.cinta = &cinta;
            plataforma::Registros r{0};
            m.int33(r);
            if (host) m.eventos.poner(Evento::movido(100, 100));
            r = {3};
            m.int33(r);
            r = {4, 0, 300, 200};
            m.int33(r);
            if (host)
                for (auto [x, y] : c.movimientos) m.eventos.poner(Evento::movido(x, y));
            r = {3};
            m.int33(r);
            return std::pair{r.cx, r.dx};
        };
        Bytes b;
        plataforma::Cinta grabadora(
            g::Escritor({.version_programa = "prueba"}, [&](std::span<const std::uint8_t> x) {
                b.insert(b.end(), x.begin(), x.end());
                return true;
            }));
        const auto grabado = correr(grabadora, true);
        grabadora.terminar(0, 10'000'000'000);  // the run goes on after the read
        std::string error;
        auto leida = leer(b, error);
        ASSERT_TRUE(leida) << error;
        const auto todos = leida->registros();
        EXPECT_EQ(
            std::size_t(std::count_if(todos.begin(), todos.end(),
                                      [](const Registro& r) { return r.tipo == Tipo::puntero; })),
            1 + c.escritos);
        plataforma::Cinta reproductora(std::move(*leida));
        EXPECT_EQ(correr(reproductora, false), grabado);
        EXPECT_FALSE(reproductora.desacuerdo());
    }
}

}  // namespace en_maquina

// A table of champions behind a link is no table the game reads (it shows the
// notice and writes nothing), and a replay could not give its game the same:
// such a run is not recorded, and the link's target is left alone.
TEST(Grabacion, ARunWhoseTableIsALinkIsNotRecorded) {
    namespace fs = std::filesystem;
    const fs::path carpeta =
        fs::temp_directory_path() / ("quimpo-prueba-enlace-" + std::to_string(::getpid()));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    const std::vector<std::uint8_t> texto(242, 'x');
    std::FILE* f = std::fopen((carpeta / "fuera.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(texto.data(), 1, texto.size(), f);
    std::fclose(f);
    for (const char* nombre : {"marcador.dat", "MARCADOR.DAT"}) {
        fs::create_symlink(carpeta / "fuera.txt", carpeta / nombre);
        plataforma::Opciones o;
        o.carpeta = carpeta;
        EXPECT_EQ(plataforma::Sesion::grabar(o, {}, "prueba", plataforma::juego_quimpo), nullptr)
            << nombre;
        EXPECT_FALSE(fs::exists(carpeta / "ultima.qgr")) << nombre;
        EXPECT_EQ(fs::file_size(carpeta / "fuera.txt"), texto.size());
        fs::remove(carpeta / nombre);
    }
    fs::remove_all(carpeta);
}
