#!/usr/bin/env bash
# The fence around the game code: no object file of the programs (quimpo/,
# quimpocero/, comun/) may reach, from the host's C and C++ libraries, a call
# that the machine's devices stand in for: console input and output, the
# command interpreter, the exit, the clock and sleeping, files and folders.
# A game file that forgets its device include still compiles and then calls
# the host's own printf or system; its undefined symbols give it away.
#
# Usage: valla.sh FIXTURE_OBJECTS... -- GAME_OBJECTS...
# Every fixture object (a game file with its include forgotten on purpose)
# must be caught, and no game object may be.
set -uo pipefail

# Plain C names, matched whole.
prohibidos=(
    # console input and output
    printf vprintf puts putchar putchar_unlocked scanf vscanf getchar getchar_unlocked gets
    perror stdin stdout stderr __isoc99_scanf __isoc99_vscanf __printf_chk __vprintf_chk
    # the command interpreter, other programs
    system popen execl execlp execle execv execvp execve fork vfork posix_spawn posix_spawnp
    # the exit
    exit _exit _Exit quick_exit
    # the clock and sleeping
    clock time gettimeofday clock_gettime ftime sleep usleep nanosleep clock_nanosleep
    # files and folders
    fopen fopen64 freopen freopen64 fdopen fopencookie tmpfile tmpfile64 open open64 openat
    openat64 creat creat64 __open_2 __open64_2 __openat_2 opendir fdopendir mkstemp mkostemp
    remove rename unlink mkdir rmdir stat lstat fstat stat64 lstat64 __xstat __lxstat access
)
# Demangled C++ names: streams on files, the file system's operations (paths
# themselves are only strings), the clocks.
prohibidos_cpp='std::basic_(i|o)?fstream|std::basic_filebuf|std::filesystem::(__cxx11::)?(directory_iterator|recursive_directory_iterator|status|symlink_status|file_size|exists|create|remove|rename|copy|permissions|is_)|std::chrono::[^ ]*::now\(\)|std::this_thread::sleep'

# Prints the forbidden references of one object, one a line.
referencias() {
    local obj=$1
    {
        nm -u --format=posix "$obj" | awk '{print $1}' | sed 's/@.*//' | grep -xF -f <(printf '%s\n' "${prohibidos[@]}")
        nm -u -C --format=posix "$obj" | sed 's/ U *$//; s/ U .*$//' | grep -E "^($prohibidos_cpp)"
    } | sort -u
}

fixturas=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do fixturas+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
[ ${#fixturas[@]} -gt 0 ] && [ $# -gt 0 ] || { echo "usage: $0 FIXTURES... -- OBJECTS..." >&2; exit 2; }
command -v nm >/dev/null || { echo "nm is missing (binutils)" >&2; exit 1; }

fallos=0
for obj in "${fixturas[@]}"; do
    if [ -z "$(referencias "$obj")" ]; then
        echo "the fence lets through $(basename "$obj"), which calls the host's library" >&2
        fallos=1
    fi
done
for obj in "$@"; do
    r=$(referencias "$obj")
    if [ -n "$r" ]; then
        echo "$(basename "$obj") calls the host's library where a device stands in:" >&2
        sed 's/^/    /' <<<"$r" >&2
        fallos=1
    fi
done
[ $fallos -eq 0 ] && echo "fence: ${#fixturas[@]} fixtures caught, $# objects clean"
exit $fallos
