// The program shell, run whole on the bench.
#include <gtest/gtest.h>

#include "pruebas/banco/banco.hpp"
#include "quimpo/main.hpp"

namespace {

TEST(Programa, PreguntaElSonidoYTerminaAlDecirQueNo) {
    banco::Guion g;
    g.linea("0").tecla(' ').tecla(' ').tecla(' ').tecla('n');
    auto r = banco::ejecutar(quimpo::main, g);
    ASSERT_TRUE(r.bien()) << r.error;
    EXPECT_EQ(r.estado, 0);
}

}  // namespace
