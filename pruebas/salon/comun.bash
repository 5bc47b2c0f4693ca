# Shared by the hall of fame's test and measurement scripts (sourced): the
# server started on a free port and stopped. The script sets $salon (the
# server's program) and $T (its temporary folder) before it starts one.
servidores=()

# Starts the server with the given options (and the caller's environment) on
# a free port, what it prints in a file of $T; once it says where it is, sets
# $url (http://127.0.0.1:PORT) and $linea (the line it printed). A server
# that says nothing of the kind within 10 s ends the script.
arrancar() {
    local salida i
    salida=$(mktemp "$T/servidor.XXXXXX")
    "$salon" --puerto 0 "$@" >"$salida" 2>&1 &
    servidores+=($!)
    for i in $(seq 100); do
        linea=$(grep -m 1 '^El salón de la fama está en http://127\.0\.0\.1:[0-9]*/' "$salida" || true)
        if [ -n "$linea" ]; then
            url=$(sed 's|^El salón de la fama está en \(http://127\.0\.0\.1:[0-9]*\)/.*|\1|' <<<"$linea")
            return 0
        fi
        sleep 0.1
    done
    echo "the server did not start: $(cat "$salida")"
    exit 1
}

# Stops every server started, and waits for each to end.
parar_servidores() {
    local p
    for p in "${servidores[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    servidores=()
}
