#!/usr/bin/env bash
# The fence around the game code, over the symbols its objects reference.
#
# The game (quimpo/, comun/, quimpocero/) reaches the world only through its
# device layer (quimpo/dispositivos/), which stands in for the old PC's
# console, graphics library, files, ports and clock. So a game object may
# reference its own names, the device layer's functions, and the few names of
# the C and C++ libraries listed below; anything else (a host call, a stream
# of the host's, a direct reach into the machine, an SDL call) is a game file
# that forgot what it runs on, and fails here until it is named in the list.
#
# The device layer is under a rule of its own: of the platform it reaches the
# machine (plataforma/maquina) only: never the tape, the desktop program, a
# host, SDL or the browser.
#
# Every object is checked on its own: the rule is the one of its folder.
#
# Usage: valla.sh --maquina OBJS... --fixturas OBJS... --fixturas-dispositivos OBJS...
#                 --objetos OBJS...
#   --maquina      the machine's objects: the names they define are the ones
#                  the device layer may reach;
#   --fixturas     game files that forgot their device include on purpose:
#                  each must be caught by the game's rule;
#   --fixturas-dispositivos  the same for the device layer's rule;
#   --objetos      the programs' objects: none may be caught. An object is the
#                  device layer's when its source lies in quimpo/dispositivos/.
set -uo pipefail

# What a game object may reference besides its own names, whole names
# (extended regular expressions over the demangled names).
permitidos=(
    # The game's own namespaces; the device layer's functions (printf,
    # _setvideomode, int33, ...) live in the game's namespace.
    'quimpo::.*' 'comun::.*' 'quimpocero::.*'
    # Strings and memory, as the game's rules write them (and as the compiler
    # emits them for copies and clears).
    'snprintf' 'strcpy' 'strlen' 'strcmp' 'memcmp' 'memcpy' 'memmove' 'memset'
    # errno, as the disk's failures set it.
    '__errno_location'
    # The C streams that the device layer opens on the machine's disk (a
    # stream is the disk's: opening one is the device layer's).
    'fread' 'fwrite' 'fseek' 'ferror' 'fclose'
    # What the C++ compiler emits for new and delete, exceptions and the
    # containers' checks.
    'operator (new|delete)(\[\])?\(.*\)' '__gxx_personality_v0' '_Unwind_Resume' '__cxa_[a-z_]+'
    'std::__throw_[a-z_]+\(.*\)' 'std::allocator<char>::~?allocator\(.*\)'
    'vtable for __cxxabiv1::__[a-z_]+' '__stack_chk_fail' '_GLOBAL_OFFSET_TABLE_'
    # The sanitizers' hooks (the sanitizer build).
    '__(asan|ubsan|sanitizer)_.*'
)
# The reset utility ignores the file-size signal (a write past a size limit
# is then an error it reports), and the question it
# asks before emptying the table names the folder it empties (the current
# one): these names, in its own objects only.
permitidos_quimpocero=(
    'signal' 'std::filesystem::current_path(\[abi:cxx11\])?\(std::error_code&\)'
    'std::filesystem::__cxx11::path::.*' 'std::_V2::system_category\(\)'
)
# What the device layer may not reference: the platform's names the machine
# does not define are checked apart (they are the tape's, the desktop
# program's, the hosts'); these are the hosts' libraries.
prohibidos_dispositivos='(SDL|IMG|Mix)_.*|emscripten_.*|X[A-Z][A-Za-z]*|_?alsa_.*|snd_.*'

# The names an object references, demangled, one a line.
referencias() {
    nm -u -C --format=posix "$1" | sed -E 's/ [Uvw]( .*)?$//' | sort -u
}
# The names objects define, demangled, one a line: all of them (the
# machine's), or only their own code and data (`fuertes`: not the inline
# functions and templates of the headers they include, which an object
# defines weakly for itself).
definidos() {
    local tipos='[A-Za-z]'
    [ "$1" = fuertes ] && tipos='[TDBRGS]'
    shift
    for o in "$@"; do nm --defined-only -C --format=posix "$o"; done |
        sed -nE "s/ $tipos [0-9a-f]*( [0-9a-f]*)?\$//p" | sort -u
}

# The references of one object that its folder's rule does not allow.
fuera_de_regla() {
    local obj=$1
    case "$obj" in
        *.dir/quimpo/dispositivos/* | dispositivos:*)
            referencias "${obj#dispositivos:}" | grep -vxF -f "$propios" | {
                grep -xE "plataforma::.*|$prohibidos_dispositivos" | grep -vxF -f "$maquina" || true
            }
            ;;
        *)
            local reglas=("${permitidos[@]}")
            [[ $obj == *.dir/quimpocero/* ]] && reglas+=("${permitidos_quimpocero[@]}")
            referencias "$obj" | grep -vxF -f "$propios" | grep -vxE -f <(printf '%s\n' "${reglas[@]}")
            ;;
    esac
}

command -v nm >/dev/null || { echo "nm is missing (binutils)" >&2; exit 1; }
objs_maquina=() fixturas=() objetos=()
destino=
for a in "$@"; do
    case "$a" in
        --maquina | --fixturas | --fixturas-dispositivos | --objetos) destino=$a ;;
        *)
            case "$destino" in
                --maquina) objs_maquina+=("$a") ;;
                --fixturas) fixturas+=("$a") ;;
                --fixturas-dispositivos) fixturas+=("dispositivos:$a") ;;
                --objetos) objetos+=("$a") ;;
                *) echo "usage: $0 --maquina OBJS... --fixturas OBJS... --objetos OBJS..." >&2; exit 2 ;;
            esac
            ;;
    esac
done
[ ${#objs_maquina[@]} -gt 0 ] && [ ${#fixturas[@]} -gt 0 ] && [ ${#objetos[@]} -gt 0 ] ||
    { echo "usage: $0 --maquina OBJS... --fixturas OBJS... --objetos OBJS..." >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
maquina=$tmp/maquina propios=$tmp/propios
definidos todos "${objs_maquina[@]}" >"$maquina"
# The programs' own names: what their objects define (the device layer's
# functions, the reset utility's renamed main).
definidos fuertes "${objetos[@]}" | grep -v '^plataforma::' >"$propios"

fallos=0
for obj in "${fixturas[@]}"; do
    r=$(fuera_de_regla "$obj")
    if [ -z "$r" ]; then
        echo "the fence lets through ${obj#dispositivos:}, which reaches past its rule" >&2
        fallos=1
    else
        echo "caught $(basename "$(dirname "$(dirname "${obj#dispositivos:}")")"): $(tr '\n' ' ' <<<"$r")"
    fi
done
for obj in "${objetos[@]}"; do
    r=$(fuera_de_regla "$obj")
    if [ -n "$r" ]; then
        echo "$obj references what its folder's rule does not allow (name it in $0 if it belongs):" >&2
        sed 's/^/    /' <<<"$r" >&2
        fallos=1
    fi
done
[ $fallos -eq 0 ] && echo "fence: ${#fixturas[@]} fixtures caught, ${#objetos[@]} objects within their rule"
exit $fallos
