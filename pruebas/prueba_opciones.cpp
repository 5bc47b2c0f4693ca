// The command line and the settings file: what each option and each line of
// the file gives, what wins, and what a mistake says. No window is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/escritorio/ajustes.hpp"
#include "plataforma/escritorio/opciones_programa.hpp"
#include "plataforma/sdl/ventana_sdl.hpp"
#include "pruebas/banco/banco.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::Ajustes;
using plataforma::Analisis;
using plataforma::Escala;
using Accion = Analisis::Accion;

// The second member is the factor. It only counts with Modo::veces, so the two named modes carry
// 0.
constexpr Escala ajustada{Escala::Modo::ajustada, 0};
constexpr Escala entera{Escala::Modo::entera, 0};
// No range is checked here: the tables stay within 1 to 8, the factors that --escala takes (0 and
// 9 are refused).
constexpr Escala veces(int n) {
    return {Escala::Modo::veces, n};
}

// Reads the bytes as they are, with no change of line ends. A file that cannot be opened gives an
// empty string, the same as an empty file, so a caller that must tell them apart needs a check of
// its own.
std::string lee(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// One run: a command line and a settings file, and what comes of them.
struct Caso {
    const char* que;
    // The words after the program's name, which is not among them.
    std::vector<std::string_view> argumentos;
    // A view with its own length, so that a text with NUL bytes in it can be given whole.
    std::string_view archivo;  // the settings file's text
    Accion accion = Accion::jugar;
    // A piece of the error line (with Accion::error), or of the warnings.
    std::string_view dice = "";
    // The exact number of warnings, the closing line that sums up the rest included: twelve bad
    // lines give ten warnings and "2 avisos más", so 11.
    std::size_t avisos = 0;
    // Left out, it stands for the defaults, so a row whose file is refused line by line still
    // checks that the defaults hold. Rows with Accion::error never get as far as this comparison.
    Ajustes ajustes{};  // the settings in effect: the file, then the command line
    // No value means that the option was not given, which is not the same as 0, a speed without
    // limit.
    std::optional<int> velocidad = std::nullopt;
    // For the two file options only their presence is compared, not the name they carry.
    bool grabar = false, reproducir = false, sin_ventana = false;
    std::optional<std::string> enviar = std::nullopt, enviar_archivo = std::nullopt;
};

// A row names only what differs from the defaults, and designated initializers must keep the order
// of the members in Caso. The damaged file gives its length, 19, because it holds NUL bytes that
// would otherwise end it after 7, and its first byte is a literal apart because a hex escape would
// swallow the E and the F that follow. Its third line is empty and gives no warning, hence 3
// warnings from four lines.
const Caso casos[] = {
    {.que = "nothing at all"},
    {.que = "help", .argumentos = {"--help"}, .accion = Accion::ayuda},
    {.que = "help wins over version",
     .argumentos = {"--version", "--help"},
     .accion = Accion::ayuda},
    {.que = "version", .argumentos = {"--version"}, .accion = Accion::version},
    {.que = "full screen",
     .argumentos = {"--pantalla-completa"},
     .ajustes = {.pantalla_completa = true}},
    {.que = "the last of full screen and window wins",
     .argumentos = {"--pantalla-completa", "--ventana"},
     .archivo = "pantalla_completa = si"},
    {.que = "the command line wins over the file",
     .argumentos = {"--ventana", "--escala", "3"},
     .archivo = "pantalla_completa = si\nescala = entera\nvolumen = 50\n",
     .ajustes = {.escala = veces(3), .volumen = 50}},
    {.que = "scale forms", .argumentos = {"--escala=entera"}, .ajustes = {.escala = entera}},
    {.que = "scale 8", .argumentos = {"--escala", "8"}, .ajustes = {.escala = veces(8)}},
    {.que = "a relative mouse",
     .argumentos = {"--raton", "relativo"},
     .ajustes = {.raton_relativo = true}},
    {.que = "the mouse: the command line over the file",
     .argumentos = {"--raton=absoluto"},
     .archivo = "raton = relativo\n"},
    {.que = "the mouse in the file",
     .archivo = "raton = Relativo\n",
     .ajustes = {.raton_relativo = true}},
    {.que = "a bad mouse in the file",
     .archivo = "raton = raro\n",
     .dice = "valor no válido para raton: \"raro\" (absoluto o relativo); se toma absoluto",
     .avisos = 1},
    {.que = "a bad mouse",
     .argumentos = {"--raton", "raro"},
     .accion = Accion::error,
     .dice = "valor no válido para --raton: \"raro\" (absoluto o relativo)"},
    {.que = "scale ajustada", .argumentos = {"--escala", "ajustada"}, .archivo = "escala = 4"},
    {.que = "speed", .argumentos = {"--velocidad", "250"}, .velocidad = 250},
    {.que = "speed 0 is no limit", .argumentos = {"--velocidad=0"}, .velocidad = 0},
    {.que = "recording options",
     .argumentos = {"--reproducir", "r.qgr", "--sin-ventana"},
     .reproducir = true,
     .sin_ventana = true},
    {.que = "record", .argumentos = {"--grabar=g.qgr"}, .grabar = true},
    // --enviar's file is the word after its URL, when there is one.
    {.que = "send the last run",
     .argumentos = {"--enviar", "http://127.0.0.1:8642/"},
     .enviar = "http://127.0.0.1:8642/"},
    {.que = "send a file",
     .argumentos = {"--enviar=https://salon.example/", "otra.qgr", "--ventana"},
     .ajustes = {.pantalla_completa = false},
     .enviar = "https://salon.example/",
     .enviar_archivo = "otra.qgr"},
    {.que = "send: one file only",
     .argumentos = {"--enviar", "http://h/", "a.qgr", "b.qgr"},
     .accion = Accion::error,
     .dice = "argumento de más: \"b.qgr\""},
    {.que = "send: not an http address",
     .argumentos = {"--enviar", "ftp://h/"},
     .accion = Accion::error,
     .dice = "valor no válido para --enviar"},
    {.que = "send and replay",
     .argumentos = {"--enviar", "http://h/", "--reproducir", "r.qgr"},
     .accion = Accion::error,
     .dice = "--enviar no va con --grabar ni con --reproducir"},
    {.que = "unknown option",
     .argumentos = {"--rapido"},
     .accion = Accion::error,
     .dice = "opción desconocida: \"--rapido\""},
    {.que = "a short option is unknown too",
     .argumentos = {"-h"},
     .accion = Accion::error,
     .dice = "opción desconocida: \"-h\""},
    {.que = "an argument",
     .argumentos = {"partida"},
     .accion = Accion::error,
     .dice = "argumento de más: \"partida\""},
    {.que = "scale 0",
     .argumentos = {"--escala", "0"},
     .accion = Accion::error,
     .dice = "valor no válido para --escala: \"0\""},
    {.que = "scale 9",
     .argumentos = {"--escala=9"},
     .accion = Accion::error,
     .dice = "valor no válido para --escala"},
    {.que = "scale in words",
     .argumentos = {"--escala", "doble"},
     .accion = Accion::error,
     .dice = "--escala: \"doble\""},
    {.que = "scale without its value",
     .argumentos = {"--escala"},
     .accion = Accion::error,
     .dice = "a --escala le falta su valor"},
    {.que = "speed too high",
     .argumentos = {"--velocidad", "10001"},
     .accion = Accion::error,
     .dice = "--velocidad: \"10001\""},
    {.que = "negative speed",
     .argumentos = {"--velocidad", "-5"},
     .accion = Accion::error,
     .dice = "--velocidad: \"-5\""},
    {.que = "a value for a switch",
     .argumentos = {"--ventana=si"},
     .accion = Accion::error,
     .dice = "--ventana no lleva valor"},
    {.que = "an empty file name",
     .argumentos = {"--grabar="},
     .accion = Accion::error,
     .dice = "valor no válido para --grabar"},
    {.que = "headless without a replay",
     .argumentos = {"--sin-ventana"},
     .accion = Accion::error,
     .dice = "solo vale con --reproducir"},
    {.que = "record and replay",
     .argumentos = {"--grabar", "a", "--reproducir", "b"},
     .accion = Accion::error,
     .dice = "no van juntas"},
    {.que = "a control character is not echoed",
     .argumentos = {"--x\x1b[2J"},
     .accion = Accion::error,
     .dice = "\"--x?[2J\""},

    {.que = "every setting",
     .archivo = "# a comment\n\npantalla_completa = si\nescala = 2   # trailing comment\n"
                "medidas_ventana = 1000x750\npausa_sin_foco = no\nvolumen = 40\nsilencio = sí\n",
     .ajustes = {.pantalla_completa = true,
                 .escala = veces(2),
                 .ancho_ventana = 1000,
                 .alto_ventana = 750,
                 .pausa_sin_foco = false,
                 .volumen = 40,
                 .silencio = true}},
    {.que = "blanks, capitals, CRLF and a UTF-8 mark",
     .archivo = "\xEF\xBB\xBF  escala=ENTERA\r\n\tvolumen   =   0\r\nmedidas_ventana = auto\r\n",
     .ajustes = {.escala = entera, .volumen = 0}},
    {.que = "the last line of a key wins",
     .archivo = "volumen = 10\nvolumen = 20",
     .ajustes = {.volumen = 20}},
    {.que = "an unknown key",
     .archivo = "escala = entera\ncolor = rojo\n",
     .dice = ":2: clave desconocida \"color\"",
     .avisos = 1,
     .ajustes = {.escala = entera}},
    {.que = "a bad value takes the default, not an earlier line",
     .archivo = "volumen = 30\nvolumen = 130\n",
     .dice = ":2: valor no válido para volumen: \"130\"",
     .avisos = 1},
    {.que = "bad values, each its own line",
     .archivo =
         "pantalla_completa = quizas\nmedidas_ventana = 100x100\nmedidas_ventana = 800\nescala =\n",
     .dice = ":4: valor no válido para escala: \"\"",
     .avisos = 4},
    {.que = "a line without its sign",
     .archivo = "volumen 50\n",
     .dice = ":1: no es una línea",
     .avisos = 1},
    {.que = "a damaged file",
     .archivo = std::string_view("\x7f"
                                 "ELF\x02\x01\x01\0\0\0=\n\xff\xfe\n\n\x01\x02\x03",
                                 19),
     .dice = ":1: clave desconocida \"?ELF??????\"",
     .avisos = 3},
    {.que = "a flood of bad lines is cut short",
     .archivo = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n",
     .dice = "2 avisos más",
     .avisos = 11},
};

// Each row goes through the same path: the command line and the file are read apart, their
// messages checked, the options laid over the file's settings, and at last the options turned into
// words and read again. A new option needs a row here, and a member in Caso if it is not a
// setting.
TEST(Opciones, CadaOpcionYCadaLineaDelArchivo) {
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const Analisis a = plataforma::analizar_opciones(c.argumentos);
        EXPECT_EQ(a.accion, c.accion) << a.error;
        // The file is read for the rows with a bad command line too; their text is empty, so they
        // expect no warnings.
        const auto l = plataforma::leer_ajustes(c.archivo, "quimpo.conf");
        EXPECT_EQ(l.avisos.size(), c.avisos);
        // The error and the warnings are put together, so that one search for `dice` serves both
        // kinds of row. An empty `dice` is found in any text, which leaves the count above as the
        // check on rows without a message.
        std::string dicho = a.error;
        for (const auto& v : l.avisos) {
            // Every warning, the one that sums up the rest included, starts with the name given to
            // leer_ajustes and holds no line break, so each can be printed as one line.
            EXPECT_TRUE(v.starts_with("quimpo.conf:")) << v;
            EXPECT_EQ(v.find('\n'), std::string::npos) << v;
            dicho += v + "\n";
        }
        EXPECT_NE(dicho.find(c.dice), std::string::npos) << dicho;
        // After an error there are no options worth comparing; the row has been checked in full by
        // now.
        if (c.accion == Accion::error) continue;
        EXPECT_EQ(a.error, "");
        // The order makes the command line win: start from the file's settings, then let aplicar
        // change only what was given. With "escala = entera" and "volumen = 50" in the file and
        // --escala 3 as an option, the scale ends as 3 and the volume stays at 50.
        Ajustes efectivos = l.ajustes;
        plataforma::aplicar(a.opciones, efectivos);
        EXPECT_EQ(efectivos, c.ajustes) << plataforma::escribir_ajustes(efectivos);
        EXPECT_EQ(a.opciones.velocidad, c.velocidad);
        EXPECT_EQ(a.opciones.grabar.has_value(), c.grabar);
        EXPECT_EQ(a.opciones.reproducir.has_value(), c.reproducir);
        EXPECT_EQ(a.opciones.sin_ventana, c.sin_ventana);
        EXPECT_EQ(a.opciones.enviar, c.enviar);
        // The parsed value is a path and the expected one a string, so presence is compared first
        // and the text after it.
        EXPECT_EQ(a.opciones.enviar_archivo.has_value(), c.enviar_archivo.has_value());
        if (c.enviar_archivo) {
            EXPECT_EQ(a.opciones.enviar_archivo->string(), *c.enviar_archivo);
        }
        // Written back as words, the options read the same (the launcher
        // hands them on so).
        if (c.accion != Accion::jugar) continue;
        const auto palabras = plataforma::palabras_de(a.opciones);
        // These views point into `palabras`, which must live until the second reading is done.
        const std::vector<std::string_view> vistas(palabras.begin(), palabras.end());
        const Analisis otra = plataforma::analizar_opciones(vistas);
        EXPECT_EQ(otra.accion, Accion::jugar) << otra.error;
        // The options themselves are compared, not the settings they lead to, so an option that
        // repeats a default must survive the trip as well.
        EXPECT_TRUE(otra.opciones == a.opciones);
    }
}

