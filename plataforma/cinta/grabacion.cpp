/*
 * Stores a run as a six-byte start followed by chunks, each a type byte, a 32-bit length, a
 * payload and a CRC over all three. On reading, leer_de takes bytes from a Fuente, checks each
 * chunk in file order and keeps the record bytes still encoded, with the state each chunk starts
 * from; Grabacion::trozo later decodes them through the same leer_datos. On writing, Escritor
 * turns records into bytes and hands them on a chunk at a time. Both sides carry a running time
 * and pointer position across chunks, because records hold differences, so the two must change in
 * step. terminar comes last, since the reader refuses bytes after an end chunk.
 */
#include "plataforma/cinta/grabacion.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"

namespace plataforma {

namespace grabacion {

namespace {

// The file starts with these four bytes and the format version (u16).
constexpr std::array<std::uint8_t, 4> magia = {'Q', 'G', 'R', 0x1A};
// Six bytes: the four of magia and two of version. Chunk positions in error messages count from
// the file's first byte, so the first chunk is at byte 6.
constexpr std::size_t inicio = magia.size() + 2;

// Chunk types.
constexpr std::uint8_t trozo_cabecera = 'C';
constexpr std::uint8_t trozo_datos = 'D';
constexpr std::uint8_t trozo_fin = 'F';
// The record that says which point of its microsecond the next record was
// taken at.
constexpr std::uint8_t registro_vez = 7;
// Types from 16 up are a short pointer move, its changes in the type byte:
// 16 + (dx + 7) * 16 + (dy + 8), for dx from -7 to 7 and dy from -8 to 7.
constexpr unsigned registro_puntero_corto = 16;
// A data chunk is written when it holds this much.
constexpr std::size_t trozo_lleno = 1u << 16;

// ---- writing ------------------------------------------------------------------

void u8(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(std::uint8_t(x));
}
void u16(std::vector<std::uint8_t>& v, unsigned x) {
    // Low byte first, as in every fixed-width number here: 0x0102 is written 02 01.
    u8(v, x & 0xFF), u8(v, (x >> 8) & 0xFF);
}
void u32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) u8(v, (x >> (8 * i)) & 0xFF);
}
// Seven bits a byte, lowest group first, with the top bit set on every byte but the last: 300
// becomes AC 02. Zero still takes one byte. The loop stops as soon as the rest fits, which gives
// the shortest form that Lector::varint insists on.
void varint(std::vector<std::uint8_t>& v, std::uint64_t x) {
    while (x >= 0x80) {
        u8(v, unsigned(x & 0x7F) | 0x80);
        x >>= 7;
    }
    u8(v, unsigned(x));
}
// Folds the sign into the lowest bit so that small moves either way stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift is done unsigned, and x >> 63 is all ones for a negative
// number, which flips the bits.
std::uint64_t zigzag(std::int64_t x) {
    return (std::uint64_t(x) << 1) ^ std::uint64_t(x >> 63);
}

// ---- reading ------------------------------------------------------------------

// Reads a bounded stretch of bytes; every read that would run past its end
// fails (and stays failed).
class Lector {
  public:
    explicit Lector(std::span<const std::uint8_t> b) : b_(b) {}
    bool fin() const { return i_ == b_.size(); }
    // A number was read that is not in its shortest form or too large.
    bool malformado() const { return malformado_; }
    // Cannot wrap below zero, because i_ moves only after a check against this count.
    std::size_t quedan() const { return b_.size() - i_; }
    bool u8(unsigned& x) {
        if (quedan() < 1) return false;
        x = b_[i_++];
        return true;
    }
    bool u16(unsigned& x) {
        if (quedan() < 2) return false;
        x = b_[i_] | unsigned(b_[i_ + 1]) << 8;
        i_ += 2;
        return true;
    }
    bool u32(std::uint32_t& x) {
        if (quedan() < 4) return false;
        x = 0;
        for (int k = 0; k < 4; ++k) x |= std::uint32_t(b_[i_ + k]) << (8 * k);
        i_ += 4;
        return true;
    }
    // An unsigned LEB128 number of at most 63 bits, in its shortest form.
    bool varint(std::uint64_t& x) {
        // Leaves malformado_ false when the bytes simply run out, so that leer_datos can tell a
        // cut number from a badly written one.
        x = 0;
        for (int desplazamiento = 0; desplazamiento < 63; desplazamiento += 7) {
            unsigned b;
            if (!u8(b)) return false;
            // The ninth byte brings bits 56 to 62 and must be the last. The largest value is
            // therefore 2^63 - 1, which callers can turn into a signed 64-bit number without loss.
            if (desplazamiento == 56 && b > 0x7F) return malformado_ = true, false;
            x |= std::uint64_t(b & 0x7F) << desplazamiento;
            if ((b & 0x80) == 0) {
                // A last byte of zero adds nothing, so 80 00 would be a second spelling of 0.
                // Refusing it leaves one encoding for each number.
                if (b == 0 && desplazamiento > 0) return malformado_ = true, false;
                return true;
            }
        }
        return false;
    }
    // The span given back points into the reader's own bytes; nothing is copied, so it is good
    // only while that buffer lives and is not resized.
    bool bytes(std::size_t n, std::span<const std::uint8_t>& s) {
        if (quedan() < n) return false;
        s = b_.subspan(i_, n);
        i_ += n;
        return true;
    }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t i_ = 0;
    bool malformado_ = false;
};

// Undoes zigzag: for 5, the half is 2 and the low bit gives -1, and 2 ^ -1 is -3.
std::int64_t dezigzag(std::uint64_t x) {
    return std::int64_t(x >> 1) ^ -std::int64_t(x & 1);
}

// Takes the fields in exactly the order the Escritor constructor puts them. A failure may leave
// `c` half filled; leer_de then drops the whole recording. The returns use the comma operator: the
// message is assigned first, then false is returned.
bool leer_cabecera(std::span<const std::uint8_t> carga, Cabecera& c, std::string& error) {
    Lector l(carga);
    unsigned n, velocidad, banderas, botones, hay_tabla;
    std::span<const std::uint8_t> texto;
    if (!l.u8(n) || !l.bytes(n, texto)) return error = "la cabecera está cortada", false;
    if (n == 0 || n > version_programa_max)
        return error = "la versión del programa tiene un largo erróneo", false;
    for (std::uint8_t b : texto)
        if (b < 0x20 || b > 0x7E) return error = "la versión del programa no es texto llano", false;
    c.version_programa.assign(texto.begin(), texto.end());
    if (!l.u16(velocidad) || !l.u8(banderas) || !l.u8(botones) || !l.u8(hay_tabla))
        return error = "la cabecera está cortada", false;
    if (velocidad > unsigned(velocidad_max))
        return error = "la velocidad está fuera de rango", false;
    // Bits 0 and 1 are the known flags, so 3 is both set. A higher bit is refused, not ignored,
    // because its meaning would be lost.
    if (banderas > 3) return error = "la cabecera tiene indicadores desconocidos", false;
    if (botones > 3) return error = "el número de botones del puntero está fuera de rango", false;
    if (hay_tabla > 1)
        return error = "el indicador de la tabla de campeones no es ni 0 ni 1", false;
    c.velocidad = int(velocidad);
    c.raton = banderas & 1;
    c.raton_nuevo = banderas & 2;
    c.botones = int(botones);
    c.tabla.reset();
    // A table of length 0 still makes an empty vector, which is kept apart from no table at all.
    if (hay_tabla) {
        std::uint32_t largo;
        std::span<const std::uint8_t> tabla;
        if (!l.u32(largo)) return error = "la cabecera está cortada", false;
        if (largo > tabla_max) return error = "la tabla de campeones es demasiado larga", false;
        if (!l.bytes(largo, tabla)) return error = "la tabla de campeones está cortada", false;
        c.tabla.emplace(tabla.begin(), tabla.end());
    }
    // Leftover bytes mean that reader and writer disagree on the layout, so they are an error even
    // when every field before them was good.
    if (!l.fin()) return error = "la cabecera tiene bytes tras sus campos", false;
    return true;
}

// Where the records read so far left off: the last one's time and the
// pointer's position.
struct Estado {
    // Starts at zero in everything, as Escritor's ultimo_us_, x_ and y_ do; the first record's
    // differences are taken from there.
    std::int64_t t_us = 0;
    int x = 0, y = 0;
};

// The records of one data chunk, checked, counted and appended to `salida`
// when there is one.
bool leer_datos(std::span<const std::uint8_t> carga, std::vector<Registro>* salida,
                std::uint64_t& cuantos, Estado& e, std::string& error) {
    // A reference, so each record moves the caller's state on and the next chunk goes on from it.
    // After a failure the state and `cuantos` may be partly advanced and are of no further use.
    std::int64_t& t_us = e.t_us;
    Lector l(carga);
    // The point number waiting for its record; 0 means none is waiting.
    int vez = 0;
    auto corto = [&] {
        error =
            l.malformado() ? "un registro tiene un número mal formado" : "un registro está cortado";
        return false;
    };
    while (!l.fin()) {
        unsigned tipo;
        std::uint64_t delta;
        // The result can be ignored: the loop condition has just shown that a byte is left.
        l.u8(tipo);
        if (tipo == registro_vez) {
            std::uint64_t n;
            if (!l.varint(n)) return corto();
            // A nonzero `vez` here means two point numbers in a row, with no record between them
            // to take the first.
            if (vez != 0 || n == 0 || n > 1'000'000)
                return error = "un registro tiene un número de punto erróneo", false;
            // A point number and its record must share a chunk. The writer ensures it by looking
            // at the chunk's size only after a whole record.
            if (l.fin()) return error = "un número de punto acaba un trozo", false;
            vez = int(n);
            continue;
        }
        const bool corto_puntero = tipo >= registro_puntero_corto;
        // The 15 values of dx times the 16 of dy fill the types 16 to 255 exactly. Type 150, for
        // example, leaves 134: 134 / 16 - 7 is dx = 1 and 134 % 16 - 8 is dy = -2. For types below
        // 16 both results are meaningless and go unused.
        const int dx_corto = int(tipo - registro_puntero_corto) / 16 - 7;
        const int dy_corto = int(tipo - registro_puntero_corto) % 16 - 8;
        // Must follow the two lines above, which still need the original type byte.
        if (corto_puntero) tipo = unsigned(Tipo::puntero);
        if (tipo < unsigned(Tipo::tecla) ||
            (tipo > unsigned(Tipo::suma) && tipo != unsigned(Tipo::captura)))
            return error = "un registro de tipo desconocido " + std::to_string(tipo), false;
        if (!l.varint(delta)) return corto();
        // Compares with the time that is left instead of adding first: delta can be close to 2^63
        // and the sum could overflow. t_us never passes tiempo_max_us, so the difference is not
        // negative.
        if (delta > std::uint64_t(tiempo_max_us - t_us))
            return error = "el tiempo de máquina de un registro está fuera de rango", false;
        Registro r;
        r.tipo = Tipo(tipo);
        r.t_us = t_us += std::int64_t(delta);
        // The number goes to this record alone; clearing it keeps it from sticking to the next
        // one.
        r.vez = vez;
        vez = 0;
        switch (r.tipo) {
            case Tipo::tecla: {
                unsigned exploracion;
                std::uint64_t caracter;
                if (!l.u8(exploracion) || !l.varint(caracter)) return corto();
                if (caracter > 0x10FFFF)
                    return error = "el carácter de una tecla no es Unicode", false;
                r.exploracion = std::uint8_t(exploracion);
                r.caracter = char32_t(caracter);
                break;
            }
            case Tipo::puntero: {
                // Held in 64 bits until the range check: an unfolded change can be as large as
                // 2^62, which would be lost in an int before it could be refused.
                std::int64_t x, y;
                if (corto_puntero) {
                    x = e.x + dx_corto, y = e.y + dy_corto;
                } else {
                    std::uint64_t dx, dy;
                    if (!l.varint(dx) || !l.varint(dy)) return corto();
                    x = e.x + dezigzag(dx), y = e.y + dezigzag(dy);
                }
                if (x < 0 || x >= ancho_max || y < 0 || y >= alto_max)
                    return error = "una posición del puntero está fuera de la pantalla", false;
                // Moves the running position only once it has passed the check; the next pointer
                // record counts from here.
                r.x = e.x = int(x), r.y = e.y = int(y);
                break;
            }
            case Tipo::boton_abajo:
            case Tipo::boton_arriba: {
                unsigned b;
                if (!l.u8(b)) return corto();
                if (b > 2) return error = "un número de botón está fuera de rango", false;
                r.boton = int(b);
                break;
            }
            case Tipo::salto: {
                std::uint64_t ns;
                if (!l.varint(ns)) return corto();
                if (ns == 0 || ns > std::uint64_t(salto_max_ns))
                    return error = "un salto del tiempo de máquina está fuera de rango", false;
                r.salto_ns = std::int64_t(ns);
                break;
            }
            case Tipo::suma:
                if (!l.u32(r.pantalla) || !l.u32(r.sonido)) return corto();
                break;
            case Tipo::captura:
                break;
        }
        // With no `salida` this is a checking and counting pass, which is how leer_de uses it;
        // Grabacion::trozo passes a vector and gets the records.
        if (salida != nullptr) salida->push_back(r);
        ++cuantos;
    }
    return true;
}

// Where a recording's bytes come from: read(n) gives up to n bytes, fewer
// only at the end; false on a fault (`error` says it).
class Fuente {
  public:
    virtual ~Fuente() = default;
    virtual bool leer(std::uint8_t* p, std::size_t n, std::size_t& leidos, std::string& error) = 0;
    // How many bytes it holds in all, as far as is known (0: unknown).
    virtual std::uint64_t tamano() const = 0;
};

// Reads from bytes the caller keeps alive. It has no way to fail: past the end it just gives 0
// bytes.
class FuenteMemoria final : public Fuente {
  public:
    explicit FuenteMemoria(std::span<const std::uint8_t> b) : b_(b) {}
    bool leer(std::uint8_t* p, std::size_t n, std::size_t& leidos, std::string&) override {
        leidos = std::min(n, b_.size() - i_);
        std::copy_n(b_.begin() + std::ptrdiff_t(i_), leidos, p);
        i_ += leidos;
        return true;
    }
    std::uint64_t tamano() const override { return b_.size(); }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t i_ = 0;
};

// Borrows the descriptor and does not close it; leer does that once reading is over.
class FuenteArchivo final : public Fuente {
  public:
    FuenteArchivo(int fd, std::string nombre) : fd_(fd), nombre_(std::move(nombre)) {
        struct stat st;
        // On a failed fstat or an empty file the size stays 0, for unknown. It serves only to
        // reserve memory, so a wrong size changes no result.
        if (::fstat(fd, &st) == 0 && st.st_size > 0) tamano_ = std::uint64_t(st.st_size);
    }
    std::uint64_t tamano() const override { return tamano_; }
    bool leer(std::uint8_t* p, std::size_t n, std::size_t& leidos, std::string& error) override {
        leidos = 0;
        // read may give less than was asked before the end of the file. Going on until n bytes or
        // a 0 lets leer_de take a short count as the end.
        while (leidos < n) {
            const ssize_t r = ::read(fd_, p + leidos, n - leidos);
            // A signal interrupted the call before it read anything, so it is tried again.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = "no se puede leer " + nombre_ + " (" + causa(errno) + ")";
                return false;
            }
            if (r == 0) break;
            leidos += std::size_t(r);
        }
        return true;
    }

