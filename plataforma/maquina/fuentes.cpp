/*
 * Loads raster fonts from bare FNT resources or from the resources of NE executables, picks one by
 * an option string and draws text with it. Registering takes the matching files from a Disco,
 * decodes each whole or not at all, and appends its fonts to a list whose memory total is kept
 * under a limit. Choosing stores an index into that list, and drawing uses the font it names, so
 * registering comes first, then choosing, then drawing. Releasing empties the list and resets both
 * the total and the choice.
 */
#include "plataforma/maquina/fuentes.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/video.hpp"

namespace plataforma {

namespace {

// Little-endian fields of a byte range; every read is checked by the caller
// with `cabe` first.
struct Bytes {
    std::span<const std::uint8_t> b;

    // Tests `en` first so that the subtraction cannot wrap; adding `en + n` instead could overflow
    // with large values and pass.
    bool cabe(std::uint64_t en, std::uint64_t n) const {
        return en <= b.size() && n <= b.size() - en;
    }
    unsigned u8(std::size_t en) const { return b[en]; }
    unsigned u16(std::size_t en) const { return unsigned(b[en]) | unsigned(b[en + 1]) << 8; }
    std::uint32_t u32(std::size_t en) const {
        return std::uint32_t(u16(en)) | std::uint32_t(u16(en + 2)) << 16;
    }
};

// NE type ids with the high bit set are numbers rather than names; number 8 is the font resource.
constexpr std::uint16_t recurso_fuente = 0x8008;

// The header fields of an FNT resource that the reader uses (offsets from its start).
constexpr std::size_t dfVersion = 0, dfSize = 2, dfType = 66, dfPoints = 68, dfAscent = 74,
                      dfPixWidth = 86, dfPixHeight = 88, dfPitchAndFamily = 90, dfAvgWidth = 91,
                      dfFirstChar = 95, dfLastChar = 96, dfDefaultChar = 97, dfFace = 105,
                      dfBitsOffset = 113;
// The header's length is also where the glyph table starts, which is why the version must be known
// before any glyph is read.
constexpr std::size_t cabecera_v2 = 118, cabecera_v3 = 148;

// Reads one FNT resource. Returns false when it is damaged; a vector font is
// not damaged, only left out.
bool leer_fnt(std::span<const std::uint8_t> recurso, std::vector<Fuente>& salida) {
    Bytes r{recurso};
    // The shorter header already covers each fixed field read below, the last being the four bytes
    // at dfBitsOffset.
    if (!r.cabe(0, cabecera_v2)) return false;
    const unsigned version = r.u16(dfVersion);
    if (version != 0x200 && version != 0x300) return false;
    const bool v3 = version == 0x300;
    const std::size_t cabecera = v3 ? cabecera_v3 : cabecera_v2;
    const std::uint32_t tam = r.u32(dfSize);
    if (tam < cabecera || tam > recurso.size()) return false;
    // From here on the resource ends at its own declared size: bytes after it, such as alignment
    // padding, are neither reachable nor kept.
    const Bytes d{recurso.first(tam)};
    if (d.u16(dfType) & 1) return true;  // a vector font: strokes, not bitmaps

    Fuente f;
    f.alto = int(d.u16(dfPixHeight));
    f.primero = int(d.u8(dfFirstChar));
    f.ultimo = int(d.u8(dfLastChar));
    // The default character is stored relative to the first one: with a first of 32, a stored 96
    // means character 128.
    f.defecto = f.primero + int(d.u8(dfDefaultChar));
    // Has to come before the glyph count: a last character below the first would give zero glyphs
    // or a count that wraps to a huge unsigned number.
    if (f.alto == 0 || f.ultimo < f.primero || f.defecto > f.ultimo) return false;

    // A table entry is a 16-bit width and then the offset of the bits, 16 bits wide in version 2
    // and 32 in version 3.
    const std::size_t n = std::size_t(f.ultimo - f.primero + 1), entrada = v3 ? 6 : 4;
    if (!d.cabe(cabecera, n * entrada)) return false;
    f.glifos.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t e = cabecera + i * entrada;
        Fuente::Glifo& g = f.glifos[i];
        g.ancho = std::uint16_t(d.u16(e));
        g.bits = v3 ? d.u32(e + 2) : d.u16(e + 2);
        // Rows are padded to whole bytes: a glyph 10 wide and 16 high takes (10 + 7) / 8 = 2 bytes
        // a row, 32 in all.
        const std::uint64_t bytes = (std::uint64_t(g.ancho) + 7) / 8 * std::uint64_t(f.alto);
        if (!d.cabe(g.bits, bytes)) return false;
        if (bytes > 0 && g.bits < cabecera) return false;  // bits inside the header
    }
    if (d.u32(dfBitsOffset) > tam) return false;

