#!/usr/bin/env python3
"""The fence over the include graph and the libraries' links.

The code is in parts, each a folder, and a part reaches only the parts below
it: the machine (plataforma/maquina) < the tape (plataforma/cinta) < the
desktop program (plataforma/escritorio) < the hosts (plataforma/sdl,
plataforma/web, which never reach each other). Apart from them, the game
(quimpo/) and the reset utility (quimpocero/) over the record layout
(comun/) and the game's device layer (quimpo/dispositivos/), which alone
reaches the machine. Where the game meets the platform: the game as the
hosts' start-ups hand it to a run (plataforma/programa), which both start-ups
reach and no host's own code does.

Usage: inclusiones.py ROOT [BAD_ROOT]
Checks every `#include` of ROOT's parts and every `target_link_libraries` of
its CMake files. BAD_ROOT is a tree laid out as ROOT whose lines marked
`mal` must each be caught, and whose other lines must not be.
"""
import pathlib
import re
import sys

# Folder -> part; the longest folder that holds a file names its part.
PARTES = {
    'plataforma/maquina': 'maquina',
    'plataforma/cinta': 'cinta',
    'plataforma/escritorio': 'escritorio',
    'plataforma/sdl': 'sdl',
    'plataforma/web': 'web',
    'plataforma/programa': 'programa',
    'comun': 'comun',
    'quimpo/dispositivos': 'dispositivos',
    'quimpo': 'juego',
    'quimpocero': 'quimpocero',
    # A host's start-up is the program: where the game meets its host.
    'plataforma/sdl/arranque.cpp': 'programa_sdl',
    'plataforma/web/arranque.cpp': 'programa_web',
}
# The parts whose files a part's files may include (its own among them).
# The browser build has no desktop program.
ALCANCE = {
    'maquina': {'maquina'},
    'cinta': {'maquina', 'cinta'},
    'escritorio': {'maquina', 'cinta', 'escritorio'},
    'sdl': {'maquina', 'cinta', 'escritorio', 'sdl'},
    'web': {'maquina', 'cinta', 'web'},
    'comun': {'comun'},
    'dispositivos': {'dispositivos', 'maquina'},
    'juego': {'juego', 'comun', 'dispositivos'},
    'quimpocero': {'quimpocero', 'comun', 'dispositivos'},
    'programa': {'maquina', 'cinta', 'comun', 'juego', 'programa'},
    'programa_sdl': {'maquina', 'cinta', 'escritorio', 'sdl', 'comun', 'juego', 'programa',
                     'programa_sdl'},
    'programa_web': {'maquina', 'cinta', 'web', 'comun', 'juego', 'programa', 'programa_web'},
}
# The C and C++ standard headers: all the game's parts may include from the
# system.
ESTANDAR = set('''
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath compare complex concepts condition_variable coroutine csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
execution expected filesystem format forward_list fstream functional future initializer_list
iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version
'''.split())
# The code whose system headers are the standard ones only.
SOLO_ESTANDAR = {'comun', 'dispositivos', 'juego', 'quimpocero', 'programa'}
# The hosts' libraries: SDL, X, ALSA (the window's) and Emscripten (the
# page's). Only their host includes them.
ANFITRIONES = [
    (re.compile(r'(SDL2/)?SDL(_[a-z0-9_]+)?\.h|X11/.*|alsa/.*'), {'sdl', 'programa_sdl'}),
    (re.compile(r'emscripten(/.*|\.h)'), {'web', 'programa_web'}),
]

# The libraries of the parts, and what each may link of ours and of the
# system. Executables (the programs, the tools) link what they need.
BIBLIOTECAS = {
    'maquina': ('maquina', set()),
    'cinta': ('cinta', {'maquina'}),
    'escritorio': ('escritorio', {'cinta', 'maquina'}),
    'anfitrion_sdl': ('sdl', {'escritorio', 'cinta', 'maquina'}),
    'comun': ('comun', set()),
    'juego': ('juego', {'maquina', 'comun'}),
    'quimpocero_web': ('quimpocero', {'comun', 'maquina', 'juego'}),
    'programa': ('programa', {'juego', 'cinta', 'comun', 'maquina'}),
}
EXTERNAS = {
    'sdl': re.compile(r'(SDL2|X11|ALSA|ZLIB)::.*|PkgConfig::HTTPLIB'),
}

INCLUSION = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')