  private:
    int fd_;
    std::string nombre_;
    std::uint64_t tamano_ = 0;
};

// The largest payload the writer gives a chunk's end.
constexpr std::size_t fin_max = 4 + 10;

// Whether `cola` (the bytes from a chunk that runs past the file's end to
// that end) ends with a whole end chunk: then the file was not cut there, a
// chunk's length is damaged.
bool acaba_en_fin(std::span<const std::uint8_t> cola) {
    // An end payload is a 4-byte status and a varint of at least 1 byte, so 5 is the smallest. The
    // true length is not known, so each one is tried, counting back from the end of the file.
    for (std::size_t largo = 5; largo <= fin_max; ++largo) {
        // Type and length (5 bytes), payload, CRC (4). Longer tries need more bytes still, so the
        // loop can stop at the first that does not fit.
        const std::size_t n = 5 + largo + 4;
        if (cola.size() < n) break;
        const auto t = cola.subspan(cola.size() - n);
        const std::uint32_t dicho = std::uint32_t(t[n - 4]) | std::uint32_t(t[n - 3]) << 8 |
                                    std::uint32_t(t[n - 2]) << 16 | std::uint32_t(t[n - 1]) << 24;
        // With at most 14 bytes of payload the upper three length bytes are zero. These cheap
        // tests come first; the CRC then makes a chance match very unlikely.
        if (t[0] == trozo_fin && t[1] == largo && t[2] == 0 && t[3] == 0 && t[4] == 0 &&
            crc32(t.first(n - 4)) == dicho)
            return true;
    }
    return false;
}

