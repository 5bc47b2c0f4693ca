# Shared by the hall of fame's test and measurement scripts (sourced): the
# server started on a free port and stopped, and a private PostgreSQL
# cluster. The script sets $salon (the server's program) and $T (its
# temporary folder) before it starts either.
servidores=()

# PostgreSQL's programs ($pg, empty when no server is installed), run as
# nobody when the script runs as root: the server refuses to run as root.
pg=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
como=()
[ "$(id -u)" = 0 ] && como=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# Makes and starts a cluster in $T/pg, with the given server options, reached
# only on a Unix socket in $T/enchufe; sets $postgres, its connection string.
arrancar_postgres() {
    chmod 755 "$T"
    mkdir "$T/pg" "$T/enchufe"
    [ ${#como[@]} -eq 0 ] || chown 65534:65534 "$T/pg" "$T/enchufe"
    "${como[@]}" "$pg/initdb" -D "$T/pg" -A trust -U salon >"$T/initdb.log" 2>&1 ||
        { cat "$T/initdb.log"; exit 1; }
    "${como[@]}" "$pg/pg_ctl" -D "$T/pg" -w -l "$T/enchufe/registro" \
        -o "-c listen_addresses= -c unix_socket_directories=$T/enchufe $*" start >/dev/null ||
        { cat "$T/enchufe/registro"; exit 1; }
    postgres="postgresql:///postgres?host=$T/enchufe&user=salon"
}

# Stops the cluster, if one was made (MODE: pg_ctl's, immediate by default).
parar_postgres() {
    [ -n "$pg" ] && [ -d "$T/pg" ] || return 0
    "${como[@]}" "$pg/pg_ctl" -D "$T/pg" -m "${1:-immediate}" stop >/dev/null 2>&1 || true
}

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
