#!/bin/bash
# The game's texts follow the desktop's language. With LANG=en_US.UTF-8 (a locale the machine
# need not have generated) the stage-1 message is the English one; with LANG=C it is the game's
# own; --lang ja and --lang en override either. Each is compared pixel for pixel with the replay runner's picture of the same frame in that
# language. The same holds for a copy laid out as installed (games/, share/locale, share/brakmoor),
# its catalogue put there by the build's install rule.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] && [ -n "${BUILD_DIR:-}" ] || fail "REPLAY and BUILD_DIR are not set (run through ctest)"

# --- Reference pictures of the stage-1 message, from the replay runner ---
ref=$WORK/replay
mkdir "$ref"
for d in data graphic music; do ln -s "$REPO/$d" "$ref/$d"; done
printf '2 keys R\n3 keys\n' >"$ref/input.txt"
(cd "$ref" && "$REPLAY" --frames 200 --input input.txt --trace trace.jsonl) >"$WORK/replay.out" 2>&1 ||
    fail "the replay runner failed: $(cat "$WORK/replay.out")"
# The trace is written after each frame: the frame that drew the message first leaves introFrames at 1.
frame=$(grep -E '"scene": ?2[,}]' "$ref/trace.jsonl" | grep -E '"introFrames": ?1[,}]' | head -n1 |
    grep -oE '"frame": ?[0-9]+' | grep -oE '[0-9]+')
[ -n "$frame" ] || fail "the replay of R never reached the stage-1 message"
for lang in own en; do
    opts=()
    [ "$lang" = en ] && opts=(--lang en)
    (cd "$ref" && "$REPLAY" --frames "$frame" --input input.txt "${opts[@]}" --screenshot "$frame:$lang.png") \
        >"$WORK/replay.out" 2>&1 || fail "the replay runner failed: $(cat "$WORK/replay.out")"
done
MESSAGE="100 100 700 16"
[ "$("$PROBE" differ "$ref/own.png" "$ref/en.png" $MESSAGE)" -gt 100 ] ||
    fail "the runner's English and Japanese messages look alike (see $ref)"

# The message stands for one second only; a loaded machine may show none of its frames to the
# screenshots. Each look sets SEEN when a message was on the screen and BOARD once play began.
look() {
    SEEN=0 BOARD=0
    "$PROBE" shot "$WIN" "$WORK/message.png" >/dev/null 2>&1 || return 1
    if [ "$("$PROBE" count "$WORK/message.png" 255 255 255 0 $MESSAGE)" -gt 20 ]; then
        SEEN=1
        [ "$("$PROBE" differ "$WORK/message.png" "$ref/$1.png" $MESSAGE)" = 0 ] && return 0
        cp "$WORK/message.png" "$WORK/other-message.png"
        OTHER=1
    fi
    [ "$("$PROBE" count "$WORK/message.png" 24 113 177 0 0 0 11 600)" = $((11 * 600)) ] && BOARD=1
    return 1
}
message_or_board() { look "$1" || [ "$BOARD" = 1 ]; }

# Starts the program $1 in folder $2 (with the options after $3) and only LANG set of the language
# variables, and waits for the stage-1 message in language $3 (own or en). A run in which no frame
# of the message was caught is tried again, up to three times; a message in the other language
# fails at once.
play_message() {
    local program=$1 dir=$2 want=$3 try
    shift 3
    for try in 1 2 3; do
        (
            unset LANGUAGE LC_ALL LC_MESSAGES
            export LANG=$LANG_VALUE
            cd "$dir" && exec "$program" "$@"
        ) >"$WORK/game.out" 2>&1 &
        GAME_PID=$!
        E2E_PIDS="$E2E_PIDS $GAME_PID"
        wait_window
        poll 15 title_shown || fail "LANG=$LANG_VALUE: the title is not on the screen (see $WORK/title.png)"
        focus_game
        OTHER=0
        press r
        poll 10 message_or_board "$want"
        local matched=$([ "$BOARD" = 0 ] && [ "$SEEN" = 1 ] && echo 1 || echo 0)
        close_game
        [ "$OTHER" = 0 ] ||
            fail "LANG=$LANG_VALUE $*: the stage-1 message is not the runner's '$want' one (see $WORK/other-message.png, $ref/$want.png)"
        if [ "$matched" = 1 ]; then
            e2e_log "LANG=$LANG_VALUE ($program $*): the stage-1 message is the '$want' one"
            return 0
        fi
        e2e_log "LANG=$LANG_VALUE ($program $*): no frame of the message was caught (try $try)"
    done
    fail "LANG=$LANG_VALUE $*: the stage-1 message never showed (see $WORK/message.png)"
}

LANG_VALUE=en_US.UTF-8 play_message "$BRAKMOOR" "$GAME_DIR" en
LANG_VALUE=C play_message "$BRAKMOOR" "$GAME_DIR" own
# --lang overrides the desktop's language either way.
LANG_VALUE=en_US.UTF-8 play_message "$BRAKMOOR" "$GAME_DIR" own --lang ja
LANG_VALUE=C play_message "$BRAKMOOR" "$GAME_DIR" en --lang en

# --- Laid out as installed: the program finds share/locale beside its games/ ---
prefix=$WORK/prefix
cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$BUILD_DIR/po/cmake_install.cmake" >"$WORK/install.out" 2>&1 ||
    fail "installing the catalogues failed: $(cat "$WORK/install.out")"
[ -f "$prefix/share/locale/en/LC_MESSAGES/brakmoor.mo" ] ||
    fail "the install rule did not put the English catalogue in share/locale/en/LC_MESSAGES"
mkdir -p "$prefix/games" "$prefix/share/brakmoor" "$WORK/elsewhere"
cp "$BRAKMOOR" "$prefix/games/brakmoor"
for d in data graphic music; do ln -s "$REPO/$d" "$prefix/share/brakmoor/$d"; done
LANG_VALUE=en_GB.UTF-8 play_message "$prefix/games/brakmoor" "$WORK/elsewhere" en
echo "PASS"