std::optional<Grabacion> leer_de(Fuente& fuente, std::string& error) {
    std::array<std::uint8_t, inicio> comienzo;
    std::size_t n;
    if (!fuente.leer(comienzo.data(), comienzo.size(), n, error)) return std::nullopt;
    // Tested before the length of the start, so that a short file of another kind is called not a
    // recording, and only one that has the four bytes is called cut.
    if (n < magia.size() || !std::equal(magia.begin(), magia.end(), comienzo.begin())) {
        error = "no es una grabación (no empieza como una)";
        return std::nullopt;
    }
    if (n < inicio) {
        error = "la grabación está cortada en su comienzo";
        return std::nullopt;
    }
    const unsigned version = comienzo[4] | unsigned(comienzo[5]) << 8;
    if (version != version_formato) {
        error = "una grabación del formato versión " + std::to_string(version) +
                "; este programa lee la versión " + std::to_string(version_formato);
        return std::nullopt;
    }
    Grabacion g;
    bool cabecera = false;
    // The state after the last record read. It lives outside the loop because differences run on
    // from one data chunk to the next.
    Estado hasta;
    std::int64_t& t_us = hasta.t_us;
    // Where the chunk being read starts. It moves on only after the chunk is accepted, so an error
    // names the start of the faulty chunk.
    std::uint64_t posicion = inicio;
    auto falla = [&](const std::string& que) {
        error = que + " (en el byte " + std::to_string(posicion) + ")";
        return std::nullopt;
    };
    std::vector<std::uint8_t> trozo;
    for (;;) {
        std::array<std::uint8_t, 5> cab;
        if (!fuente.leer(cab.data(), cab.size(), n, error)) return std::nullopt;
        // No bytes at all at a chunk's start is the clean end of the file, with or without an end
        // chunk before it.
        if (n == 0) break;
        // `estado` is set only by an end chunk, so having it means that whatever follows, even one
        // byte, is too much.
        if (g.estado) return falla("bytes tras el final de la grabación");
        const unsigned tipo = cab[0];
        const std::uint32_t largo = std::uint32_t(cab[1]) | std::uint32_t(cab[2]) << 8 |
                                    std::uint32_t(cab[3]) << 16 | std::uint32_t(cab[4]) << 24;
        // Checked before the buffer is sized, so that a damaged length cannot ask for up to 4 GiB.
        // With fewer than five header bytes the length is not whole and is not judged.
        if (n == cab.size() && largo > trozo_max)
            return falla("el largo de un trozo es demasiado grande");
        std::size_t m = 0;
        if (n == cab.size()) {
            trozo.resize(std::size_t(largo) + 4);
            if (!fuente.leer(trozo.data(), trozo.size(), m, error)) return std::nullopt;
        }
        if (n < cab.size() || m < std::size_t(largo) + 4) {
            // The file ends inside this chunk: a run cut while it wrote it (a
            // full disk) is an interrupted recording up to the chunk before.
            trozo.resize(m);
            // Puts the chunk's own first bytes back in front, so that acaba_en_fin sees everything
            // from posicion to the end of the file. If a damaged length swallowed the chunks after
            // it, the end chunk shows up here and the file is refused.
            trozo.insert(trozo.begin(), cab.begin(), cab.begin() + std::ptrdiff_t(n));
            if (!cabecera || acaba_en_fin(trozo))
                return falla("la grabación está cortada en un trozo");
            break;
        }
        // Counts the whole file up to this chunk's CRC, not just its payload. posicion has 64
        // bits, so the sum does not wrap.
        if (posicion + 5 + largo + 4 > grabacion_max)
            return falla("la grabación es demasiado grande (más de " +
                         std::to_string(grabacion_max >> 20) + " MiB)");
        const std::span<const std::uint8_t> carga(trozo.data(), largo);
        std::uint32_t crc = 0;
        for (int k = 0; k < 4; ++k) crc |= std::uint32_t(trozo[largo + std::size_t(k)]) << (8 * k);
        // The CRC of the five header bytes is carried on through the payload, to match the single
        // CRC Escritor::trozo takes over both together. It is checked before the type is looked
        // at, so a damaged type byte is reported as damage.
        std::uint32_t calculado = crc32(cab);
        calculado = crc32(carga, calculado);
        if (calculado != crc) return falla("un trozo está dañado (su CRC no coincide)");
        std::string porque;
        if (!cabecera) {
            if (tipo != trozo_cabecera) return falla("la grabación no empieza por su cabecera");
            if (!leer_cabecera(carga, g.cabecera, porque)) return falla(porque);
            cabecera = true;
            // The records take about what the rest of the file does: room for
            // them at once, not grown by doubling (a recording is read once).
            g.datos.reserve(std::size_t(std::min(fuente.tamano(), grabacion_max)));
        } else if (tipo == trozo_datos) {
            // Taken before leer_datos, which moves `hasta` to the end of this chunk.
            // Grabacion::trozo needs the state from before it.
            const Grabacion::Inicio desde{g.datos.size(), hasta.t_us, hasta.x, hasta.y};
            // Nothing is added to `inicios` or `datos` until every record of the chunk has passed.
            if (!leer_datos(carga, nullptr, g.cuantos, hasta, porque)) return falla(porque);
            g.inicios.push_back(desde);
            g.datos.insert(g.datos.end(), carga.begin(), carga.end());
        } else if (tipo == trozo_fin) {
            Lector f(carga);
            std::uint32_t estado;
            std::uint64_t delta;
            if (!f.u32(estado) || !f.varint(delta) || !f.fin())
                return falla("el final de la grabación está mal formado");
            if (delta > std::uint64_t(tiempo_max_us - t_us))
                return falla("el tiempo de máquina del final está fuera de rango");
            // Goes through a signed 32-bit number to bring back negative statuses: 0xFFFFFFFF is
            // -1.
            g.estado = int(std::int32_t(estado));
            // The end's time is written as the difference from the last record's, like a record's
            // own.
            g.fin_us = t_us + std::int64_t(delta);
        } else if (tipo == trozo_cabecera) {
            return falla("una segunda cabecera");
        } else {
            return falla("un trozo de tipo desconocido " + std::to_string(tipo));
        }
        posicion += 5 + largo + 4;
    }
    if (!cabecera) {
        error = "la grabación no tiene cabecera";
        return std::nullopt;
    }
    // An interrupted recording ends, as far as can be told, at its last whole record.
    if (!g.estado) g.fin_us = t_us;
    // Shrinking may copy everything, so it is done only when the spare room is worth it: for
    // 1,000,000 bytes, when more than 129,096 are unused.
    if (g.datos.capacity() > g.datos.size() + g.datos.size() / 8 + 4096) g.datos.shrink_to_fit();
    g.inicios.shrink_to_fit();
    return g;
}

}  // namespace