// Three things must agree for the same settings: the text that escribir_ajustes makes, the bytes
// that guardar_ajustes leaves on disk, and what either of them gives when read back.
TEST(Opciones, ElArchivoEscritoSeLeeIgualYSinAvisos) {
    // The defaults, a set with many members given, and one with volume 0, which must come back as
    // 0 and not as a value left out.
    const Ajustes varios[] = {
        {},
        {.pantalla_completa = true,
         .escala = veces(5),
         .ancho_ventana = 1366,
         .alto_ventana = 700,
         .pausa_sin_foco = false,
         .volumen = 70,
         .silencio = true,
         .raton_relativo = true},
        {.escala = entera, .volumen = 0},
    };
    const auto carpeta = banco::carpeta_temporal("ajustes");
    const auto ruta = carpeta / "config" / "quimpo" / "quimpo.conf";  // its folders are made
    // All three go to the same path, so the first save makes the folders and the file, and the
    // later ones replace a file that is already there.
    for (const Ajustes& a : varios) {
        const std::string texto = plataforma::escribir_ajustes(a);
        // The name would only show in warnings, and a text the program wrote itself must give
        // none.
        const auto l = plataforma::leer_ajustes(texto, "x");
        EXPECT_EQ(l.ajustes, a) << texto;
        EXPECT_TRUE(l.avisos.empty());
        std::string error;
        // An ASSERT, since the reads below mean nothing if the save failed.
        ASSERT_TRUE(plataforma::guardar_ajustes(ruta, a, error)) << error;
        EXPECT_EQ(lee(ruta), texto);
        EXPECT_EQ(plataforma::cargar_ajustes(ruta, stderr), a);
    }
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(ruta.parent_path()), fs::directory_iterator()),
              1);
    // A folder where the file should be: an error, not a crash.
    std::string error;
    // `carpeta` exists already, so the save finds a folder in the file's place.
    EXPECT_FALSE(plataforma::guardar_ajustes(carpeta, Ajustes{}, error));
    EXPECT_NE(error, "");
}

