# Shared by the end-to-end scripts: a private X server, a prepared game folder, and polling.
# Set by CTest: BRAKMOOR (the game), PROBE (probe.cpp), REPO (the source tree).
# Every script sources this and then calls e2e_begin.

set -u
export LC_NUMERIC=C  # decimal points in the numbers the scripts read and print
# The game draws its own texts whatever the desktop's language, so its windows and traces match
# the replay runner's; language.sh sets the language variables itself.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

e2e_log() { echo "[$(date +%T.%3N)] $*"; }

fail() {
    echo "FAIL: $*" >&2
    [ -n "${WORK:-}" ] && echo "(files kept in $WORK)" >&2
    KEEP=1
    exit 1
}

# Runs "$@" every 0.1 s until it succeeds or SECONDS_LIMIT (first argument) passes.
poll() {
    local limit=$1
    shift
    local deadline=$((${EPOCHREALTIME//[.,]/} + limit * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME//[.,]/}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

now_ms() { echo $((${EPOCHREALTIME//[.,]/} / 1000)); }

e2e_cleanup() {
    local pid
    for pid in ${E2E_PIDS:-}; do
        kill -KILL "$pid" 2>/dev/null
    done
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if [ "${KEEP:-0}" = 0 ] && [ -n "${WORK:-}" ]; then rm -rf "$WORK"; fi
}

# A temp folder, a private X server on a free display, and a folder the game runs in.
e2e_begin() {
    for v in BRAKMOOR PROBE REPO; do
        [ -n "${!v:-}" ] || fail "$v is not set (run through ctest)"
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/brakmoor-e2e.XXXXXX")
    E2E_PIDS=""
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM

    # The one-instance lock lives in the runtime folder: a private one keeps these tests
    # clear of a game the developer is playing, and of each other.
    export XDG_RUNTIME_DIR=$WORK/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    # The window's remembered settings: a fresh, private folder, never the developer's own.
    export XDG_CONFIG_HOME=$WORK/config
    mkdir "$XDG_CONFIG_HOME"
    # Recorded runs (and a log that cannot go where the game runs): private too.
    export XDG_STATE_HOME=$WORK/state

    # -displayfd lets the server pick a free display number itself: no races between tests.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    poll 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(head -n1 "$WORK/display")
    unset WAYLAND_DISPLAY
    export SDL_VIDEODRIVER=x11

    GAME_DIR=$WORK/game
    mkdir "$GAME_DIR"
    for d in data graphic music; do
        ln -s "$REPO/$d" "$GAME_DIR/$d"
    done
}

# Starts the game in folder $1 (GAME_DIR when absent or empty) with the options that follow, its
# output in GAME_OUT ($WORK/game.out unless set); sets GAME_PID.
start_game() {
    local dir=${1:-$GAME_DIR}
    [ $# -gt 0 ] && shift
    (cd "$dir" && exec "$BRAKMOOR" "$@") >"${GAME_OUT:-$WORK/game.out}" 2>&1 &
    GAME_PID=$!
    E2E_PIDS="$E2E_PIDS $GAME_PID"
}

# Closes the game's window and expects it to end cleanly.
close_game() {
    "$PROBE" close "$WIN"
    wait_exit "$GAME_PID" 10
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing the window"
}

# Waits for the game's window; sets WIN.
wait_window() {
    WIN=$("$PROBE" wait-window Brakmoor "${1:-15}") || fail "no window captioned Brakmoor appeared"
}

running() { kill -0 "$1" 2>/dev/null; }

# Waits (up to $2 seconds) for process $1 to end; sets EXIT_CODE.
wait_exit() {
    local pid=$1 limit=${2:-10}
    poll "$limit" sh -c "! kill -0 $pid 2>/dev/null" || fail "process $pid did not end within ${limit} s"
    wait "$pid"
    EXIT_CODE=$?
}

# Screenshot $WORK/$1.png; $WORK/$1.time holds when it was taken (epoch milliseconds).
shot() { "$PROBE" shot "$WIN" "$WORK/$1.png" >"$WORK/$1.time" || fail "screenshot $1 failed"; }

# The geometry once the game has switched to its 800 x 600 screen.
client_is_800x600() {
    local g
    g=$("$PROBE" geometry "$WIN") || return 1
    set -- $g
    [ "$3" = 800 ] && [ "$4" = 600 ]
}

# Keys reach the focused window through XTEST, as from a keyboard. A key is held for a few
# frames so the game's once-per-frame sampling cannot miss it.
focus_game() { "$PROBE" focus "$WIN"; }
press() {
    xdotool keydown "$1" && sleep "${2:-0.12}" && xdotool keyup "$1"
}

# Title screen: most of the window looks like the title picture (its colour key shows black).
title_shown() {
    local s
    "$PROBE" shot "$WIN" "$WORK/title.png" >/dev/null 2>&1 || return 1
    s=$("$PROBE" similar "$WORK/title.png" "$REPO/graphic/タイトル.bmp" 8 40,190,40) || return 1
    awk -v s="$s" 'BEGIN { exit !(s >= 0.9) }'
}

# The board: both frame strips wholly in the frame blue (boxes (0,0)-(11,600), (0,0)-(589,11)).
board_shown() {
    "$PROBE" shot "$WIN" "$WORK/board.png" >/dev/null 2>&1 || return 1
    local left top
    left=$("$PROBE" count "$WORK/board.png" 24 113 177 0 0 0 11 600) || return 1
    top=$("$PROBE" count "$WORK/board.png" 24 113 177 0 0 0 589 11) || return 1
    [ "$left" = $((11 * 600)) ] && [ "$top" = $((589 * 11)) ]
}

# A Log.txt line that mentions frames presented, and the number in it.
log_frames() {
    grep -oE '[0-9]+ frames presented' "$1" | grep -oE '[0-9]+' | tail -n1
}

# --- The panel's stage clock, read off the screen ---
# Its digit shapes are cut from the replay runner's pictures of the first ten play frames of
# stage 1, when the clock shows 0:00:00 to 0:00:09: the same drawing code and font as the
# window's. The minute digit's cell: "ステージ経過時間 " is eight full-width characters
# and a space of the 16-pixel fixed-pitch face after x = 590.
CLOCK_X=726
CLOCK_Y=324
make_clock_glyphs() {
    local dir=$WORK/replay first args d
    mkdir -p "$dir"
    for d in data graphic music; do ln -sfn "$REPO/$d" "$dir/$d"; done
    printf '2 keys R\n3 keys\n' >"$dir/input.txt"
    (cd "$dir" && "$REPLAY" --frames 200 --input input.txt --trace trace.jsonl) >"$dir/out.txt" 2>&1 ||
        fail "the replay runner failed: $(cat "$dir/out.txt")"
    # The trace is written after each frame, when the clocks have advanced: the frame that
    # showed 0:00:00 leaves stageFrames at 1.
    first=$(grep -E '"scene": ?3[,}]' "$dir/trace.jsonl" | grep -E '"stageFrames": ?1[,}]' | head -n1 |
        grep -oE '"frame": ?[0-9]+' | grep -oE '[0-9]+')
    [ -n "$first" ] || fail "the replay of R never reached play"
    args=()
    for d in 0 1 2 3 4 5 6 7 8 9; do args+=(--screenshot "$((first + d)):clock$d.png"); done
    (cd "$dir" && "$REPLAY" --frames $((first + 9)) --input input.txt "${args[@]}") >"$dir/out.txt" 2>&1 ||
        fail "the replay runner failed: $(cat "$dir/out.txt")"
    GLYPHS=$WORK/glyphs.txt
    "$PROBE" glyphs "$GLYPHS" 10 10 10 $((CLOCK_X + 6 * 8)) "$CLOCK_Y" 8 16 "$dir"/clock{0,1,2,3,4,5,6,7,8,9}.png ||
        fail "could not cut the clock's digits from the replay's pictures"
    # The reference pictures must read back as what they show.
    [ "$("$PROBE" read-clock "$dir/clock7.png" "$GLYPHS" "$CLOCK_X" "$CLOCK_Y")" = 7 ] ||
        fail "the clock of the replay's picture does not read back as 7"
}

# A trace without its music fields, which the window hears in real time, from the file $1
# (standard input when absent).
without_music() { sed -E 's/"music":(null|\{[^}]*\})//' "$@"; }

# Frames shown by the stage clock in screenshot $1.
read_clock() { "$PROBE" read-clock "$1" "$GLYPHS" "$CLOCK_X" "$CLOCK_Y"; }

# CPU time (user + system) of process $1, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# From the title through R to the board; leaves the board shown.
title_to_board() {
    poll 15 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"
    focus_game
    press r
    poll 10 board_shown || fail "no board after R (see $WORK/board.png)"
}