// Works from a copy of the state saved for the chunk, so chunks can be decoded in any order and
// more than once. An `i` out of range throws, through at().
void Grabacion::trozo(std::size_t i, std::vector<Registro>& salida) const {
    const Inicio& d = inicios.at(i);
    // A chunk ends where the next one starts, and the last one at the end of `datos`.
    const std::uint64_t hasta = i + 1 < inicios.size() ? inicios[i + 1].desde : datos.size();
    Estado e{d.t_us, d.x, d.y};
    std::uint64_t n = 0;
    std::string error;
    // The result and `error` are not looked at: in a recording that came from leer, these bytes
    // have already passed the same checks.
    leer_datos(std::span<const std::uint8_t>(datos).subspan(d.desde, hasta - d.desde), &salida, n,
               e, error);
}

std::vector<Registro> Grabacion::registros() const {
    std::vector<Registro> v;
    v.reserve(cuantos);
    for (std::size_t i = 0; i < inicios.size(); ++i) trozo(i, v);
    return v;
}

// The recording owns copies of all it keeps, so `bytes` may go once this returns.
std::optional<Grabacion> leer(std::span<const std::uint8_t> bytes, std::string& error) {
    FuenteMemoria f(bytes);
    return leer_de(f, error);
}

std::optional<Grabacion> leer(const std::filesystem::path& archivo, std::string& error) {
    // Only a regular file is a recording: a folder, a pipe or a device is
    // refused at once (never waited on, never read without end).
    const int fd = abrir_regular(archivo, O_RDONLY);
    if (fd < 0) {
        // Kept at once, because building the messages may change errno.
        const int e = errno;
        error = e == EISDIR   ? archivo.string() + " es una carpeta, no una grabación"
                : e == EINVAL ? archivo.string() + " no es un archivo normal, no es una grabación"
                : e == ENOENT ? "no existe " + archivo.string()
                : e == EACCES ? "no se puede abrir " + archivo.string() + " (sin permiso)"
                              : "no se puede abrir " + archivo.string() + " (error " +
                                    std::to_string(e) + ")";
        return std::nullopt;
    }
    // Closes the descriptor on every way out. It is declared before `f`, so it outlives the source
    // that reads from it.
    const struct Cerrar {
        int fd;
        ~Cerrar() { ::close(fd); }
    } cerrar{fd};
    FuenteArchivo f(fd, archivo.string());
    auto g = leer_de(f, error);
    // Read faults already name the file, so only the others get it in front. The text compared
    // must stay the same as the one in FuenteArchivo::leer, or the name would appear twice.
    if (!g && error.rfind("no se puede leer ", 0) != 0) error = archivo.string() + ": " + error;
    return g;
}