def parte(relativa):
    mejor = None
    for carpeta, p in PARTES.items():
        if relativa == carpeta or relativa.startswith(carpeta + '/'):
            if mejor is None or len(carpeta) > len(mejor[0]):
                mejor = (carpeta, p)
    return mejor[1] if mejor else None


def fuentes(raiz):
    for carpeta in PARTES:
        d = raiz / carpeta
        if d.is_dir():
            for f in sorted(d.iterdir()):
                if f.is_file() and f.suffix in ('.cpp', '.hpp', '.h'):
                    yield f


def revisar_inclusiones(raiz):
    """(file, line number, complaint) for each include out of its part's reach."""
    for f in fuentes(raiz):
        relativa = f.relative_to(raiz).as_posix()
        mia = parte(relativa)
        for n, linea in enumerate(f.read_text(errors='replace').splitlines(), 1):
            m = INCLUSION.match(linea)
            if not m:
                continue
            clase, nombre = m.groups()
            if clase == '"':
                suya = parte(nombre)
                if suya is None:
                    yield f, n, f'"{nombre}" is in no part'
                elif suya not in ALCANCE[mia]:
                    yield f, n, f'{mia} includes "{nombre}" of {suya}'
                continue
            for patron, anfitrion in ANFITRIONES:
                if patron.fullmatch(nombre) and mia not in anfitrion:
                    yield f, n, f'{mia} includes <{nombre}>, a host\'s own'
                    break
            else:
                if mia in SOLO_ESTANDAR and nombre not in ESTANDAR:
                    yield f, n, f'{mia} includes <{nombre}>, no standard header'


def archivos_cmake(raiz):
    for f in [raiz / 'CMakeLists.txt', *sorted((raiz / 'cmake').glob('*.cmake')),
              *sorted((raiz / 'herramientas').glob('*/CMakeLists.txt'))]:
        if f.is_file():
            yield f


def revisar_enlaces(raiz):
    """(file, line number, complaint) for each link against the parts' order."""
    for f in archivos_cmake(raiz):
        texto = re.sub(r'#[^\n]*', '', f.read_text())
        for m in re.finditer(r'\b(add_library|target_link_libraries)\s*\(([^)]*)\)', texto):
            n = texto.count('\n', 0, m.start()) + 1
            palabras = m.group(2).split()
            if not palabras:
                continue
            objetivo = palabras[0]
            if m.group(1) == 'add_library':
                # A new library of the parts' own CMake files must be named
                # in the table, with what it may link.
                if 'herramientas' not in f.parts and objetivo not in BIBLIOTECAS:
                    yield f, n, f'the library {objetivo} is not in the table of parts'
                continue
            if objetivo not in BIBLIOTECAS:
                continue
            mia, alcance = BIBLIOTECAS[objetivo]
            for p in palabras[1:]:
                if p in ('PUBLIC', 'PRIVATE', 'INTERFACE') or p.startswith('$'):
                    continue
                if p in BIBLIOTECAS:
                    if p not in alcance:
                        yield f, n, f'{objetivo} links {p}, a part not below it'
                elif not (mia in EXTERNAS and EXTERNAS[mia].fullmatch(p)):
                    yield f, n, f'{objetivo} links {p}, which only a host links'


def revisar(raiz):
    return sorted(set(revisar_inclusiones(raiz)) | set(revisar_enlaces(raiz)), key=lambda q: (str(q[0]), q[1]))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    raiz = pathlib.Path(sys.argv[1])
    fallos = 0
    quejas = revisar(raiz)
    for f, n, queja in quejas:
        print(f'{f}:{n}: {queja}', file=sys.stderr)
        fallos = 1
    if len(sys.argv) == 3:
        # The bad tree: exactly its marked lines are caught.
        malo = pathlib.Path(sys.argv[2])
        cogidas = {(f, n) for f, n, _ in revisar(malo)}
        marcadas = set()
        for f in [*fuentes(malo), *archivos_cmake(malo)]:
            for n, linea in enumerate(f.read_text().splitlines(), 1):
                if re.search(r'(//|#) mal\b', linea):
                    marcadas.add((f, n))
        for f, n in sorted(marcadas - cogidas):
            print(f'{f}:{n}: the fence lets this through', file=sys.stderr)
            fallos = 1
        for f, n in sorted(cogidas - marcadas):
            print(f'{f}:{n}: the fence catches this, which is within its part', file=sys.stderr)
            fallos = 1
        if not fallos:
            print(f'includes and links: {len(marcadas)} wrong ones caught')
    if not fallos:
        print('includes and links: every part reaches only below it')
    return fallos


if __name__ == '__main__':
    sys.exit(main())
