# Shared by the Windows tests: wine with the run's own prefix, a scratch folder, failing loudly.
# Set by CTest: REPO (the source tree), WINDOWS_BUILD (the cross build's programs),
# WINEPREFIX (made by windows.wine_prefix), REPLAY, STAGES (the Linux programs), PROBE.
set -u
export LC_ALL=C.UTF-8
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export SDL_AUDIODRIVER=dummy

fail() {
    echo "FAIL: $*" >&2
    [ -n "${WORK:-}" ] && echo "(files kept in $WORK)" >&2
    KEEP=1
    exit 1
}

windows_cleanup() {
    local pid
    for pid in ${PIDS:-}; do kill -KILL "$pid" 2>/dev/null; done
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if [ "${KEEP:-0}" = 0 ] && [ -n "${WORK:-}" ]; then rm -rf "$WORK"; fi
}

windows_begin() {
    for v in REPO WINDOWS_BUILD WINEPREFIX; do
        [ -n "${!v:-}" ] || fail "$v is not set (run through ctest)"
    done
    [ -d "$WINEPREFIX/drive_c" ] || fail "no wine prefix in $WINEPREFIX (the fixture windows.wine_prefix makes it)"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/brakmoor-windows.XXXXXX")
    PIDS=""
    trap windows_cleanup EXIT
    trap 'exit 1' INT TERM
}

# A folder holding the game's files, as a player's game folder does.
game_folder() {
    mkdir -p "$1"
    for d in data graphic music; do ln -s "$REPO/$d" "$1/$d"; done
}

poll() {
    local limit=$1
    shift
    local deadline=$((${EPOCHREALTIME//[.,]/} + limit * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME//[.,]/}" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