// ---- the writer -----------------------------------------------------------------

Escritor::Escritor(const Cabecera& c, Salida salida) : salida_(std::move(salida)) {
    // The start is no chunk: it goes out without length or CRC. If this write fails, bien_ turns
    // false and the header below is not attempted.
    std::vector<std::uint8_t> v(magia.begin(), magia.end());
    u16(v, version_formato);
    if (!salida_(v)) bien_ = false;
    escritos_ += v.size();
    std::vector<std::uint8_t> carga;
    // Fitted to what leer_cabecera accepts: at most 64 bytes and never empty, hence the "?".
    std::string version = c.version_programa.substr(0, version_programa_max);
    if (version.empty()) version = "?";
    u8(carga, unsigned(version.size()));
    carga.insert(carga.end(), version.begin(), version.end());
    // Values out of range are brought to the nearest limit, because the reader would refuse the
    // whole recording for one of them.
    u16(carga, unsigned(std::clamp(c.velocidad, 0, velocidad_max)));
    u8(carga, (c.raton ? 1 : 0) | (c.raton_nuevo ? 2 : 0));
    u8(carga, unsigned(std::clamp(c.botones, 0, 3)));
    u8(carga, c.tabla ? 1 : 0);
    if (c.tabla) {
        // A longer table is cut to its first 65,536 bytes.
        const std::size_t n = std::min(c.tabla->size(), tabla_max);
        u32(carga, std::uint32_t(n));
        carga.insert(carga.end(), c.tabla->begin(), c.tabla->begin() + std::ptrdiff_t(n));
    }
    trozo(trozo_cabecera, carga);
}