    // The face name is an offset into the resource, and its closing zero must lie inside the
    // resource too.
    const std::uint32_t cara = d.u32(dfFace);
    if (cara >= tam) return false;
    const auto nombre = d.b.subspan(cara);
    const auto fin = std::find(nombre.begin(), nombre.end(), std::uint8_t(0));
    if (fin == nombre.end()) return false;
    f.cara.assign(nombre.begin(), fin);

    f.fija = (d.u8(dfPitchAndFamily) & 1) == 0;  // the low bit marks a variable pitch
    const int fija = int(d.u16(dfPixWidth)), media = int(d.u16(dfAvgWidth));
    // A fixed font that declares no pixel width falls back to the average width, as variable ones
    // do.
    f.ancho = f.fija && fija ? fija : media;
    f.sube = int(d.u16(dfAscent));
    f.puntos = int(d.u16(dfPoints));
    // The whole resource is copied, since the glyphs' `bits` are offsets from its start; the font
    // then no longer needs the file's buffer.
    f.datos.assign(d.b.begin(), d.b.end());
    // Added only after all checks have passed, so a damaged font never gets into `salida`.
    salida.push_back(std::move(f));
    return true;
}

// Reads the FONT resources of an NE executable.
bool leer_ne(std::span<const std::uint8_t> archivo, std::vector<Fuente>& salida) {
    const Bytes b{archivo};
    if (!b.cabe(0, 0x40)) return false;
    // The old MZ header holds at 0x3C the file offset of the NE header.
    const std::uint64_t ne = b.u32(0x3C);
    if (!b.cabe(ne, 0x40) || b.u8(ne) != 'N' || b.u8(ne + 1) != 'E') return false;
    // Both table offsets count from the NE header, not from the start of the file.
    const std::uint64_t recursos = ne + b.u16(ne + 0x24), residentes = ne + b.u16(ne + 0x26);
    if (recursos == residentes) return true;  // no resource table: no fonts
    if (!b.cabe(recursos, 2)) return false;
    // Resource places and lengths are stored in units of 1 << corrimiento: with a shift of 4, a
    // stored 0x123 is byte 0x1230.
    const unsigned corrimiento = b.u16(recursos);
    if (corrimiento > 24) return false;

    // The font resources' places first: real files never let two of them
    // share a byte, and a file that does (one font named again and again)
    // would only multiply what is kept of it.
    struct Tramo {
        std::uint64_t en, largo;
    };
    std::vector<Tramo> tramos;
    std::uint64_t p = recursos + 2;
    // Walks the type blocks, each an 8-byte head and `cuenta` entries of 12 bytes, until a type of
    // 0. Entries of other types are skipped, but `p` still moves past them to reach the next
    // block.
    for (;;) {
        if (!b.cabe(p, 2)) return false;
        const unsigned tipo = b.u16(p);
        if (tipo == 0) break;
        if (!b.cabe(p, 8)) return false;
        const std::uint64_t cuenta = b.u16(p + 2);
        p += 8;
        if (!b.cabe(p, cuenta * 12)) return false;
        for (std::uint64_t i = 0; i < cuenta; ++i, p += 12) {
            if (tipo != recurso_fuente) continue;
            const std::uint64_t en = std::uint64_t(b.u16(p)) << corrimiento;
            const std::uint64_t largo = std::uint64_t(b.u16(p + 2)) << corrimiento;
            if (largo == 0 || !b.cabe(en, largo)) return false;
            tramos.push_back({en, largo});
        }
    }
    // Sorts a copy: the fonts must still be read in the table's order, which decides their numbers
    // for the `n` option of elegir.
    std::vector<Tramo> orden = tramos;
    std::sort(orden.begin(), orden.end(),
              [](const Tramo& x, const Tramo& y) { return x.en < y.en; });
    // Once sorted by start, comparing neighbours is enough to find any overlap. Ranges that merely
    // touch are accepted.
    for (std::size_t i = 1; i < orden.size(); ++i)
        if (orden[i].en < orden[i - 1].en + orden[i - 1].largo) return false;
    // One damaged font refuses the whole file; fonts already added to `salida` are dropped by
    // leer_fuentes.
    for (const Tramo& t : tramos)
        if (!leer_fnt(archivo.subspan(t.en, t.largo), salida)) return false;
    return true;
}

char minuscula(char c) {
    // The cast matters: std::tolower is undefined for negative values, which letters above 127
    // have where char is signed.
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool igual_sin_caso(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return minuscula(x) == minuscula(y);
           });
}

