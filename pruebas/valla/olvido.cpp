// A game file that forgot its device include, on purpose: the fence must
// catch it. Built once for each kind of call (OLVIDO = 1 .. 5).
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quimpo {

int olvido() {
#if OLVIDO == 1
    return printf("\x1b[%d;%df", 14, 20);
#elif OLVIDO == 2
    return system("type leeme.doc");
#elif OLVIDO == 3
    exit(1);
#elif OLVIDO == 4
    return int(clock());
#else
    std::FILE* pf = std::fopen("marcador.dat", "r+b");
    return pf != nullptr;
#endif
}

}  // namespace quimpo
