#!/usr/bin/env bash
# Makes the Debian package quimpo_VERSION_ARCH.deb: a Release build of its own
# (no tests; the player's commands in /usr/games and the programs proper in
# /usr/lib/games/quimpo/, as Debian keeps games that need a folder to work
# in), configured and installed for /usr by cpack, its dependencies found from
# the shared libraries the programs link. Prints the package's path on its
# last line.
# Usage: herramientas/paquete_deb.sh [BUILD_FOLDER]   (default: build-deb)
set -euo pipefail
fuente=$(cd "$(dirname "$0")/.." && pwd)
carpeta=${1:-$fuente/build-deb}
cmake -S "$fuente" -B "$carpeta" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DQUIMPO_WERROR=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
      -DQUIMPO_PROGRAMAS_DIR=lib/games/quimpo >/dev/null
cmake --build "$carpeta" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
rm -rf "$carpeta/paquete"
(cd "$carpeta" && cpack -G DEB >/dev/null)
ls "$carpeta"/paquete/quimpo_*.deb