// What may stand at the settings file's name: only a regular file is read
// (without waiting, and only as much as a settings file holds); anything else
// is one warning naming it and the defaults, and the game goes on.
TEST(Opciones, LosAjustesQueNoSonUnArchivo) {
    const auto carpeta = banco::carpeta_temporal("ajustes-raros");
    // One thing to put at the settings file's name, and what loading it must say and give.
    struct Raro {
        const char* que;
        // A plain function pointer, so the lambdas in the table cannot capture; all they get is
        // the path to fill, whose folder already exists.
        void (*hacer)(const fs::path&);
        const char* dice;  // "" for no warning
        Ajustes leidos = {};
    };
    // Two of these would hang a careless reader: opening a pipe that nobody writes to waits for a
    // writer, and /dev/zero never comes to an end. The test finishing at all is part of what it
    // checks.
    const Raro raros[] = {
        {"a named pipe", [](const fs::path& r) { ASSERT_EQ(::mkfifo(r.c_str(), 0644), 0); },
         "no es un archivo normal"},
        {"a folder", [](const fs::path& r) { fs::create_directory(r); }, "es una carpeta"},
        {"a link to an endless device",
         [](const fs::path& r) { fs::create_symlink("/dev/zero", r); }, "no es un archivo normal"},
        {"a file beyond a settings file's size",
         [](const fs::path& r) {
             // The first line takes 13 bytes and the rest archivo_max, so the file is 13 bytes
             // over. It begins with a valid volume and yet the defaults are expected: a file too
             // large is refused whole, not read up to the limit.
             std::ofstream(r) << "volumen = 30\n" << std::string(Ajustes::archivo_max, '#');
         },
         "es demasiado grande"},
        {"a link to a regular file: read",
         [](const fs::path& r) {
             std::ofstream(r.string() + ".destino") << "volumen = 30\n";
             // The link holds a bare file name, which is resolved from the link's own folder,
             // where the line above put the target.
             fs::create_symlink(r.filename().string() + ".destino", r);
         },
         "", Ajustes{.volumen = 30}},
    };
    int n = 0;
    for (const Raro& c : raros) {
        SCOPED_TRACE(c.que);
        // A numbered folder for each case, since `hacer` needs the name to be free and the link's
        // case leaves a second file beside it.
        const auto ruta = carpeta / std::to_string(n++) / "quimpo.conf";
        fs::create_directories(ruta.parent_path());
        c.hacer(ruta);
        // Stands in for stderr, so that the warning can be read back; the file vanishes when it is
        // closed.
        std::FILE* errores = std::tmpfile();
        ASSERT_TRUE(errores);
        EXPECT_EQ(plataforma::cargar_ajustes(ruta, errores), c.leidos);
        // Back to the start, which is also what C asks for between writing to a stream and reading
        // from it.
        std::rewind(errores);
        std::string dicho;
        // `ch` is an int so that EOF stays distinct from a byte of value 255.
        for (int ch; (ch = std::fgetc(errores)) != EOF;) dicho += char(ch);
        std::fclose(errores);
        if (*c.dice == 0) {
            EXPECT_EQ(dicho, "");
        } else {
            // The whole text is compared, not a piece of it, so a second warning would fail here
            // too. Only the case of the file too large adds the limit in brackets.
            EXPECT_EQ(
                dicho,
                "quimpo: no se pueden leer los ajustes de " + ruta.string() + ": " + c.dice +
                    (std::string_view(c.dice) == "es demasiado grande" ? " (más de 64 KiB)" : "") +
                    "; se toman los valores por omisión\n");
        }
    }
}