std::optional<Escritor> Escritor::a_archivo(const std::filesystem::path& archivo, const Cabecera& c,
                                            std::string& error, std::FILE* avisos) {
    // Written beside its place under a hidden name and renamed into place
    // once its start and header are on the disk: whatever had the name (a
    // link, a pipe, an older recording) is replaced, never written through
    // or waited on, and from then on a crash leaves a valid recording.
    std::filesystem::path oculto;
    const int fd = crear_al_lado(archivo, oculto);
    if (fd < 0) {
        error = "no se puede escribir " + archivo.string() + " (" + causa(errno) + ")";
        return std::nullopt;
    }
    // Shared because std::function needs a target that can be copied; the file closes when the
    // last copy of the output function goes. shared_ptr calls its deleter even for a null pointer,
    // which is why the deleter tests for one.
    std::shared_ptr<std::FILE> f(::fdopen(fd, "wb"), [](std::FILE* p) {
        if (p != nullptr) std::fclose(p);
    });
    if (!f) {
        ::close(fd);
        ::unlink(oculto.c_str());
        error = "no se puede escribir " + archivo.string() + " (" + causa(errno) + ")";
        return std::nullopt;
    }
    // A write that fails is said once: the run goes on, no longer recorded.
    // The header's own failure is the caller's to say.
    struct Fallo {
        // Off while the start and header are written, on once the file is in place, and off again
        // after the first failure.
        bool avisar = false;
        int numero = 0;
    };
    // Shared between this function and the output function, so that a failed header's errno can be
    // read here and the notice switched on afterwards.
    auto fallo = std::make_shared<Fallo>();
    const std::string nombre = archivo.string();
    Escritor e(c, [f, fallo, nombre, avisos](std::span<const std::uint8_t> b) {
        // Cleared so that an old errno is not given as the reason; if the failure sets none, EIO
        // stands in.
        errno = 0;
        // Flushing every chunk brings a full disk to light at that chunk and leaves whole chunks
        // with the system if the program dies.
        if (std::fwrite(b.data(), 1, b.size(), f.get()) == b.size() && std::fflush(f.get()) == 0)
            return true;
        fallo->numero = errno != 0 ? errno : EIO;
        if (fallo->avisar && avisos != nullptr)
            std::fprintf(avisos,
                         "quimpo: no se puede escribir la grabación %s (%s); desde ahora esta "
                         "partida no se graba\n",
                         nombre.c_str(), causa(fallo->numero).c_str());
        fallo->avisar = false;
        return false;
    });
    if (!e.bien()) {
        ::unlink(oculto.c_str());
        error = "no se puede escribir " + archivo.string() + " (" + causa(fallo->numero) + ")";
        return std::nullopt;
    }
    if (!poner_en_su_sitio(oculto, archivo, false)) {
        // Saved before unlink, which may set errno itself.
        const int numero = errno;
        ::unlink(oculto.c_str());
        error = "no se puede escribir " + archivo.string() + " (" + causa(numero) + ")";
        return std::nullopt;
    }
    fallo->avisar = true;
    return e;
}

