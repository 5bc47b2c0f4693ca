/*
 * Uploads one file with a single blocking HTTP POST and prints the server's answer. The file is
 * checked and read whole into memory before any connection is made, so a bad path costs no network
 * traffic. Local failures, connection failures and refusals all return 1, with their text on the
 * error stream.
 */
#include "plataforma/sdl/envio.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <httplib.h>

namespace plataforma {

namespace {

// A recording bigger than this is no recording of the game's.
constexpr std::uintmax_t envio_max = 64u << 20;

// What went wrong with the connection, for the player.
const char* causa_http(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection:
            return "no hay conexión con el servidor";
        case httplib::Error::ConnectionTimeout:
            return "el servidor no contesta";
        case httplib::Error::Read:
            return "el servidor cortó la respuesta o tardó demasiado";
        case httplib::Error::Write:
            return "el servidor cortó el envío";
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification:
            return "la conexión segura con el servidor no se pudo establecer";
        default:
            return "la conexión falló";
    }
}

}  // namespace

int enviar_grabacion(const std::string& url, const std::filesystem::path& archivo,
                     std::FILE* salida, std::FILE* errores) {
    std::error_code ec;
    // The overload with `ec` reports a missing file without throwing.
    const auto tamano = std::filesystem::file_size(archivo, ec);
    if (ec || !std::filesystem::is_regular_file(archivo, ec)) {
        std::fprintf(errores, "quimpo: no hay grabación que enviar en %s\n", archivo.c_str());
        return 1;
    }
    // Checked before reading, because the whole file is held in memory.
    if (tamano > envio_max) {
        std::fprintf(errores, "quimpo: %s es demasiado grande para ser una grabación\n",
                     archivo.c_str());
        return 1;
    }
    std::ifstream f(archivo, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f.good() && !f.eof()) {
        std::fprintf(errores, "quimpo: no se puede leer %s\n", archivo.c_str());
        return 1;
    }
    // scheme://host[:port] and the path after it.
    const auto inicio = url.find("://") + 3;
    // The search starts past the scheme, whose own slashes would otherwise match.
    const auto barra = url.find('/', inicio);
    const std::string servidor = url.substr(0, barra);
    // Trailing slashes go, so that a path of /fama/ posts to /fama/grabaciones, without a double
    // slash.
    std::string ruta = barra == std::string::npos ? "" : url.substr(barra);
    while (!ruta.empty() && ruta.back() == '/') ruta.pop_back();
    httplib::Client cliente(servidor);
    cliente.set_connection_timeout(10, 0);
    // The server replays the whole run before it answers.
    cliente.set_read_timeout(300, 0);
    std::fprintf(salida, "Enviando %s a %s; el servidor la comprueba reproduciéndola...\n",
                 archivo.c_str(), servidor.c_str());
    // Flushed so that the player sees the message before the call below blocks.
    std::fflush(salida);
    const auto r = cliente.Post(ruta + "/grabaciones", {{"Accept", "text/plain"}}, datos,
                                "application/octet-stream");
    // False only when no response came; a response with an error status goes on below.
    if (!r) {
        std::fprintf(errores, "quimpo: no se puede enviar a %s: %s\n", url.c_str(),
                     causa_http(r.error()));
        return 1;
    }
    std::string texto = r->body;
    // A prefix test, so that "text/plain; charset=utf-8" passes too. Another type, such as an HTML
    // error page, is replaced by a line with the status.
    if (r->get_header_value("Content-Type").rfind("text/plain", 0) != 0)
        texto = "El servidor respondió " + std::to_string(r->status) + ".\n";
    if (texto.empty() || texto.back() != '\n') texto += '\n';
    std::FILE* donde = r->status == 200 || r->status == 201 ? salida : errores;
    std::fputs(texto.c_str(), donde);
    // The result is read from the stream chosen above, so `salida` and `errores` must be different
    // streams.
    return donde == salida ? 0 : 1;
}

}  // namespace plataforma