// Writing the settings back: a link by that name is replaced, its target
// left as it was; a pipe by that name is not written (and not waited on).
TEST(Opciones, GuardarLosAjustesNoEscribeAtravesDeNada) {
    const auto carpeta = banco::carpeta_temporal("ajustes-enlaces");
    const Ajustes a{.volumen = 40};
    std::string error;
    const auto ruta = carpeta / "quimpo.conf";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is made and the settings are saved.
    std::ofstream(carpeta / "otro.txt") << "ajeno\n";
    fs::create_symlink("otro.txt", ruta);
    ASSERT_TRUE(plataforma::guardar_ajustes(ruta, a, error)) << error;
    // is_symlink looks at the name itself and does not follow it: a regular file must now stand
    // where the link was.
    EXPECT_FALSE(fs::is_symlink(ruta));
    EXPECT_EQ(lee(ruta), plataforma::escribir_ajustes(a));
    EXPECT_EQ(lee(carpeta / "otro.txt"), "ajeno\n");
    // A dangling link: replaced too, nothing made where it pointed.
    fs::remove(ruta);
    // The target has never existed, so writing through the link would create it, and the check
    // below would find it.
    fs::create_symlink("nada.txt", ruta);
    ASSERT_TRUE(plataforma::guardar_ajustes(ruta, a, error)) << error;
    EXPECT_FALSE(fs::exists(carpeta / "nada.txt"));
    fs::remove(ruta);
    // Opening a pipe to write waits for a reader, and there is none here; the save must refuse it
    // without opening it that way.
    ASSERT_EQ(::mkfifo(ruta.c_str(), 0644), 0);
    EXPECT_FALSE(plataforma::guardar_ajustes(ruta, a, error));
    EXPECT_EQ(error, "no es un archivo normal");
    // Refusing also means leaving it in place: the pipe is not replaced as a link is.
    EXPECT_TRUE(fs::is_fifo(ruta));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(carpeta), fs::directory_iterator()), 2);
}

