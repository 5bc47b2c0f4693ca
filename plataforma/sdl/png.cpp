// PNG files with zlib alone: the writer makes 8-bit RGB images (one filter
// byte of 0 a row), the reader takes the 8-bit non-interlaced images that
// writers make of a screen (grey, RGB, palette, with or without alpha; every
// row filter). So the game needs no image library, and none of the decoders
// that one would load at start-up.
#include "plataforma/sdl/png.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "plataforma/maquina/causas.hpp"
#include "plataforma/maquina/disco.hpp"
#include "plataforma/maquina/video.hpp"

namespace plataforma {

namespace {

constexpr std::array<std::uint8_t, 8> firma = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Most significant byte first, as PNG wants its numbers: 640 is appended as 00 00 02 80.
void poner32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// The casts come before the shifts because a byte would be promoted to a signed int, too small for
// 0x80 << 24. The caller must have four bytes at `p`.
std::uint32_t leer32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void trozo(std::vector<std::uint8_t>& v, std::string_view tipo,
           const std::vector<std::uint8_t>& datos) {
    // The length counts the data alone, but the CRC covers type and data, so `inicio` is taken
    // after the length is in.
    poner32(v, std::uint32_t(datos.size()));
    const std::size_t inicio = v.size();
    v.insert(v.end(), tipo.begin(), tipo.end());
    v.insert(v.end(), datos.begin(), datos.end());
    poner32(v, std::uint32_t(crc32(0, v.data() + inicio, uInt(v.size() - inicio))));
}

// The predictor of the Paeth filter.
std::uint8_t paeth(int a, int b, int c) {
    // Ties go to a, then b, then c, and the order must match the writer's. With a 10, b 20, c 15,
    // p is 15 and the distances are 5, 5 and 0, so c is chosen.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

ImagenRgb imagen_de(const Video& v) {
    ImagenRgb img{Video::ancho, v.alto(), {}};
    img.pixeles.reserve(std::size_t(img.ancho) * img.alto);
    // Stores colours, not palette indices, so a later palette change in `v` does not alter the
    // image.
    for (std::uint8_t p : v.pixeles()) img.pixeles.push_back(v.rgb(p));
    return img;
}

namespace {

// The file of an 8-bit RGB image, or RGBA when `alfa` holds one byte a
// pixel; empty when it cannot be made.
std::vector<std::uint8_t> codificar_png(const ImagenRgb& imagen,
                                        const std::vector<std::uint8_t>* alfa) {
    if (imagen.ancho <= 0 || imagen.alto <= 0) return {};
    const std::size_t canales = alfa ? 4 : 3;
    std::vector<std::uint8_t> crudo;
    // The extra byte in each row is its filter: 640 x 480 in RGB takes 480 * 1921 = 922080 bytes.
    crudo.reserve(std::size_t(imagen.alto) * (1 + canales * std::size_t(imagen.ancho)));
    for (int y = 0; y < imagen.alto; ++y) {
        crudo.push_back(0);  // no filter
        for (int x = 0; x < imagen.ancho; ++x) {
            const std::uint32_t c = imagen.en(x, y);
            crudo.push_back(std::uint8_t(c >> 16));
            crudo.push_back(std::uint8_t(c >> 8));
            crudo.push_back(std::uint8_t(c));
            // Needs one entry a pixel in `alfa`; guardar_png compares the sizes before coming
            // here.
            if (alfa) crudo.push_back((*alfa)[std::size_t(y) * imagen.ancho + x]);
        }
    }
    // The worst case, so that compress2 has room. `largo` goes in as the capacity and comes back
    // as the size used, hence the resize below.
    uLongf largo = compressBound(uLong(crudo.size()));
    std::vector<std::uint8_t> comprimido(largo);
    if (compress2(comprimido.data(), &largo, crudo.data(), uLong(crudo.size()), 6) != Z_OK)
        return {};
    comprimido.resize(largo);

    std::vector<std::uint8_t> cabecera;
    poner32(cabecera, std::uint32_t(imagen.ancho));
    poner32(cabecera, std::uint32_t(imagen.alto));
    // 8 bits, RGB or RGBA, deflate, filters, no interlace
    cabecera.insert(cabecera.end(), {8, std::uint8_t(alfa ? 6 : 2), 0, 0, 0});
    std::vector<std::uint8_t> png(firma.begin(), firma.end());
    trozo(png, "IHDR", cabecera);
    trozo(png, "IDAT", comprimido);
    trozo(png, "IEND", {});
    return png;
}

bool escribir_png(const std::filesystem::path& archivo, const ImagenRgb& imagen,
                  const std::vector<std::uint8_t>* alfa) {
    // Encoded before the file is opened, so an image that cannot be encoded leaves an existing
    // file untouched.
    const std::vector<std::uint8_t> png = codificar_png(imagen, alfa);
    if (png.empty()) return false;
    std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // A failed open or write leaves the stream in error, so this one test covers all three steps.
    return bool(f.flush());
}

std::filesystem::path nombre_captura(const std::filesystem::path& carpeta, int n) {
    char nombre[32];
    // Number 7 gives quimpo-0007.png; four digits are enough while capturas_max is 10000.
    std::snprintf(nombre, sizeof nombre, "quimpo-%04d.png", n);
    return carpeta / nombre;
}

}  // namespace

bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen) {
    return escribir_png(archivo, imagen, nullptr);
}

bool guardar_png(const std::filesystem::path& archivo, const ImagenRgb& imagen,
                 const std::vector<std::uint8_t>& alfa) {
    if (alfa.size() != imagen.pixeles.size()) return false;
    return escribir_png(archivo, imagen, &alfa);
}

std::optional<std::filesystem::path> guardar_captura(const std::filesystem::path& carpeta,
                                                     const ImagenRgb& imagen, std::string& error) {
    // Encoding comes first, so a failure here leaves nothing on disk. Once the hidden file exists,
    // every failing path below removes it.
    const std::vector<std::uint8_t> png = codificar_png(imagen, nullptr);
    if (png.empty()) {
        error = causa(ENOMEM);
        return std::nullopt;
    }
    // The first free number: a name held by anything, a dangling link too,
    // is taken.
    int n = 0;
    // Only ENOENT counts as free. When no number is, `n` ends at capturas_max.
    for (struct stat st; n < capturas_max; ++n)
        if (::lstat(nombre_captura(carpeta, n).c_str(), &st) != 0 && errno == ENOENT) break;
    const std::string llenas = "ya hay " + std::to_string(capturas_max) +
                               " capturas (de quimpo-0000.png a quimpo-" +
                               std::to_string(capturas_max - 1) + ".png)";
    if (n == capturas_max) {
        error = llenas;
        return std::nullopt;
    }
    // Written whole beside, under a hidden name of this process's own...
    std::filesystem::path nuevo;
    const int fd = crear_al_lado(carpeta / "quimpo-captura", nuevo);
    if (fd < 0) {
        error = causa(errno);
        return std::nullopt;
    }
    const bool escrito = escribir_todo(fd, png);
    // Kept because close may change errno; the message below gives the write's error first, and
    // close's only if the write went well.
    const int e = errno;
    // close is called first in the test, so the descriptor is released even after a failed write,
    // and an error reported only on closing still counts.
    if (::close(fd) != 0 || !escrito) {
        error = causa(escrito ? errno : e);
        ::unlink(nuevo.c_str());
        return std::nullopt;
    }
    // ...then given its name, never in another file's place (nor a link's):
    // a name taken meanwhile moves on to the next.
    for (; n < capturas_max; ++n) {
        const auto archivo = nombre_captura(carpeta, n);
        if (poner_en_su_sitio(nuevo, archivo, true)) return archivo;
        // EEXIST alone moves on to the next number; another error would not be cured by a new
        // name.
        if (errno != EEXIST) {
            error = causa(errno);
            ::unlink(nuevo.c_str());
            return std::nullopt;
        }
    }
    ::unlink(nuevo.c_str());
    error = llenas;
    return std::nullopt;
}

std::optional<ImagenRgb> leer_png(const std::filesystem::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    if (!f) return std::nullopt;
    const std::vector<std::uint8_t> d{std::istreambuf_iterator<char>(f), {}};
    if (d.size() < firma.size() || std::memcmp(d.data(), firma.data(), firma.size()) != 0)
        return std::nullopt;
    std::uint32_t ancho = 0, alto = 0;
    int bits = 0, tipo = -1, entrelazado = 0;
    std::vector<std::uint8_t> paleta, comprimido;
    // A chunk has at least 12 bytes: length, type and CRC, four each.
    for (std::size_t p = firma.size(); p + 12 <= d.size();) {
        const std::uint32_t largo = leer32(&d[p]);
        // The loop's condition keeps this subtraction from wrapping. A length beyond the end of
        // the file ends the reading.
        if (largo > d.size() - p - 12) return std::nullopt;
        const std::string_view nombre(reinterpret_cast<const char*>(&d[p + 4]), 4);
        const std::uint8_t* datos = &d[p + 8];
        // Without this chunk `tipo` stays -1 and the switch below rejects the file.
        if (nombre == "IHDR" && largo >= 13) {
            ancho = leer32(datos);
            alto = leer32(datos + 4);
            bits = datos[8];
            tipo = datos[9];
            entrelazado = datos[12];
        } else if (nombre == "PLTE") {
            paleta.assign(datos, datos + largo);
        } else if (nombre == "IDAT") {
            // The compressed stream may be split over several chunks and is only readable joined,
            // in file order.
            comprimido.insert(comprimido.end(), datos, datos + largo);
        } else if (nombre == "IEND") {
            break;
        }
        p += 12 + largo;
    }
    // Samples a pixel: grey, (alpha), RGB, palette index, grey + alpha, RGBA.
    int muestras = 0;
    switch (tipo) {
        case 0:
        case 3:
            muestras = 1;
            break;
        case 2:
            muestras = 3;
            break;
        case 4:
            muestras = 2;
            break;
        case 6:
            muestras = 4;
            break;
        default:
            return std::nullopt;
    }
    // The limit of 16384 a side bounds the memory: RGBA at most needs 16384 * 65537 bytes, about 1
    // GiB, for the raw rows.
    if (bits != 8 || entrelazado != 0 || ancho == 0 || alto == 0 || ancho > 1 << 14 ||
        alto > 1 << 14)
        return std::nullopt;
    const std::size_t fila = std::size_t(ancho) * muestras;
    std::vector<std::uint8_t> crudo(std::size_t(alto) * (fila + 1));
    uLongf largo = uLongf(crudo.size());
    // The size is known beforehand, so data that inflates to more or to less is refused, and the
    // row loop can index without further checks.
    if (uncompress(crudo.data(), &largo, comprimido.data(), uLong(comprimido.size())) != Z_OK ||
        largo != crudo.size())
        return std::nullopt;

    ImagenRgb img{int(ancho), int(alto), {}};
    img.pixeles.reserve(std::size_t(ancho) * alto);
    // The row above the first counts as zeros.
    std::vector<std::uint8_t> antes(fila, 0), esta(fila);
    for (std::size_t y = 0; y < alto; ++y) {
        const std::uint8_t* r = &crudo[y * (fila + 1)];
        const std::uint8_t filtro = r[0];
        for (std::size_t i = 0; i < fila; ++i) {
            // The left neighbour is the same channel of the pixel before, `muestras` bytes back:
            // in RGB, byte 3 looks at byte 0. The first pixel has zeros there.
            const int a = i >= std::size_t(muestras) ? esta[i - muestras] : 0;
            const int b = antes[i];
            const int c = i >= std::size_t(muestras) ? antes[i - muestras] : 0;
            int x = r[1 + i];
            switch (filtro) {
                case 0:
                    break;
                case 1:
                    x += a;
                    break;
                case 2:
                    x += b;
                    break;
                case 3:
                    // Added as int, so the carry is kept: 255 and 254 give 254.
                    x += (a + b) / 2;
                    break;
                case 4:
                    x += paeth(a, b, c);
                    break;
                default:
                    return std::nullopt;
            }
            // The sum wraps modulo 256, as the filters require: 200 + 100 is stored as 44.
            esta[i] = std::uint8_t(x);
        }
        // Alpha is dropped: grey + alpha and RGBA give only their colour.
        for (std::size_t x = 0; x < ancho; ++x) {
            const std::uint8_t* s = &esta[x * muestras];
            std::uint32_t rgb = 0;
            if (tipo == 0 || tipo == 4) {
                rgb = std::uint32_t(s[0]) * 0x010101;
            } else if (tipo == 3) {
                // All three bytes of the entry must exist: index 15 needs a palette of 48 bytes. A
                // missing palette fails here too.
                if (std::size_t(s[0]) * 3 + 2 >= paleta.size()) return std::nullopt;
                const std::uint8_t* c = &paleta[std::size_t(s[0]) * 3];
                rgb = std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
            } else {
                rgb = std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
            }
            img.pixeles.push_back(rgb);
        }
        // Done after the pixels are taken from `esta`. The old row left in it does no harm, as
        // each byte is written before it is read.
        std::swap(antes, esta);
    }
    return img;
}

}  // namespace plataforma
