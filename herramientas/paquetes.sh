# Installs the Debian packages that are missing: as root with apt-get, else
# through sudo, else it prints the one line to run and stops.
# Usage (sourced): instalar_paquetes paquete...
instalar_paquetes() {
    local faltan=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
    done
    [ ${#faltan[@]} -eq 0 ] && return 0
    echo "Instalando: ${faltan[*]}"
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
    if [ "$(id -u)" -eq 0 ]; then
        "${apt[@]}" update -q && "${apt[@]}" install -y -q --no-install-recommends "${faltan[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "${apt[@]}" update -q && sudo "${apt[@]}" install -y -q --no-install-recommends "${faltan[@]}"
    else
        echo "Faltan paquetes. Ejecute esto como root y vuelva a probar:" >&2
        echo "  apt-get install ${faltan[*]}" >&2
        exit 1
    fi
}

# What building and playing need (the hall of fame server too: HTTP,
# SQLite, PostgreSQL's client, and SHA-256 from OpenSSL).
PAQUETES_JUEGO=(g++ cmake make pkg-config libsdl2-dev console-setup-linux
                xfonts-75dpi zlib1g-dev libasound2-dev libx11-dev libxext-dev
                libcpp-httplib-dev libsqlite3-dev libpq-dev libssl-dev)
# What the browser build needs besides (./jugar --web): Emscripten, the
# JavaScript runtime its compiler runs on, and a plain static server.
PAQUETES_WEB=(emscripten nodejs python3)
# What the tests need besides.
PAQUETES_PRUEBAS=(libgtest-dev libbenchmark-dev xvfb xauth xdotool sox imagemagick
                  fonts-wine clang libclang-rt-14-dev clang-format desktop-file-utils openbox
                  python3 chromium lintian dpkg-dev appstream man-db x11-utils curl
                  postgresql)
# The browser test's driver comes through npm. A Node.js from elsewhere than
# Debian carries its own npm, which Debian's npm package conflicts with.
command -v npm >/dev/null 2>&1 || PAQUETES_PRUEBAS+=(npm)
# What the measurements of pruebas/medidas/ need besides (run by hand, not by
# the tests): a sound server with its null sink, the PC emulator of the anchor
# and the assembler of its programs, and the HTTP load generator.
PAQUETES_MEDIDAS=("${PAQUETES_PRUEBAS[@]}" pulseaudio pulseaudio-utils dosbox nasm wrk)

# Debian's emcc finds its JavaScript modules only through NODE_PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