// ruta_ajustes gets both folders as arguments, so the cases can be tried without touching the
// test's own environment. The first folder wins if it is an absolute path; empty, null or
// relative, it gives way to .config under the second.
TEST(Opciones, DondeVivenLosAjustes) {
    using plataforma::ruta_ajustes;
    EXPECT_EQ(ruta_ajustes("/x/cfg", "/home/u"), fs::path("/x/cfg/quimpo/quimpo.conf"));
    EXPECT_EQ(ruta_ajustes("", "/home/u"), fs::path("/home/u/.config/quimpo/quimpo.conf"));
    EXPECT_EQ(ruta_ajustes(nullptr, "/home/u"), fs::path("/home/u/.config/quimpo/quimpo.conf"));
    // A relative XDG_CONFIG_HOME is not a folder to trust.
    EXPECT_EQ(ruta_ajustes("cfg", "/home/u"), fs::path("/home/u/.config/quimpo/quimpo.conf"));
    // With neither folder there is no path at all, rather than one relative to wherever the
    // program runs.
    EXPECT_EQ(ruta_ajustes(nullptr, nullptr), std::nullopt);
}

// The game's program itself, with no display: anything that tried to open the
// window would end with status 1 and "no display".
struct Salida {
    // Stays -1 for a run that did not end by exiting, such as one stopped by a signal; no expected
    // status is -1.
    int estado = -1;
    std::string salida, errores;
    fs::path carpeta;  // where it ran
};

