/*
 * Turns entries of the table into text for the web: JSON for one entry or for all, and a complete
 * HTML page. Both forms build their links with the same two URL helpers, from the server and web
 * addresses the caller passes in. Each piece of text is escaped for where it lands, and a play
 * link goes through two layers: percent-encoding for the query value, then HTML or JSON escaping
 * for the whole. The functions keep no state and write entries in the order given, so sorting is
 * up to the caller.
 */
#include "salon/pagina.hpp"

#include <cstdio>

namespace salon {

// Both kinds of quote are replaced too, so the result also fits inside an attribute value. It
// reads the input once, so the & of an inserted entity is not escaped again.
std::string escapar_html(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            case '\'':
                r += "&#39;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

std::string escapar_json(std::string_view s) {
    std::string r;
    for (char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass as less than
        // 0x20 and be written as a wrong escape.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", u);
            r += b;
        } else {
            r += c;
        }
    }
    return r;
}

// Works byte by byte, so é in UTF-8 becomes %C3%A9 and / becomes %2F.
std::string escapar_url(std::string_view s) {
    std::string r;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            r += c;
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", u);
            r += b;
        }
    }
    return r;
}

namespace {

std::string url_qgr(const Entrada& e, const std::string& servidor) {
    return servidor + "/grabaciones/" + std::to_string(e.id) + ".qgr";
}

// The recording's URL is encoded whole, so that its own : and / stay within one value. A web
// address that already has a query, such as one ending in ?a=1, gets &reproducir=, otherwise
// ?reproducir=.
std::string url_jugar(const Entrada& e, const std::string& servidor, const std::string& web) {
    return web + (web.find('?') == std::string::npos ? "?" : "&") +
           "reproducir=" + escapar_url(url_qgr(e, servidor));
}

// The 16 colours of the VGA's text and 16-colour modes.
constexpr const char* colores[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The name as the champions screen shows it: a to z in capitals, every other
// character as it was typed.
std::string como_en_pantalla(const std::string& n) {
    // Only ASCII letters change, so the bytes of multibyte characters stay intact: Peña becomes
    // PEñA.
    std::string r = n;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

// Characters (not bytes) of UTF-8 text.
std::size_t largo(const std::string& s) {
    // Counts the bytes that are not of the form 10xxxxxx, the continuation bytes of UTF-8: Peña
    // has five bytes and counts as 4.
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string json_entrada(const Entrada& e, const std::string& servidor, const std::string& web) {
    std::string j =
        "{\"id\":" + std::to_string(e.id) + ",\"sha256\":\"" + e.sha256 + "\",\"puntos\":[";
    // The comma goes before each element but the first, so an empty list gives [].
    for (std::size_t i = 0; i < e.puntos.size(); ++i)
        j += (i ? "," : "") + std::to_string(e.puntos[i]);
    j += "],\"mejor\":" + std::to_string(e.mejor) + ",\"campeones\":[";
    for (std::size_t i = 0; i < e.nombres.size(); ++i)
        j += std::string(i ? "," : "") + "\"" + escapar_json(e.nombres[i]) + "\"";
    j += "],\"fecha_recibida\":\"" + escapar_json(e.fecha) + "\",\"version\":\"" +
         escapar_json(e.version) + "\",\"grabacion\":\"" + escapar_json(url_qgr(e, servidor)) +
         "\",\"jugar\":\"" + escapar_json(url_jugar(e, servidor, web)) + "\"}";
    return j;
}

// One entry per line; an empty table is still a valid array.
std::string json_tabla(const std::vector<Entrada>& t, const std::string& servidor,
                       const std::string& web) {
    std::string j = "[";
    for (std::size_t i = 0; i < t.size(); ++i)
        j += (i ? ",\n" : "\n") + json_entrada(t[i], servidor, web);
    return j + "\n]\n";
}

std::string html_tabla(const std::vector<Entrada>& t, const std::string& servidor,
                       const std::string& web) {
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
        // A phone shows it at its own width; no icon is asked for (none to give).
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<link rel=\"icon\" href=\"data:,\">"
        "<title>LOS CAMPEONES DEL MUNDO</title><style>"
        "body{background:#000;margin:0;padding:1em;font-family:monospace;font-size:16px}"
        ".marco{border:1px solid;display:block}"
        ".titulo{color:#ff5555;font:bold 28px serif;margin:30px 18px 60px}"
        ".fila{color:#00aa00;white-space:pre;margin-left:8ch}"
        ".fila a{color:#aaaaaa;text-decoration:none}.fila a:hover{color:#ffffff}"
        ".nota{color:#555555;white-space:pre-wrap;margin:2em 8ch 1em}"
        // On a narrow screen a row (about 60 characters) still fits on one line.
        "@media (max-width:700px){body{font-size:calc((100vw - 48px)/38);padding:4px}"
        ".fila{margin-left:1ch}.nota{margin:1em 1ch}"
        ".titulo{font-size:calc((100vw - 48px)/14);margin:16px 8px 24px}}"
        "</style></head><body>\n";
    // The game's frame: fifteen rectangles one inside the other, colours 1 to 15.
    for (int i = 1; i <= 15; ++i)
        h += "<div class=\"marco\" style=\"border-color:" + std::string(colores[i]) + "\">";
    // This div is closed together with the note below, and the fifteen frames after it.
    h += "<div style=\"min-height:440px\">\n<div class=\"titulo\">LOS CAMPEONES SON:</div>\n";
    if (t.empty()) h += "<div class=\"fila\">TODAVÍA NO HAY NINGUNA PARTIDA COMPROBADA</div>\n";
    for (const auto& e : t) {
        // Only the first name is shown; the JSON carries them all.
        std::string nombre =
            e.nombres.empty() ? std::string("(sin nombre)") : como_en_pantalla(e.nombres.front());
        const std::size_t n = largo(nombre);
        // Pads to 12 characters so that the columns line up; longer names are not cut. This comes
        // before escaping, because an entity such as &amp; takes up one column on screen.
        if (n < 12) nombre += std::string(12 - n, ' ');
        char puntos[16];
        // At least three digits: 7 is shown as 007, while 1234 stays whole. Any 32-bit int fits in
        // the buffer.
        std::snprintf(puntos, sizeof puntos, "%.3d", e.mejor);
        h += "<div class=\"fila\">" + escapar_html(nombre) + " ----------------------  " + puntos +
             "  <a href=\"" +
             escapar_html(servidor + "/grabaciones/" + std::to_string(e.id) + ".qgr") +
             "\" download>[grabación]</a> <a href=\"" + escapar_html(url_jugar(e, servidor, web)) +
             "\">[verla]</a></div>\n";
    }
    h += "<div class=\"nota\">Cada puntuación está comprobada: el servidor reprodujo su "
         "grabación y el juego llegó a ella.</div>\n</div>";
    // Must run as many times as the loop that opened the frames.
    for (int i = 1; i <= 15; ++i) h += "</div>";
    return h + "\n</body></html>\n";
}

}  // namespace salon
