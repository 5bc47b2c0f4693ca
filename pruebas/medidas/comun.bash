# Shared by the measurement scripts, run by hand as
#   bash pruebas/medidas/SCRIPT.sh [BUILD_FOLDER]      (default: build)
# It hands the real-window tests' helpers the folders they expect (the build
# holds the programs) and, through them, restarts the script in its own Xvfb.
AQUI_MEDIDAS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RAIZ=$(cd "$AQUI_MEDIDAS/../.." && pwd)
if [ -z "${QUIMPO_EN_XVFB:-}" ]; then
    CONS=$(cd "${1:-$RAIZ/build}" && pwd)
    set -- "$CONS" "$RAIZ" "$CONS"
fi
source "$RAIZ/pruebas/ventana/comun.bash"