// Does nothing after a failed write or after the end, so no chunk can follow a gap.
void Escritor::trozo(std::uint8_t tipo, const std::vector<std::uint8_t>& carga) {
    if (!bien_ || terminado_) return;
    std::vector<std::uint8_t> v;
    // Nine bytes beyond the payload: 1 of type, 4 of length and 4 of CRC.
    v.reserve(carga.size() + 9);
    u8(v, tipo);
    u32(v, std::uint32_t(carga.size()));
    v.insert(v.end(), carga.begin(), carga.end());
    // The CRC is worked out before its own bytes are added, so it covers type, length and payload.
    u32(v, crc32(v));
    if (!salida_(v)) bien_ = false;
    escritos_ += v.size();
}

// Adds one record to the chunk in memory. Every value is brought within the limits leer_datos
// checks, since one record out of range would make the whole recording unreadable.
void Escritor::poner(const Registro& r) {
    if (terminado_) return;
    const std::int64_t t = std::clamp<std::int64_t>(r.t_us, ultimo_us_, tiempo_max_us);
    if (r.vez > 0) {
        u8(datos_, registro_vez);
        varint(datos_, std::uint64_t(r.vez));
    }
    // An index, not a pointer: the bytes added next may move the vector, and a short pointer move
    // rewrites this byte.
    const std::size_t tipo_en = datos_.size();
    u8(datos_, unsigned(r.tipo));
    // Records at 1000 and 1500 µs are written as 1000 and 500; the second takes two bytes, F4 03.
    varint(datos_, std::uint64_t(t - ultimo_us_));
    ultimo_us_ = t;
    switch (r.tipo) {
        case Tipo::tecla:
            u8(datos_, r.exploracion);
            varint(datos_, r.caracter <= 0x10FFFF ? r.caracter : 0);
            break;
        case Tipo::puntero: {
            const int x = std::clamp(r.x, 0, ancho_max - 1), y = std::clamp(r.y, 0, alto_max - 1);
            // Measured from the last position as written, after clamping, because that is the one
            // the reader will have.
            const int dx = x - x_, dy = y - y_;
            if (dx >= -7 && dx <= 7 && dy >= -8 && dy <= 7) {
                // A short move: both changes in the type byte.
                datos_[tipo_en] =
                    std::uint8_t(registro_puntero_corto + unsigned(dx + 7) * 16 + unsigned(dy + 8));
            } else {
                // A change of -100 is folded to 199 and takes two bytes.
                varint(datos_, zigzag(dx));
                varint(datos_, zigzag(dy));
            }
            x_ = x, y_ = y;
            break;
        }
        case Tipo::boton_abajo:
        case Tipo::boton_arriba:
            u8(datos_, unsigned(std::clamp(r.boton, 0, 2)));
            break;
        case Tipo::salto:
            varint(datos_, std::uint64_t(std::clamp<std::int64_t>(r.salto_ns, 1, salto_max_ns)));
            break;
        case Tipo::suma:
            u32(datos_, r.pantalla);
            u32(datos_, r.sonido);
            break;
        case Tipo::captura:
            break;
    }
    // Looked at only after a whole record, so none is split. A chunk may pass 65,536 by a few
    // bytes, far below the reader's limit of trozo_max.
    if (datos_.size() >= trozo_lleno) vaciar();
}

// With nothing held it writes no chunk. The time and pointer position are not reset, since the
// next chunk's differences go on from them. Records held are written only here, so call this or
// terminar before letting the writer go.
void Escritor::vaciar() {
    if (datos_.empty()) return;
    trozo(trozo_datos, datos_);
    // Cleared even when the write failed, so a run that goes on without its recording does not
    // pile up records.
    datos_.clear();
}

// The held records go first, because the end is timed from the last of them. terminado_ is set
// last, since trozo writes nothing once it is true. A second call does nothing.
void Escritor::terminar(int estado, std::int64_t fin_us) {
    if (terminado_) return;
    vaciar();
    std::vector<std::uint8_t> carga;
    u32(carga, std::uint32_t(estado));
    const std::int64_t t = std::clamp<std::int64_t>(fin_us, ultimo_us_, tiempo_max_us);
    varint(carga, std::uint64_t(t - ultimo_us_));
    trozo(trozo_fin, carga);
    terminado_ = true;
}

}  // namespace grabacion
}  // namespace plataforma