// `archivos`: the limit on open files it runs under (0: as it is).
Salida corre_juego(const std::vector<const char*>& argumentos, rlim_t archivos = 0) {
    // A new folder for each run holds both outputs and the settings' place, so runs do not see
    // each other's files.
    const auto c = banco::carpeta_temporal("programa");
    // Made absolute here because the child changes its folder before it starts the program. The
    // program is looked for one level above the folder the tests run in.
    const auto programa = fs::absolute(fs::current_path() / ".." / "quimpo");
    const pid_t pid = fork();
    if (pid == 0) {
        // The child writes to files and not to pipes, so the parent can simply wait and read them
        // afterwards, with no risk of a full pipe stopping the program.
        const int a = ::open((c / "salida").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int b = ::open((c / "errores").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Status 127 is one that no example expects, so a failed preparation shows up as a wrong
        // status. _exit skips the exit handlers and the buffered output that the child inherited
        // from the test program.
        if (a < 0 || b < 0 || ::chdir(c.c_str()) != 0) _exit(127);
        ::dup2(a, 1);
        ::dup2(b, 2);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::setenv("XDG_CONFIG_HOME", (c / "config").c_str(), 1);
        // Descriptors 1 and 2 are copies by now, so the two originals are closed and do not count
        // against a small limit: with 5, the program starts with little more than its standard
        // streams.
        if (archivos > 0) {
            ::close(a);
            ::close(b);
            // Both the soft and the hard limit are set, so a program without privileges cannot
            // raise it again.
            const rlimit l{archivos, archivos};
            if (::setrlimit(RLIMIT_NOFILE, &l) != 0) _exit(127);
        }
        // execv wants the program's name first, a null pointer last and pointers to non-const
        // char; the casts only satisfy its signature.
        std::vector<char*> argv{const_cast<char*>("quimpo")};
        for (const char* p : argumentos) argv.push_back(const_cast<char*>(p));
        argv.push_back(nullptr);
        ::execv(programa.c_str(), argv.data());
        // Reached only if execv failed, since on success it does not return.
        _exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // The outputs are read after waitpid, when the program has ended and has written all it will.
    Salida s{WIFEXITED(st) ? WEXITSTATUS(st) : -1, lee(c / "salida"), lee(c / "errores"), c};
    // The program never writes settings it was not asked to change.
    EXPECT_FALSE(fs::exists(c / "config"));
    return s;
}

// The statuses tell the outcomes apart: 0 for help, version and the check, 1 for a game that
// cannot start, 2 for a command line that is refused.
TEST(Opciones, ElProgramaAyudaYRechazaSinAbrirLaVentana) {
    struct Ejemplo {
        std::vector<const char*> argumentos;
        int estado;
        const char* salida;   // how its output starts
        const char* errores;  // how its error output starts
        rlim_t archivos = 0;  // the limit on open files, 0 for none
    };
    // Help still works with 5 open files, so the limit only stops a real run. --solo-comprobar
    // counts only as the first word; after --ventana it is an unknown option like any other.
    const Ejemplo ejemplos[] = {
        {{"--help"}, 0, "Uso: quimpo [OPCIÓN]...\n", ""},
        {{"--version"}, 0, "quimpo (TIROMETRO) " QUIMPO_VERSION "\n", ""},
        {{"--ventana", "--help"}, 0, "Uso: quimpo", ""},
        {{"--rapido"},
         2,
         "",
         "quimpo: opción desconocida: \"--rapido\"\nUso: quimpo [OPCIÓN]...\n"},
        {{"--escala", "9"}, 2, "", "quimpo: valor no válido para --escala: \"9\""},
        // Nothing to open the window on: one line, in Spanish.
        {{}, 1, "", "quimpo: no se puede abrir la ventana: no hay pantalla (DISPLAY no tiene"},
        // Too few open files for a run (ulimit -n 5): one line, before anything.
        {{},
         1,
         "",
         "quimpo: no se puede empezar: solo se pueden tener 5 archivos abiertos a la vez "
         "(ulimit -n) y hacen falta 16\n",
         5},
        {{"--help"}, 0, "Uso: quimpo [OPCIÓN]...\n", "", 5},
        // The launcher's check: what the program would do, and nothing else.
        {{"--solo-comprobar", "--ventana", "--help"}, 0, "ayuda", ""},
        {{"--solo-comprobar", "--version"}, 0, "version", ""},
        {{"--solo-comprobar", "--rapido"},
         2,
         "",
         "quimpo: opción desconocida: \"--rapido\"\nUso: quimpo [OPCIÓN]...\n"},
        {{"--ventana", "--solo-comprobar"}, 2, "", "quimpo: opción desconocida: \"--solo-"},
    };
    for (const auto& e : ejemplos) {
        // The row with no arguments has no first word to show, so it gets a name of its own.
        SCOPED_TRACE(e.argumentos.empty() ? "nothing" : e.argumentos[0]);
        const Salida s = corre_juego(e.argumentos, e.archivos);
        EXPECT_EQ(s.estado, e.estado) << s.errores;
        EXPECT_TRUE(s.salida.starts_with(e.salida)) << s.salida;
        EXPECT_TRUE(s.errores.starts_with(e.errores)) << s.errores;
        // Any text starts with "", so the prefixes above cannot show that a stream was silent.
        // That is checked here: success leaves the error output empty, and failure the normal
        // output.
        if (e.estado == 0) {
            EXPECT_EQ(s.errores, "");
        } else {
            EXPECT_EQ(s.salida, "");
        }
    }
    // Checked for the launcher, a game to start is given back as its word and
    // the options in full, a file by its whole path from where it was named;
    // each word ends in a NUL byte.
    const Salida s = corre_juego({"--solo-comprobar", "--escala", "3", "--grabar", "p/x.qgr"});
    EXPECT_EQ(s.estado, 0) << s.errores;
    std::vector<std::string> palabras;
    // `i` is where a word starts and `f` the NUL that ends it. For "jugar" then "--escala=3", f is
    // 5, i becomes 6, f is 16 and i becomes 17. Text after the last NUL would not become a word.
    for (std::size_t i = 0, f; (f = s.salida.find('\0', i)) != std::string::npos; i = f + 1)
        palabras.push_back(s.salida.substr(i, f - i));
    ASSERT_EQ(palabras.size(), 3u) << s.salida;
    EXPECT_EQ(palabras[0], "jugar");
    EXPECT_EQ(palabras[1], "--escala=3");
    // canonical is applied to the folder alone, because it needs a path that exists, and "p" was
    // never made. It also resolves links in the temporary folder's path, as the program's own
    // current folder does.
    EXPECT_EQ(palabras[2], "--grabar=" + (fs::canonical(s.carpeta) / "p" / "x.qgr").string());
    // The length is given because a plain "\0" would be taken as an empty string, and every text
    // ends with that.
    EXPECT_TRUE(s.salida.ends_with(std::string_view("\0", 1)));
    // The help names every option and the window's keys.
    const std::string ayuda = corre_juego({"--help"}).salida;
    for (const char* o :
         {"--pantalla-completa", "--ventana", "--escala", "--velocidad", "--grabar", "--reproducir",
          "--sin-ventana", "--version", "--raton", "F10", "F9", "quimpo.conf"})
        EXPECT_NE(ayuda.find(o), std::string::npos) << o;
}

}  // namespace

namespace {

// The read-mes and the manual pages name every option and every setting
// that the program knows, in both languages.
TEST(Opciones, LaDocumentacionNombraCadaOpcionYCadaAjuste) {
    // The names are taken from the program's own texts, so a new option or setting is asked of the
    // documents without a change here.
    std::vector<std::string> nombres;
    const std::string ayuda = plataforma::texto_ayuda();
    // An option in the help is found by the two blanks before its dashes, and its name runs to the
    // next blank or line end. In "  --escala N" with i at 0, the blank is at 10, so 8 characters
    // are taken from 2: "--escala".
    for (std::size_t i = ayuda.find("  --"); i != std::string::npos; i = ayuda.find("  --", i + 1))
        nombres.push_back(ayuda.substr(i + 2, ayuda.find_first_of(" \n", i + 2) - i - 2));
    // Default settings are enough, since only the keys matter here, each being what stands before
    // " = " on its line. On the first line rfind gives npos, and the unsigned sums wrap round to
    // start 0 and length i.
    const std::string ajustes = plataforma::escribir_ajustes({});
    for (std::size_t i = 0; (i = ajustes.find(" = ", i)) != std::string::npos; i += 3)
        nombres.push_back(
            ajustes.substr(ajustes.rfind('\n', i) + 1, i - ajustes.rfind('\n', i) - 1));
    // If the layout of the help or of the settings changed, the searches above could find nothing
    // and the loop below would pass without checking; this minimum prevents that.
    ASSERT_GE(nombres.size(), 15u);
    const fs::path fuente = QUIMPO_FUENTE;
    for (const char* doc :
         {"README.md", "LEEME.md", "documentacion/quimpo.6.in", "documentacion/quimpo.es.6.in"}) {
        SCOPED_TRACE(doc);
        std::string texto = lee(fuente / doc);
        // A document that cannot be opened also reads as empty, and stops the test here.
        ASSERT_FALSE(texto.empty());
        // A manual page writes a hyphen as \- and an underscore as is.
        for (std::size_t i; (i = texto.find("\\-")) != std::string::npos;) texto.erase(i, 1);
        for (const auto& n : nombres) EXPECT_NE(texto.find(n), std::string::npos) << n;
    }
}

}  // namespace

namespace {

// The window's size at start, and where the picture lies in it, from the
// settings and the desktop.
TEST(Opciones, LaVentanaSegunLaEscalaYElEscritorio) {
    using plataforma::sdl::rectangulo_imagen;
    using plataforma::sdl::tamano_inicial;
    // One start of the window: the settings and the desktop's free area, and the size and warning
    // they must give.
    struct Tamano {
        const char* que;
        Ajustes ajustes;
        SDL_Rect util;  // the desktop's usable area; 0 x 0 for none known
        int w, h;
        const char* dice = "";  // the warning that it does not fit; "" for none
    };
    // The game's screen is 640 x 480. With no scale asked for, the window opens at twice that if
    // it fits. If not, a free area of 1366 x 740 gives nine tenths of its height, 666, and so a
    // width of 888. A fixed scale that does not fit goes down to the largest that does, or to the
    // largest 4:3 in the whole area: 400 high gives 533 wide. A kept size is cut on each side
    // apart, and a fixed scale wins over it.
    const Tamano tamanos[] = {
        {"a large desktop: twice the screen", {}, {0, 0, 1920, 1050}, 1280, 960},
        {"no desktop known", {}, {0, 0, 0, 0}, 1280, 960},
        {"a laptop: the largest 4:3 in nine tenths", {}, {0, 0, 1366, 740}, 888, 666},
        {"a laptop, whole factors", {.escala = entera}, {0, 0, 1366, 740}, 640, 480},
        {"a big desktop, whole factors", {.escala = entera}, {0, 0, 3840, 2100}, 1280, 960},
        {"a small screen, whole factors: the largest 4:3 in nine tenths",
         {.escala = entera},
         {0, 0, 600, 400},
         480,
         360},
        {"a scale of 3 on a laptop: 1",
         {.escala = veces(3)},
         {0, 0, 1366, 740},
         640,
         480,
         "la escala 3 no cabe en el escritorio (1366 x 740 libres); se toma la escala 1"},
        {"a scale of 3 on a full HD desktop: 2",
         {.escala = veces(3)},
         {0, 0, 1918, 1055},
         1280,
         960,
         "la escala 3 no cabe en el escritorio (1918 x 1055 libres); se toma la escala 2"},
        {"a scale of 2 that just fits", {.escala = veces(2)}, {0, 0, 1280, 960}, 1280, 960},
        {"a scale of 1 on a smaller screen: the largest 4:3",
         {.escala = veces(1)},
         {0, 0, 600, 400},
         533,
         400,
         "la escala 1 no cabe en el escritorio (600 x 400 libres); se toma la mayor imagen 4:3"},
        {"a scale of 5, no desktop known", {.escala = veces(5)}, {0, 0, 0, 0}, 3200, 2400},
        {"the size kept",
         {.ancho_ventana = 1000, .alto_ventana = 700},
         {0, 0, 1366, 740},
         1000,
         700},
        {"the size kept, too large: cut down to the desktop",
         {.ancho_ventana = 3000, .alto_ventana = 700},
         {0, 0, 1366, 740},
         1366,
         700,
         "la ventana de 3000x700 no cabe en el escritorio (1366 x 740 libres); se abre de "
         "1366x700"},
        {"the largest size kept, no desktop known: the largest scale's",
         {.ancho_ventana = 16384, .alto_ventana = 16384},
         {0, 0, 0, 0},
         5120,
         3840,
         "la ventana de 16384x16384 es mayor que la escala 8; se abre de 5120x3840"},
        {"the largest size kept on a desktop: the desktop's",
         {.ancho_ventana = 16384, .alto_ventana = 16384},
         {0, 0, 1600, 1170},
         1600,
         1170,
         "la ventana de 16384x16384 no cabe en el escritorio (1600 x 1170 libres); se abre de "
         "1600x1170"},
        {"a scale of 1 over the size kept",
         {.escala = veces(1), .ancho_ventana = 1000, .alto_ventana = 700},
         {0, 0, 1366, 740},
         640,
         480},
    };
    for (const Tamano& c : tamanos) {
        SCOPED_TRACE(c.que);
        std::string aviso;
        // A null pointer tells tamano_inicial that no desktop is known; the table writes that as a
        // width of 0.
        const SDL_Point t = tamano_inicial(c.ajustes, c.util.w > 0 ? &c.util : nullptr, &aviso);
        EXPECT_EQ(t.x, c.w);
        EXPECT_EQ(t.y, c.h);
        // Only the start of the warning is compared. An empty `dice` matches any warning, so the
        // next line checks that there is one exactly when it is expected.
        EXPECT_EQ(aviso.substr(0, std::string_view(c.dice).size()), c.dice);
        EXPECT_EQ(aviso.empty(), *c.dice == 0) << aviso;
    }
    struct Imagen {
        Escala escala;
        int w, h;
        SDL_Rect r;
    };
    // The picture keeps 4:3 and is centred, with halves rounded down. In 1000 x 500 the height
    // rules: 666 wide, and (1000 - 666) / 2 = 167 on the left. With whole factors 1500 x 1000 has
    // room for 2, so 1280 x 960 at 110, 20. In 500 x 500 not even 1 fits, so it becomes 500 x 375
    // at 62 from the top.
    const Imagen imagenes[] = {
        {ajustada, 1000, 500, {167, 0, 666, 500}},
        {ajustada, 700, 800, {0, 137, 700, 525}},
        {entera, 1500, 1000, {110, 20, 1280, 960}},
        {entera, 1000, 900, {180, 210, 640, 480}},
        {veces(2), 1300, 1100, {10, 70, 1280, 960}},
        // Smaller than the screen: the largest fit after all.
        {entera, 500, 500, {0, 62, 500, 375}},
    };
    for (const Imagen& i : imagenes) {
        const SDL_Rect r = rectangulo_imagen(i.w, i.h, i.escala);
        // SDL_Rect is a C struct without ==, so its members are compared one by one. texto_de
        // needs no namespace, as it is found through the type of its argument.
        EXPECT_TRUE(r.x == i.r.x && r.y == i.r.y && r.w == i.r.w && r.h == i.r.h)
            << texto_de(i.escala) << " in " << i.w << "x" << i.h << ": " << r.w << "x" << r.h << "+"
            << r.x << "+" << r.y;
    }
}

}  // namespace