// What one font keeps in memory.
std::size_t guardado_de(const Fuente& f) {
    return sizeof f + f.cara.size() + f.glifos.size() * sizeof(Fuente::Glifo) + f.datos.size();
}

}  // namespace

// Adds up the same glyph widths that trazar advances by, so text can be measured without drawing
// it.
long Fuente::ancho_texto(std::string_view texto) const {
    long ancho_total = 0;
    for (char c : texto) ancho_total += glifo(std::uint8_t(c)).ancho;
    return ancho_total;
}

// Calls `poner` for set pixels only, leaving the background alone, and does no clipping:
// coordinates may be negative or beyond the screen. Returns the advance in pixels.
long Fuente::trazar(long x, long y, std::string_view texto,
                    const std::function<void(long, long)>& poner) const {
    long cx = x;
    for (char c : texto) {
        const Glifo& g = glifo(std::uint8_t(c));
        for (int gx = 0; gx < g.ancho; ++gx)
            for (int gy = 0; gy < alto; ++gy)
                if (punto(g, gx, gy)) poner(cx + gx, y + gy);
        cx += g.ancho;
    }
    return cx - x;
}

std::optional<std::vector<Fuente>> leer_fuentes(std::span<const std::uint8_t> bytes,
                                                std::size_t limite) {
    if (bytes.size() > tam_maximo_archivo) return std::nullopt;
    std::vector<Fuente> r;
    // The two formats cannot be confused: "MZ" read as an FNT version would be 0x5A4D, which
    // leer_fnt refuses.
    const bool ejecutable = bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
    if (!(ejecutable ? leer_ne(bytes, r) : leer_fnt(bytes, r))) return std::nullopt;
    // All or nothing: when the fonts together pass `limite`, none is returned. An executable
    // without raster fonts gives an empty list, not nullopt.
    std::size_t total = 0;
    for (const Fuente& f : r) total += guardado_de(f);
    if (total > limite) return std::nullopt;
    return r;
}

Fuentes::Fuentes() = default;
Fuentes::~Fuentes() = default;

int Fuentes::registrar(const std::filesystem::path& carpeta, std::string_view patron) {
    // The disk is needed only during this call, because the fonts keep their own copies of the
    // data.
    Disco disco(carpeta);
    return registrar(disco, patron);
}

// Returns how many fonts were added, or -1 when no file could be decoded. 0 means that files were
// read but held no raster font. Unreadable files are skipped.
int Fuentes::registrar(Disco& disco, std::string_view patron) {
    int leidos = 0, nuevas = 0;
    for (const auto& nombre : disco.listar(patron)) {
        const auto bytes = disco.leer(nombre, tam_maximo_archivo);
        if (!bytes) continue;
        // What is left of the registry's budget; the min keeps the unsigned subtraction from
        // wrapping. A file too big for it is skipped, and a smaller one later may still fit.
        auto fuentes =
            leer_fuentes(*bytes, tam_maximo_registro - std::min(guardado_, tam_maximo_registro));
        if (!fuentes) continue;
        ++leidos;
        for (auto& f : *fuentes) {
            // Must be counted before the move below, which leaves `f` without its data.
            guardado_ += guardado_de(f);
            fuentes_.push_back(std::make_unique<Fuente>(std::move(f)));
            ++nuevas;
        }
    }
    return leidos > 0 ? nuevas : -1;
}

