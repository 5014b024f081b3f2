#!/bin/bash
# Started where nothing can be shown or found: with no display the game exits at once with 255
# and one line; from an empty folder, a build finds the files of its own checkout, and a copy
# outside its build tree says where it looked and exits with 255.
. "$(dirname "$0")/lib.sh"
e2e_begin

started=$(now_ms)
(cd "$GAME_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$BRAKMOOR") >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" &
pid=$!
E2E_PIDS="$E2E_PIDS $pid"
wait_exit "$pid" 5
took=$(($(now_ms) - started))
e2e_log "no display: exit $EXIT_CODE after $took ms: $(cat "$WORK/nodisplay.err")"
[ "$EXIT_CODE" = 255 ] || fail "with no display the exit code is $EXIT_CODE, not 255"
[ "$(wc -l <"$WORK/nodisplay.err")" = 1 ] && grep -qi "no display" "$WORK/nodisplay.err" ||
    fail "with no display standard error is not one line saying so: $(cat "$WORK/nodisplay.err")"
[ ! -s "$WORK/nodisplay.out" ] || fail "with no display something went to standard output"

# From an empty folder the build finds its checkout's files and shows the title.
mkdir "$WORK/empty"
start_game "$WORK/empty"
wait_window
poll 15 title_shown || fail "started from an empty folder, the build shows no title (see $WORK/title.png)"
close_game
[ -z "$(ls -A "$WORK/empty")" ] || fail "the game wrote into the empty folder: $(ls -A "$WORK/empty")"

# A copy outside the build tree, with no share folder beside it: where it looked, and 255.
mkdir -p "$WORK/copy/bin"
cp "$BRAKMOOR" "$WORK/copy/bin/brakmoor"
(cd "$WORK/empty" && exec "$WORK/copy/bin/brakmoor") >"$WORK/copy.out" 2>"$WORK/copy.err" &
pid=$!
E2E_PIDS="$E2E_PIDS $pid"
wait_exit "$pid" 5
e2e_log "copy: exit $EXIT_CODE: $(cat "$WORK/copy.err")"
[ "$EXIT_CODE" = 255 ] || fail "a copy with no files exited with $EXIT_CODE, not 255"
[ "$(wc -l <"$WORK/copy.err")" = 1 ] || fail "a copy with no files did not say so in one line: $(cat "$WORK/copy.err")"
for folder in "$WORK/empty" "$WORK/copy/share/brakmoor"; do
    grep -qF "$folder" "$WORK/copy.err" || fail "the message does not name $folder"
done
grep -qF "$REPO" "$WORK/copy.err" && fail "a copy outside the build tree looked into the checkout"
[ "$("$PROBE" count-windows Brakmoor)" = 0 ] || fail "a window was left open"
echo "PASS"
