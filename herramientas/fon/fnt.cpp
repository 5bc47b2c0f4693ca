#include "herramientas/fon/fnt.hpp"

#include <algorithm>
#include <stdexcept>

namespace fon {

namespace {

class Salida {
  public:
    std::vector<std::uint8_t> b;
    std::size_t tam() const { return b.size(); }
    void u8(unsigned v) { b.push_back(std::uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8 & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void texto(std::string_view s, std::size_t n) {  // zero-padded to n bytes
        for (std::size_t i = 0; i < n; ++i) u8(i < s.size() ? std::uint8_t(s[i]) : 0);
    }
    void cadena(std::string_view s) { texto(s, s.size() + 1); }  // zero-terminated
    void poner16(std::size_t en, unsigned v) {
        b[en] = std::uint8_t(v & 0xFF);
        b[en + 1] = std::uint8_t(v >> 8 & 0xFF);
    }
    void poner32(std::size_t en, std::uint32_t v) {
        poner16(en, v & 0xFFFF);
        poner16(en + 2, v >> 16);
    }
    void alinear(std::size_t paso) {
        while (b.size() % paso) u8(0);
    }
};

}  // namespace

std::vector<std::uint8_t> escribir_fnt(const FuenteFnt& f) {
    if (f.version != 0x200 && f.version != 0x300) throw std::invalid_argument("FNT version");
    const int n = f.ultimo - f.primero + 1;
    if (n <= 0 || std::size_t(n) != f.celdas.size() || f.primero < 0 || f.ultimo > 255)
        throw std::invalid_argument("FNT character range");
    const bool v3 = f.version == 0x300;
    const std::size_t cabecera = v3 ? 148 : 118, entrada = v3 ? 6 : 4;

    // The average width: of the small letters when the font has them, else of all.
    int maximo = 0, suma = 0, letras = 0, todas = 0;
    for (int c = 0; c < n; ++c) {
        const int ancho = f.celdas[std::size_t(c)].ancho;
        maximo = std::max(maximo, ancho);
        todas += ancho;
        if (f.primero + c >= 'a' && f.primero + c <= 'z') suma += ancho, ++letras;
    }
    const int medio = letras ? (suma + letras / 2) / letras : (todas + n / 2) / n;

    Salida s;
    s.u16(unsigned(f.version));
    s.u32(0);  // dfSize, set at the end
    s.texto(f.derechos.substr(0, 59), 60);
    s.u16(0);  // dfType: raster
    s.u16(unsigned(f.puntos));
    s.u16(unsigned(f.resolucion_y));
    s.u16(unsigned(f.resolucion_x));
    s.u16(unsigned(f.sube));
    s.u16(unsigned(f.interlineado));
    s.u16(0);                   // dfExternalLeading
    s.u8(0), s.u8(0), s.u8(0);  // italic, underline, strike-out
    s.u16(unsigned(f.peso));
    s.u8(0);  // ANSI character set
    s.u16(f.fija ? unsigned(maximo) : 0);
    s.u16(unsigned(f.alto));
    s.u8(unsigned(f.familia | (f.fija ? 0 : 1)));  // low bit: variable pitch
    s.u16(unsigned(f.fija ? maximo : medio));
    s.u16(unsigned(maximo));
    s.u8(unsigned(f.primero)), s.u8(unsigned(f.ultimo));
    s.u8(unsigned(f.defecto));
    s.u8(unsigned(std::clamp(' ' - f.primero, 0, n - 1)));  // dfBreakChar
    s.u16(unsigned((maximo + 15) / 16 * 2));                // dfWidthBytes
    s.u32(0);                                               // dfDevice: none
    const std::size_t en_cara = s.tam();
    s.u32(0);  // dfFace
    s.u32(0);  // dfBitsPointer
    const std::size_t en_bits = s.tam();
    s.u32(0);  // dfBitsOffset
    s.u8(0);   // dfReserved
    if (v3) {
        s.u32(f.fija ? 1 : 2);         // dfFlags: DFF_FIXED or DFF_PROPORTIONAL
        s.u16(0), s.u16(0), s.u16(0);  // A, B, C spaces
        s.u32(0);                      // dfColorPointer
        s.texto("", 16);
    }
    if (s.tam() != cabecera) throw std::logic_error("FNT header size");

    const std::size_t tabla = s.tam();
    for (int c = 0; c <= n; ++c) {  // the last entry ends the table
        s.u16(0);
        if (v3)
            s.u32(0);
        else
            s.u16(0);
    }
    const std::size_t bits = s.tam();
    s.poner32(en_bits, std::uint32_t(bits));

    // Each glyph is stored a column of 8 pixels at a time, top to bottom, the
    // leftmost pixel in the high bit. Characters whose cell is the default
    // character's share its bits.
    std::vector<std::size_t> donde(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        const Celda& g = f.celdas[std::size_t(c)];
        if (g.pixeles.size() != std::size_t(g.ancho) * std::size_t(f.alto))
            throw std::invalid_argument("FNT cell size");
        const Celda& d = f.celdas[std::size_t(f.defecto)];
        if (c > f.defecto && g.ancho == d.ancho && g.pixeles == d.pixeles) {
            donde[std::size_t(c)] = donde[std::size_t(f.defecto)];
            continue;
        }
        donde[std::size_t(c)] = s.tam();
        for (int col = 0; col < (g.ancho + 7) / 8; ++col)
            for (int y = 0; y < f.alto; ++y) {
                unsigned byte = 0;
                for (int k = 0; k < 8; ++k) {
                    const int x = col * 8 + k;
                    if (x < g.ancho && g.pixeles[std::size_t(y * g.ancho + x)]) byte |= 0x80u >> k;
                }
                s.u8(byte);
            }
    }
    const std::size_t fin_bits = s.tam();
    for (int c = 0; c <= n; ++c) {
        const std::size_t e = tabla + std::size_t(c) * entrada;
        s.poner16(e, c < n ? unsigned(f.celdas[std::size_t(c)].ancho) : 0);
        const std::size_t d = c < n ? donde[std::size_t(c)] : fin_bits;
        if (v3)
            s.poner32(e + 2, std::uint32_t(d));
        else if (d > 0xFFFF)
            throw std::length_error("too big for an FNT 2.0 font; use 3.0");
        else
            s.poner16(e + 2, unsigned(d));
    }
    s.poner32(en_cara, std::uint32_t(s.tam()));
    s.cadena(f.cara);
    s.poner32(2, std::uint32_t(s.tam()));
    return s.b;
}

std::vector<std::uint8_t> escribir_fon(const std::vector<std::vector<std::uint8_t>>& fnts,
                                       std::string_view modulo, std::string_view descripcion) {
    constexpr unsigned corrimiento = 4;  // resources start on 16-byte boundaries
    constexpr std::size_t ne = 0x40;
    Salida s;

    // The MZ header: no program of its own, only the pointer to the NE header.
    s.u16('M' | 'Z' << 8);
    s.u16(0x40), s.u16(1), s.u16(0), s.u16(4);  // last page bytes, pages, relocs, header paragraphs
    s.u16(0), s.u16(0xFFFF), s.u16(0), s.u16(0xB8), s.u16(0), s.u16(0), s.u16(0), s.u16(0x40);
    s.alinear(0x3C);
    s.u32(ne);

    // Where the NE tables go, relative to the NE header.
    const std::size_t segmentos = 0x40;
    const std::size_t recursos = segmentos;
    const std::string nombre_dir = "FONTDIR";
    const std::size_t tam_recursos =
        2 + (8 + 12) + (8 + 12 * fnts.size()) + 2 + (1 + nombre_dir.size()) + 1;
    const std::size_t residentes = recursos + tam_recursos;
    const std::size_t tam_residentes = 1 + modulo.size() + 2 + 1;
    const std::size_t modulos = residentes + tam_residentes, importados = modulos;
    const std::size_t entradas = importados + 1;
    const std::size_t no_residentes = entradas + 2;
    const std::size_t tam_no_residentes = 1 + descripcion.size() + 2 + 1;

    s.u16('N' | 'E' << 8);
    s.u8(5), s.u8(10);  // linker version
    s.u16(unsigned(entradas)), s.u16(2);
    s.u32(0);                      // CRC
    s.u16(0x8000);                 // a library module
    s.u16(0), s.u16(0), s.u16(0);  // automatic data segment, heap, stack
    s.u32(0), s.u32(0);            // CS:IP, SS:SP
    s.u16(0), s.u16(0);            // segments, module references
    s.u16(unsigned(tam_no_residentes));
    s.u16(unsigned(segmentos)), s.u16(unsigned(recursos)), s.u16(unsigned(residentes));
    s.u16(unsigned(modulos)), s.u16(unsigned(importados));
    s.u32(std::uint32_t(ne + no_residentes));
    s.u16(0);  // movable entries
    s.u16(corrimiento);
    s.u16(unsigned(fnts.size() + 1));  // resource segments
    s.u8(2), s.u8(0);                  // Windows
    s.u16(0), s.u16(0), s.u16(0);
    s.u16(0x030A);  // expected Windows version 3.10
    if (s.tam() != ne + 0x40) throw std::logic_error("NE header size");

    // The font directory's contents: for each font its number and its header
    // up to the face pointer, then the device and face names.
    Salida dir;
    dir.u16(unsigned(fnts.size()));
    for (std::size_t i = 0; i < fnts.size(); ++i) {
        const auto& f = fnts[i];
        if (f.size() < 118) throw std::invalid_argument("FNT too short");
        dir.u16(unsigned(i + 1));
        for (std::size_t k = 0; k < 109; ++k) dir.u8(f[k]);
        dir.u32(0);
        dir.u8(0);  // no device name
        std::uint32_t cara = std::uint32_t(f[105]) | std::uint32_t(f[106]) << 8 |
                             std::uint32_t(f[107]) << 16 | std::uint32_t(f[108]) << 24;
        for (std::size_t k = cara; k < f.size() && f[k]; ++k) dir.u8(f[k]);
        dir.u8(0);
    }

    // Resource table; the offsets are filled in when the data is placed.
    s.u16(corrimiento);
    s.u16(0x8007), s.u16(1), s.u32(0);
    const std::size_t entrada_dir = s.tam();
    s.u16(0), s.u16(0), s.u16(0x0C50), s.u16(unsigned(tam_recursos - 1 - nombre_dir.size() - 1));
    s.u16(0), s.u16(0);
    s.u16(0x8008), s.u16(unsigned(fnts.size())), s.u32(0);
    const std::size_t entrada_fnt = s.tam();
    for (std::size_t i = 0; i < fnts.size(); ++i) {
        s.u16(0), s.u16(0), s.u16(0x1C30), s.u16(unsigned(0x8000 | (i + 1))), s.u16(0), s.u16(0);
    }
    s.u16(0);  // end of the types
    s.u8(unsigned(nombre_dir.size()));
    s.texto(nombre_dir, nombre_dir.size());
    s.u8(0);  // end of the names
    if (s.tam() != ne + residentes) throw std::logic_error("NE resource table size");

    s.u8(unsigned(modulo.size())), s.texto(modulo, modulo.size()), s.u16(0), s.u8(0);
    s.u8(0);           // imported names: none
    s.u8(0), s.u8(0);  // entry table: empty
    s.u8(unsigned(descripcion.size())), s.texto(descripcion, descripcion.size()), s.u16(0), s.u8(0);

    auto colocar = [&](std::size_t entrada, const std::vector<std::uint8_t>& datos) {
        s.alinear(std::size_t(1) << corrimiento);
        const std::size_t en = s.tam();
        s.b.insert(s.b.end(), datos.begin(), datos.end());
        s.alinear(std::size_t(1) << corrimiento);
        if ((s.tam() >> corrimiento) > 0xFFFF) throw std::length_error("font file too big");
        s.poner16(entrada, unsigned(en >> corrimiento));
        s.poner16(entrada + 2, unsigned((s.tam() - en) >> corrimiento));
    };
    colocar(entrada_dir, dir.b);
    for (std::size_t i = 0; i < fnts.size(); ++i) colocar(entrada_fnt + 12 * i, fnts[i]);
    return s.b;
}

Celda celda_de(const GlifoPcf& g, int alto, int sube) {
    // Ink left of the origin or right of the advance widens the cell (a raster
    // font has no bearings); the ink moves right by what sticks out on the left.
    const int corrido = std::max(0, -g.izquierda);
    Celda c;
    c.ancho = std::max(g.avance, g.derecha) + corrido;
    c.pixeles.assign(std::size_t(c.ancho) * std::size_t(alto), 0);
    for (int y = 0; y < g.alto_tinta(); ++y)
        for (int x = 0; x < g.ancho_tinta(); ++x) {
            const int cx = corrido + g.izquierda + x, cy = sube - g.sube + y;
            if (cy >= 0 && cy < alto && g.punto(x, y))
                c.pixeles[std::size_t(cy * c.ancho + cx)] = 1;
        }
    return c;
}

FuenteFnt de_pcf(const FuentePcf& p, std::string_view cara, int primero, int ultimo) {
    FuenteFnt f;
    f.cara = std::string(cara);
    f.derechos = p.derechos;
    f.puntos = p.puntos;
    f.resolucion_x = p.resolucion_x;
    f.resolucion_y = p.resolucion_y;
    f.primero = primero;
    f.ultimo = ultimo;
    int sube = p.sube, baja = p.baja;
    for (int c = primero; c <= ultimo; ++c)
        if (auto g = p.glifos.find(c); g != p.glifos.end()) {
            sube = std::max(sube, g->second.sube);
            baja = std::max(baja, g->second.baja);
        }
    f.sube = sube;
    f.alto = sube + baja;
    f.interlineado = std::max(0, f.alto - (p.pixeles > 0 ? p.pixeles : f.alto));

    int defecto = p.defecto;
    if (defecto < primero || defecto > ultimo) defecto = ' ';
    if (!p.glifos.count(defecto)) throw std::invalid_argument("no default character");
    f.defecto = defecto - primero;
    const Celda por_defecto = celda_de(p.glifos.at(defecto), f.alto, f.sube);
    for (int c = primero; c <= ultimo; ++c) {
        auto g = p.glifos.find(c);
        f.celdas.push_back(g == p.glifos.end() ? por_defecto : celda_de(g->second, f.alto, f.sube));
    }
    return f;
}

}  // namespace fon
