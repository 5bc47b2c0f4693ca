// Fuzz target for what the hall of fame server reads of the bytes it is sent,
// in its own process: any bytes at all, read three ways. As a recording, its
// header read either refuses it with one line or names a version; as what a
// replay printed, its lines read back to scores and a table; as two tables of
// champions, the entries one has that the other lacks, turned from CP437 into
// names that a JSON answer, a page and a plain text answer carry whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "salon/pagina.hpp"
#include "salon/verificar.hpp"

namespace {

void falla(const char* que, const std::string& dato = "") {
    std::fprintf(stderr, "salon fuzz: %s%s%s\n", que, dato.empty() ? "" : ": ", dato.c_str());
    std::abort();
}

// Well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool utf8_valido(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80                ? 0
                      : b >= 0xC2 && b < 0xE0 ? 1
                      : b >= 0xE0 && b < 0xF0 ? 2
                      : b >= 0xF0 && b < 0xF5 ? 3
                                              : -1;
        if (n < 0 || s.size() - i <= std::size_t(n)) return false;
        char32_t c = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

// The names one table has that the other lacks, as the server answers them.
void nombres(const std::optional<std::vector<std::uint8_t>>& inicial,
             const std::vector<std::uint8_t>& final) {
    const auto v = salon::nombres_nuevos(inicial, final);
    if (v.size() > final.size() / 22) falla("more new names than the table has entries");
    for (const auto& n : v) {
        if (n.empty()) falla("a blank entry taken for a champion");
        if (!utf8_valido(n)) falla("a name that is not UTF-8", n);
        // One line of the plain text answer, one row of the page: the name
        // shows each byte as the screen's glyph, never as a control.
        for (char c : n)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) falla("a control in a name", n);
        const std::string j = salon::escapar_json(n);
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (j[i] == '\\' && i + 1 < j.size() &&
                (j[i + 1] == '"' || j[i + 1] == '\\' || j[i + 1] == 'u'))
                ++i;
            else if (j[i] == '"' || j[i] == '\\' || j[i] == '<' || j[i] == '>' || j[i] == '&')
                falla("unescaped in JSON", n);
        }
        for (char c : salon::escapar_html(n))
            if (c == '"' || c == '<' || c == '>' || c == '\'') falla("unescaped in HTML", n);
    }
    if (!salon::nombres_nuevos(final, final).empty()) falla("a table has names new to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::span<const std::uint8_t> bytes(datos, largo);

    const salon::Examen x = salon::examinar(bytes);
    if (!x.motivo.empty()) {
        if (x.motivo.find('\n') != std::string::npos) falla("a refusal of more than one line");
        if (!utf8_valido(x.motivo)) falla("a refusal that is not UTF-8", x.motivo);
    } else if (x.version.empty()) {
        falla("a recording taken without its program's version");
    }

    const std::string texto(bytes.begin(), bytes.end());
    const salon::Salida s = salon::leer_salida(texto);
    std::size_t lineas = 1;
    for (char c : texto) lineas += c == '\n';
    if (s.puntos.size() > lineas) falla("more scores than lines");
    if (s.tabla && s.tabla->size() * 3 > texto.size()) falla("a table longer than its line");

    if (s.tabla) nombres(x.tabla, *s.tabla);
    if (x.tabla) nombres(std::nullopt, *x.tabla);
    const std::size_t mitad = largo / 2;
    nombres(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + mitad),
            std::vector<std::uint8_t>(bytes.begin() + mitad, bytes.end()));
    return 0;
}