// Options are letters in any order, the last of a kind winning: "t'Roman' h20 w10 b" asks for that
// face nearest to 20 by 10. A malformed string or no match returns -1 and keeps the earlier
// choice.
int Fuentes::elegir(std::string_view opciones) {
    std::optional<std::string> cara;
    std::optional<long> alto, ancho, numero;
    std::optional<bool> fija, vectorial;
    bool mejor = false;

    for (std::size_t i = 0; i < opciones.size();) {
        const char letra = minuscula(opciones[i++]);
        if (letra == ' ' || letra == '\t') continue;
        switch (letra) {
            case 't': {
                if (i >= opciones.size() || opciones[i] != '\'') return -1;
                const std::size_t cierre = opciones.find('\'', i + 1);
                if (cierre == std::string_view::npos) return -1;
                cara = std::string(opciones.substr(i + 1, cierre - i - 1));
                i = cierre + 1;
                break;
            }
            case 'h':
            case 'w':
            case 'n': {
                long v = 0;
                const std::size_t desde = i;
                // Capping at each digit keeps `v * 10` far from overflow however many digits are
                // given.
                for (; i < opciones.size() && std::isdigit(static_cast<unsigned char>(opciones[i]));
                     ++i)
                    v = std::min(v * 10 + (opciones[i] - '0'), 1'000'000L);
                if (i == desde) return -1;
                (letra == 'h' ? alto : letra == 'w' ? ancho : numero) = v;
                break;
            }
            case 'f':
                fija = true;
                break;
            case 'p':
                fija = false;
                break;
            case 'r':
                vectorial = false;
                break;
            case 'v':
                vectorial = true;
                break;
            case 'b':
                mejor = true;
                break;
            default:
                return -1;
        }
    }

    int elegida = -1;
    long mejor_alto = 0, mejor_ancho = 0;
    for (std::size_t k = 0; k < fuentes_.size(); ++k) {
        const Fuente& f = *fuentes_[k];
        // `n` counts from 0 over all registered fonts, in the order they were added.
        if (numero && long(k) != *numero) continue;
        if (cara && !igual_sin_caso(f.cara, *cara)) continue;
        if (fija && f.fija != *fija) continue;
        if (vectorial && *vectorial) continue;  // only raster fonts are read
        // Without `b`, sizes must match exactly and the first match ends the search.
        if (!mejor) {
            if ((alto && f.alto != *alto) || (ancho && f.ancho != *ancho)) continue;
            elegida = int(k);
            break;
        }
        // Best fit: the nearest height, then the nearest width; the first on a tie.
        const long da = alto ? std::labs(f.alto - *alto) : 0;
        const long dw = ancho ? std::labs(f.ancho - *ancho) : 0;
        // Height decides before width: for h20 w10, a font 21 high and 30 wide (distance 1) beats
        // one 18 high and 10 wide (distance 2).
        if (elegida < 0 || da < mejor_alto || (da == mejor_alto && dw < mejor_ancho)) {
            elegida = int(k);
            mejor_alto = da;
            mejor_ancho = dw;
        }
    }
    if (elegida >= 0) elegida_ = elegida;
    return elegida;
}

int Fuentes::dibujar(Video& v, int x, int y, std::uint8_t color, std::string_view texto) const {
    const Fuente* f = elegida();
    if (!f) return 0;
    // Clipping is done here, pixel by pixel, so text may start or end off the screen; the result
    // is still the full advance.
    const long ancho = f->trazar(x, y, texto, [&](long px, long py) {
        if (px >= 0 && px < Video::ancho && py >= 0 && py < v.alto())
            v.poner_pixel(int(px), int(py), color);
    });
    return int(std::min<long>(ancho, INT_MAX));
}

void Fuentes::liberar() {
    fuentes_.clear();
    guardado_ = 0;
    // The index must go with the list, or it would name a font that no longer exists.
    elegida_ = -1;
}

std::size_t Fuentes::cuantas() const {
    return fuentes_.size();
}

}  // namespace plataforma
