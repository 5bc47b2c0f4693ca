// Fuzz target for the reader of the file of champions: any bytes at all, read
// into the table, sorted, written back and read again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quimpo/tabla.hpp"

namespace {

void falla(const char* que) {
    std::fprintf(stderr, "marcador fuzz: %s\n", que);
    std::abort();
}

std::size_t largo_nombre(const char* n) {
    std::size_t i = 0;
    while (i < 20 && n[i] != '\0') ++i;
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    using quimpo::lista;
    quimpo::inicia_marcador();
    // The first byte chooses what the table held before this file was read.
    if (largo > 0 && (datos[0] & 1)) quimpo::tabla_en_blanco();

    std::vector<unsigned char> copia(datos, datos + largo);
    std::FILE* pf = copia.empty() ? std::tmpfile() : fmemopen(copia.data(), copia.size(), "rb");
    if (pf == nullptr) return 0;
    quimpo::lee_tabla(pf);
    std::fclose(pf);

    // Every name read has its zero byte within the field, and at most 19 characters.
    for (const auto& e : lista)
        if (largo_nombre(e.nombre) > 19) falla("a name without its terminator");
    // Whole records read are taken as they are.
    for (std::size_t t = 0; t < 11 && (t + 1) * 22 <= largo; ++t) {
        const auto* r = datos + t * 22;
        if (lista[t].puntos != std::int16_t(std::uint16_t(r[0] | (r[1] << 8))))
            falla("points not read little-endian");
        if (std::strncmp(lista[t].nombre, reinterpret_cast<const char*>(r + 2), 19) != 0)
            falla("a name not read as it is");
    }

    // The sort keeps every entry, puts the ranked table in order and leaves the spare alone.
    std::vector<std::pair<int, std::string>> antes, despues;
    for (int t = 0; t < 10; ++t) antes.emplace_back(lista[t].puntos, lista[t].nombre);
    const std::string repuesto = lista[10].nombre;
    quimpo::ordena_tabla();
    for (int t = 0; t < 10; ++t) despues.emplace_back(lista[t].puntos, lista[t].nombre);
    for (int t = 1; t < 10; ++t)
        if (lista[t - 1].puntos > lista[t].puntos) falla("the ranked table out of order");
    if (repuesto != lista[10].nombre) falla("the spare record moved");
    auto ordenadas = [](auto v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    if (ordenadas(antes) != ordenadas(despues)) falla("the sort lost or made an entry");

    // Written back and read again, the table is the same.
    unsigned char salida[242 + 1] = {};
    std::FILE* ps = fmemopen(salida, sizeof salida, "wb");
    if (ps == nullptr) return 0;
    if (!quimpo::escribe_tabla(ps)) falla("the table could not be written");
    std::fflush(ps);
    if (std::ftell(ps) != 242) falla("the table written is not 242 bytes");
    std::fclose(ps);
    comun::listado escrita[11];
    std::memcpy(escrita, lista, sizeof escrita);
    quimpo::inicia_marcador();
    std::FILE* pl = fmemopen(salida, 242, "rb");
    if (pl == nullptr) return 0;
    quimpo::lee_tabla(pl);
    std::fclose(pl);
    for (int t = 0; t < 11; ++t)
        if (lista[t].puntos != escrita[t].puntos ||
            std::strcmp(lista[t].nombre, escrita[t].nombre) != 0)
            falla("the table read back differs");
    return 0;
}
