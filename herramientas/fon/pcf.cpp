/*
 * Turns the bytes of a PCF font into a FuentePcf. leer indexes the tables by type, then reads
 * properties, accelerators, metrics, bitmaps and encodings; the order matters, because bitmaps
 * need the ink boxes from the metrics and encodings copy finished glyphs into the map by character
 * code. Reads inside a table pass through Tabla's bounds check, which throws Malo, and leer_pcf
 * turns that into nullopt. leer_archivo works apart from this and only supplies the bytes.
 */
#include "herramientas/fon/pcf.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace fon {

namespace {

constexpr std::uint32_t propiedades = 1u << 0, aceleradores = 1u << 1, metricas = 1u << 2,
                        mapas = 1u << 3, codigos = 1u << 5, aceleradores_bdf = 1u << 8;

// A type of its own lets leer_pcf catch damage alone, while other exceptions, such as a failed
// allocation, pass through.
struct Malo : std::runtime_error {
    Malo() : std::runtime_error("damaged PCF") {}
};

// A table of the file: its bytes and how its integers are stored.
class Tabla {
  public:
    // A table begins by repeating its format from the table of contents, low byte first whatever
    // the order of the rest, so it is read before msb_ is known.
    Tabla(std::span<const std::uint8_t> b, std::uint32_t formato_toc) : b_(b) {
        formato_ = entero(0, 4, false);
        if (formato_ != formato_toc) throw Malo();
        msb_ = formato_ & 4;
    }
    std::uint32_t formato() const { return formato_; }
    std::uint32_t u32(std::size_t en) const { return entero(en, 4, msb_); }
    std::int32_t s32(std::size_t en) const { return std::int32_t(u32(en)); }
    std::int16_t s16(std::size_t en) const { return std::int16_t(entero(en, 2, msb_)); }
    std::uint16_t u16(std::size_t en) const { return std::uint16_t(entero(en, 2, msb_)); }
    std::uint8_t u8(std::size_t en) const { return std::uint8_t(entero(en, 1, false)); }
    std::span<const std::uint8_t> trozo(std::size_t en, std::size_t n) const {
        // Subtracting instead of adding en and n avoids overflow: with 12 bytes, en 10 and n 4
        // fail because 4 > 2.
        if (en > b_.size() || n > b_.size() - en) throw Malo();
        return b_.subspan(en, n);
    }

  private:
    std::uint32_t entero(std::size_t en, int n, bool msb) const {
        auto t = trozo(en, std::size_t(n));
        std::uint32_t v = 0;
        // Byte i of the result, counted from the low end, comes from the far end when msb is set:
        // bytes 01 02 give 258 with it and 513 without.
        for (int i = 0; i < n; ++i) v |= std::uint32_t(t[msb ? n - 1 - i : i]) << (8 * i);
        return v;
    }
    std::span<const std::uint8_t> b_;
    std::uint32_t formato_ = 0;
    bool msb_ = false;
};

// Mirrors the bits of a byte, so 0x06 becomes 0x60.
std::uint8_t invertir_bits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) r |= std::uint8_t(0x80 >> i);
    return r;
}

