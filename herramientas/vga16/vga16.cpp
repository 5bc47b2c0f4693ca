// Builds the VGA character generator of the emulated PC: for each of the 256
// CP437 bytes, the 8 x 16 glyph that a console font (PSF1 or PSF2, gzipped,
// with its Unicode table) has for that byte's character. Writes a C++ source
// with the table, so that the program needs no font file when it runs.
//
// Usage: vga16 OUT.cpp FONT.psf.gz [SPARE.psf.gz ...]
// The first font is looked in first; the spare fonts (same drawing, other
// character sets) fill the characters it lacks. A few pictures that no font
// has are drawn with a look-alike; whatever is still missing gets the
// replacement-character glyph and a warning.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/maquina/cp437.hpp"

namespace {

using Glifo = std::array<std::uint8_t, 16>;

struct Fuente {
    std::string nombre;
    std::vector<Glifo> glifos;
    std::map<char32_t, std::size_t> indice;  // glyph of each character, from the Unicode table
};

std::optional<std::vector<std::uint8_t>> descomprimir(const std::string& ruta) {
    gzFile f = gzopen(ruta.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> datos;
    std::array<std::uint8_t, 8192> trozo;
    for (;;) {
        const int n = gzread(f, trozo.data(), unsigned(trozo.size()));
        if (n < 0) {
            gzclose(f);
            return std::nullopt;
        }
        if (n == 0) break;
        datos.insert(datos.end(), trozo.begin(), trozo.begin() + n);
    }
    gzclose(f);
    return datos;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t p) {
    return std::uint32_t(d[p]) | std::uint32_t(d[p + 1]) << 8 | std::uint32_t(d[p + 2]) << 16 |
           std::uint32_t(d[p + 3]) << 24;
}

bool error(const std::string& ruta, const char* que) {
    std::fprintf(stderr, "vga16: %s: %s\n", ruta.c_str(), que);
    return false;
}

void leer_glifos(const std::vector<std::uint8_t>& d, std::size_t p, std::size_t cuantos,
                 Fuente& f) {
    for (std::size_t g = 0; g < cuantos; ++g, p += 16) {
        Glifo x{};
        for (int r = 0; r < 16; ++r) x[r] = d[p + r];
        f.glifos.push_back(x);
    }
}

// PSF1: 2-byte magic 36 04, mode, bytes per glyph (the height; width 8).
// The Unicode table follows the glyphs: 16-bit characters per glyph, FFFE
// before sequences, FFFF at the end of each glyph's list.
bool leer_psf1(const std::string& ruta, const std::vector<std::uint8_t>& d, Fuente& f) {
    const std::uint8_t modo = d[2], alto = d[3];
    if (alto != 16) return error(ruta, "glyphs are not 16 rows high");
    if (!(modo & 0x02)) return error(ruta, "the font has no Unicode table");
    const std::size_t cuantos = (modo & 0x01) ? 512 : 256;
    std::size_t p = 4 + cuantos * 16;
    if (d.size() < p) return error(ruta, "truncated");
    leer_glifos(d, 4, cuantos, f);
    for (std::size_t g = 0; g < cuantos; ++g) {
        bool secuencia = false;
        for (;;) {
            if (p + 2 > d.size()) return error(ruta, "truncated Unicode table");
            const char32_t u = char32_t(d[p] | d[p + 1] << 8);
            p += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE)
                secuencia = true;
            else if (!secuencia)
                f.indice.emplace(u, g);
        }
    }
    return true;
}

// PSF2: magic 72 B5 4A 86, then version, header size, flags, glyph count,
// bytes per glyph, height, width (32 bits each). The Unicode table is UTF-8:
// FE before sequences, FF at the end of each glyph's list.
bool leer_psf2(const std::string& ruta, const std::vector<std::uint8_t>& d, Fuente& f) {
    if (d.size() < 32) return error(ruta, "truncated");
    const std::uint32_t cabecera = le32(d, 8), banderas = le32(d, 12), cuantos = le32(d, 16),
                        tam = le32(d, 20), alto = le32(d, 24), ancho = le32(d, 28);
    if (alto != 16 || ancho != 8 || tam != 16) return error(ruta, "glyphs are not 8 x 16");
    if (!(banderas & 1)) return error(ruta, "the font has no Unicode table");
    std::size_t p = std::size_t(cabecera) + std::size_t(cuantos) * tam;
    if (d.size() < p) return error(ruta, "truncated");
    leer_glifos(d, cabecera, cuantos, f);
    for (std::uint32_t g = 0; g < cuantos; ++g) {
        bool secuencia = false;
        for (;;) {
            if (p >= d.size()) return error(ruta, "truncated Unicode table");
            const std::uint8_t b = d[p];
            if (b == 0xFF) {
                ++p;
                break;
            }
            if (b == 0xFE) {
                secuencia = true;
                ++p;
                continue;
            }
            int resto = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
            char32_t u = resto == 0   ? b
                         : resto == 1 ? (b & 0x1F)
                         : resto == 2 ? (b & 0x0F)
                                      : (b & 0x07);
            ++p;
            for (; resto > 0; --resto, ++p) {
                if (p >= d.size()) return error(ruta, "truncated Unicode table");
                u = (u << 6) | (d[p] & 0x3F);
            }
            if (!secuencia) f.indice.emplace(u, g);
        }
    }
    return true;
}

std::optional<Fuente> leer_fuente(const std::string& ruta) {
    auto d = descomprimir(ruta);
    if (!d) {
        error(ruta, "cannot read the file");
        return std::nullopt;
    }
    Fuente f{ruta, {}, {}};
    bool bien = false;
    if (d->size() >= 4 && (*d)[0] == 0x36 && (*d)[1] == 0x04)
        bien = leer_psf1(ruta, *d, f);
    else if (d->size() >= 4 && (*d)[0] == 0x72 && (*d)[1] == 0xB5 && (*d)[2] == 0x4A &&
             (*d)[3] == 0x86)
        bien = leer_psf2(ruta, *d, f);
    else
        error(ruta, "not a PSF font");
    if (!bien) return std::nullopt;
    return f;
}

// Characters of the PC's pictures that the fonts draw under another name.
std::optional<char32_t> parecido(char32_t c) {
    switch (c) {
        case U'\0':
            return U' ';  // the null byte shows blank
        case U'\u25BA':
            return U'\u25B6';  // black right-pointing pointer
        case U'\u25C4':
            return U'\u25C0';  // black left-pointing pointer
        default:
            return std::nullopt;
    }
}

std::string hex(unsigned v, int cifras) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", cifras, v);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vga16 OUT.cpp FONT.psf.gz [SPARE.psf.gz ...]\n");
        return 2;
    }
    std::vector<Fuente> fuentes;
    for (int i = 2; i < argc; ++i) {
        auto f = leer_fuente(argv[i]);
        if (!f) return 1;
        fuentes.push_back(std::move(*f));
    }
    // A font's Unicode table may lend one glyph to several characters (a double
    // box line drawn as the single one, a triangle as an arrow). A glyph that
    // stands for two different CP437 characters is such a stand-in: a font that
    // draws the character on its own is preferred.
    auto prestado = [](const Fuente& f, std::size_t g, int byte) {
        for (int otro = 0; otro < 256; ++otro) {
            if (otro == byte) continue;
            auto it = f.indice.find(plataforma::cp437::a_unicode(std::uint8_t(otro)));
            if (it != f.indice.end() && it->second == g) return true;
        }
        return false;
    };
    struct Eleccion {
        Glifo glifo;
        std::size_t fuente;
        char32_t caracter;
    };
    auto elegir = [&](int byte, char32_t c) -> std::optional<Eleccion> {
        std::optional<Eleccion> primera;
        for (std::size_t i = 0; i < fuentes.size(); ++i) {
            auto it = fuentes[i].indice.find(c);
            if (it == fuentes[i].indice.end()) continue;
            Eleccion e{fuentes[i].glifos[it->second], i, c};
            if (!prestado(fuentes[i], it->second, byte)) return e;
            if (!primera) primera = e;
        }
        return primera;
    };

    std::array<Glifo, 256> tabla{};
    std::string notas;  // glyphs that are not the first font's own for their character
    for (int b = 0; b < 256; ++b) {
        const char32_t c = plataforma::cp437::a_unicode(std::uint8_t(b));
        const std::string byte = "0x" + hex(unsigned(b), 2) + " U+" + hex(unsigned(c), 4);
        auto e = elegir(b, c);
        if (!e)
            if (auto p = parecido(c)) e = elegir(b, *p);
        if (!e) {
            e = elegir(b, U'\uFFFD');
            if (!e) e = Eleccion{Glifo{}, 0, 0};
            notas += "//   " + byte + " has no glyph: the replacement character\n";
            std::fprintf(stderr, "vga16: warning: no glyph for byte %s\n", byte.c_str());
        } else {
            auto propio = fuentes[0].indice.find(c);
            const bool igual =
                propio != fuentes[0].indice.end() && fuentes[0].glifos[propio->second] == e->glifo;
            if (!igual) {
                notas += "//   " + byte;
                if (e->caracter != c) notas += " drawn as U+" + hex(unsigned(e->caracter), 4);
                notas += " from " + fuentes[e->fuente].nombre + "\n";
            }
        }
        tabla[b] = e->glifo;
    }

    std::ofstream o(argv[1], std::ios::binary);
    o << "// Generated by herramientas/vga16 from " << fuentes[0].nombre << ". Do not edit.\n";
    if (!notas.empty()) o << "// Glyphs not taken from that font's own characters:\n" << notas;
    o << "#include \"plataforma/maquina/fuente_vga.hpp\"\n\n"
         "namespace plataforma {\n\n"
         "namespace {\n"
         "constexpr Glifo tabla_vga[256] = {\n";
    for (int b = 0; b < 256; ++b) {
        o << "    {";
        for (int r = 0; r < 16; ++r) o << (r ? ", " : "") << "0x" << hex(tabla[b][r], 2);
        o << "},  // 0x" << hex(unsigned(b), 2) << "\n";
    }
    o << "};\n"
         "}  // namespace\n\n"
         "const Glifo& glifo_vga(std::uint8_t caracter) { return tabla_vga[caracter]; }\n\n"
         "}  // namespace plataforma\n";
    o.close();
    if (!o) {
        std::fprintf(stderr, "vga16: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