FuentePcf leer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || bytes[0] != 1 || bytes[1] != 'f' || bytes[2] != 'c' || bytes[3] != 'p')
        throw Malo();
    auto lsb = [&](std::size_t en) {
        if (en + 4 > bytes.size()) throw Malo();
        return std::uint32_t(bytes[en]) | std::uint32_t(bytes[en + 1]) << 8 |
               std::uint32_t(bytes[en + 2]) << 16 | std::uint32_t(bytes[en + 3]) << 24;
    };
    const std::uint32_t n = lsb(4);
    std::map<std::uint32_t, Tabla> tablas;
    // Entries are 16 bytes each after the 8-byte file header. A count too large for the file ends
    // in Malo at the first entry past the end.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = 8 + std::size_t(i) * 16;
        const std::uint32_t tipo = lsb(e), formato = lsb(e + 4), tam = lsb(e + 8), en = lsb(e + 12);
        // Some files give the last table a size that runs past the end: the
        // reads within the table are checked anyway.
        if (en > bytes.size()) throw Malo();
        const std::size_t largo = std::min<std::size_t>(tam, bytes.size() - en);
        // emplace keeps the first table of a type; a repeated one is still checked by the
        // constructor but then dropped.
        tablas.emplace(tipo, Tabla(bytes.subspan(en, largo), formato));
    }
    auto tabla = [&](std::uint32_t tipo) -> const Tabla& {
        auto t = tablas.find(tipo);
        if (t == tablas.end()) throw Malo();
        return t->second;
    };

    FuentePcf f;

    // Properties: names and string values live in a string pool after the list.
    if (tablas.count(propiedades)) {
        const Tabla& t = tabla(propiedades);
        const std::uint32_t np = t.u32(4);
        // The 9-byte entries are padded to a multiple of 4, then comes the pool's size. With 5
        // properties, 45 bytes take 3 of padding, the size is at 56 and the pool starts at 60.
        const std::size_t lista = 8, relleno = (np & 3) ? 4 - (np & 3) : 0;
        const std::size_t cadenas = lista + std::size_t(np) * 9 + relleno + 4;
        const std::uint32_t tam_cadenas = t.u32(cadenas - 4);
        auto pool = t.trozo(cadenas, tam_cadenas);
        // An offset beyond the pool gives an empty string, and a string without a zero byte ends
        // with the pool.
        auto cadena = [&](std::uint32_t en) {
            std::string s;
            for (std::size_t k = en; k < pool.size() && pool[k]; ++k) s += char(pool[k]);
            return s;
        };
        for (std::uint32_t i = 0; i < np; ++i) {
            const std::size_t e = lista + std::size_t(i) * 9;
            const std::string nombre = cadena(t.u32(e));
            const bool es_cadena = t.u8(e + 4) != 0;
            const std::int32_t valor = t.s32(e + 5);
            if (nombre == "FAMILY_NAME" && es_cadena) f.familia = cadena(std::uint32_t(valor));
            if (nombre == "COPYRIGHT" && es_cadena) f.derechos = cadena(std::uint32_t(valor));
            // The property is in tenths of a point and is rounded: 115 gives 12.
            if (nombre == "POINT_SIZE" && !es_cadena) f.puntos = (valor + 5) / 10;
            if (nombre == "PIXEL_SIZE" && !es_cadena) f.pixeles = valor;
            if (nombre == "RESOLUTION_X" && !es_cadena) f.resolucion_x = valor;
            if (nombre == "RESOLUTION_Y" && !es_cadena) f.resolucion_y = valor;
        }
    }

    // Accelerators: the font's ascent and descent.
    {
        const Tabla& t = tabla(tablas.count(aceleradores_bdf) ? aceleradores_bdf : aceleradores);
        f.sube = t.s32(12);
        f.baja = t.s32(16);
    }

    // Metrics of every glyph.
    std::vector<GlifoPcf> glifos;
    {
        const Tabla& t = tabla(metricas);
        // Compressed metrics hold each value in one byte offset by 0x80, so 0x7E means -2, and
        // their glyph count has 16 bits instead of 32.
        const bool comprimidas = (t.formato() & 0xFFFFFF00u) == 0x100;
        const std::size_t n_glifos = comprimidas ? t.u16(4) : t.u32(4);
        for (std::size_t i = 0; i < n_glifos; ++i) {
            GlifoPcf g;
            if (comprimidas) {
                const std::size_t e = 6 + i * 5;
                g.izquierda = t.u8(e) - 0x80;
                g.derecha = t.u8(e + 1) - 0x80;
                g.avance = t.u8(e + 2) - 0x80;
                g.sube = t.u8(e + 3) - 0x80;
                g.baja = t.u8(e + 4) - 0x80;
            } else {
                const std::size_t e = 8 + i * 12;
                g.izquierda = t.s16(e);
                g.derecha = t.s16(e + 2);
                g.avance = t.s16(e + 4);
                g.sube = t.s16(e + 6);
                g.baja = t.s16(e + 8);
            }
            // Keeps both ink dimensions from being negative, since they are converted to unsigned
            // sizes below.
            if (g.derecha < g.izquierda || g.alto_tinta() < 0) throw Malo();
            glifos.push_back(std::move(g));
        }
    }

    // Bitmaps: rows padded to the glyph pad, stored in the table's bit and byte order.
    {
        const Tabla& t = tabla(mapas);
        const std::uint32_t fm = t.formato();
        // The two low format bits pick the row padding, 1, 2, 4 or 8 bytes; bits 4 and 5 pick the
        // unit for byte swapping in the same way.
        const std::size_t relleno = std::size_t(1) << (fm & 3);
        const std::size_t unidad = std::size_t(1) << ((fm >> 4) & 3);
        const bool bit_msb = fm & 8, byte_msb = fm & 4;
        const std::uint32_t n_mapas = t.u32(4);
        // Bitmap i belongs to metric i, so the counts must agree.
        if (n_mapas != glifos.size()) throw Malo();
        const std::size_t desplaz = 8, tam = desplaz + std::size_t(n_mapas) * 4;
        const std::size_t datos = tam + 16;
        // Four data sizes are stored, one for each possible padding; the one for this table's
        // padding applies.
        const std::uint32_t tam_datos = t.u32(tam + 4 * (fm & 3));
        auto mapa = t.trozo(datos, tam_datos);
        for (std::size_t i = 0; i < glifos.size(); ++i) {
            GlifoPcf& g = glifos[i];
            // Rounds up to whole bytes, then to the padding: 9 columns need 2 bytes, which become
            // 4 when the padding is 4.
            const std::size_t bytes_fila =
                ((std::size_t(g.ancho_tinta()) + 7) / 8 + relleno - 1) & ~(relleno - 1);
            const std::size_t n_bytes = bytes_fila * std::size_t(g.alto_tinta());
            const std::uint32_t en = t.u32(desplaz + i * 4);
            if (en > mapa.size() || n_bytes > mapa.size() - en) throw Malo();
            std::vector<std::uint8_t> b(mapa.begin() + en, mapa.begin() + en + n_bytes);
            // GlifoPcf::punto expects the leftmost pixel in the high bit.
            if (!bit_msb)
                for (auto& x : b) x = invertir_bits(x);
            // When bit and byte order differ, the bytes within each unit run against the pixels
            // and are reversed.
            if (bit_msb != byte_msb && unidad > 1)
                for (std::size_t k = 0; k + unidad <= b.size(); k += unidad)
                    std::reverse(b.begin() + k, b.begin() + k + unidad);
            // Keep only the bytes that hold ink columns.
            g.bytes_fila = (g.ancho_tinta() + 7) / 8;
            for (int y = 0; y < g.alto_tinta(); ++y)
                for (int x = 0; x < g.bytes_fila; ++x)
                    g.filas.push_back(b[std::size_t(y) * bytes_fila + std::size_t(x)]);
        }
    }

    // Encodings: character codes to glyph indices.
    {
        const Tabla& t = tabla(codigos);
        const int col0 = t.s16(4), col1 = t.s16(6), fila0 = t.s16(8), fila1 = t.s16(10);
        const int defecto = t.u16(12);
        if (col1 < col0 || fila1 < fila0) throw Malo();
        const int cols = col1 - col0 + 1;
        for (int fila = fila0; fila <= fila1; ++fila)
            for (int col = col0; col <= col1; ++col) {
                // The table runs row by row over the high byte of the code, then the low byte.
                // With rows 0 to 0 and columns 32 to 255, code 65 has k = 33 and its index is at
                // byte 80.
                const std::size_t k = std::size_t((fila - fila0) * cols + (col - col0));
                const std::uint16_t indice = t.u16(14 + 2 * k);
                // 0xFFFF marks a code without a glyph; it is tested before the range check, which
                // could otherwise reject the whole font.
                if (indice == 0xFFFF) continue;
                if (indice >= glifos.size()) throw Malo();
                // The glyph is copied, not moved, because several codes may name the same index.
                f.glifos[fila * 256 + col] = glifos[indice];
            }
        // A default code without a glyph leaves -1, and de_pcf then falls back to the space.
        if (f.glifos.count(defecto)) f.defecto = defecto;
    }
    return f;
}

}  // namespace

std::optional<FuentePcf> leer_pcf(std::span<const std::uint8_t> bytes) {
    try {
        return leer(bytes);
    } catch (const Malo&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> leer_archivo(const std::filesystem::path& ruta) {
    gzFile z = gzopen(ruta.string().c_str(), "rb");  // reads plain files as they are
    if (!z) return std::nullopt;
    std::vector<std::uint8_t> r;
    std::uint8_t trozo[16384];
    int n;
    while ((n = gzread(z, trozo, sizeof trozo)) > 0) r.insert(r.end(), trozo, trozo + n);
    // gzread ends the loop with 0 at the end of the data and a negative number on an error. An
    // empty file therefore gives an empty vector, which leer rejects as too short.
    const bool bien = n == 0;
    gzclose(z);
    if (!bien) return std::nullopt;
    return r;
}

}  // namespace fon
