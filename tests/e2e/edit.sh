# The stage editor in a real window: keys and clicks paint a known change, Ctrl+S writes it byte
# for byte, undo goes back to the original bytes, a damaged file opens with its notice, the live
# verdict is brakmoor-stages' for the same files, and F5 plays the stage in the game.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${EDIT:-}" ] || fail "EDIT is not set (run through ctest)"
[ -n "${STAGES:-}" ] || fail "STAGES is not set (run through ctest)"

STAGE_DIR=$WORK/stages
mkdir -p "$STAGE_DIR/data"
cp "$REPO/data/stage3.csv" "$STAGE_DIR/data/stage3.csv"
# Stage 4 with LF line ends: the game reads it shifted; the editor says so, naming the line.
tr -d '\r' <"$REPO/data/stage4.csv" >"$STAGE_DIR/data/stage4.csv"
echo "not a stage" >"$STAGE_DIR/notes.txt"
listing() { (cd "$STAGE_DIR" && find . -print | sort); }
listing >"$WORK/listing.before"

(cd "$STAGE_DIR" && exec "$EDIT" --stage 3) >"$WORK/edit.out" 2>&1 &
EDIT_PID=$!
E2E_PIDS="$E2E_PIDS $EDIT_PID"
WIN=$("$PROBE" wait-window "stage3.csv - stage 3 - brakmoor-edit" 20) ||
    fail "no editor window: $(cat "$WORK/edit.out")"
focus_game

poll 60 sh -c "[ \$(grep -c '^verdict: stage 3:' '$WORK/edit.out') -ge 1 ]" || fail "no verdict: $(cat "$WORK/edit.out")"

# The file's bytes with cell (x, y) set to code: row y is line y + 1, cell x its field x + 1.
with_cell() {
    awk -F, -v OFS=, -v x="$2" -v y="$3" -v c="$4" 'NR == y + 1 { $(x + 1) = c } { print }' "$1"
}

# Keys: the cursor starts on (0, 0); 2 there, then right, down and 7 at (1, 1).
press 2
press Right
press Down
press 7
# Clicks: terrain 6 from the palette (its seventh slot), painted on (4, 2) where the game draws it.
xdotool mousemove --window "$WIN" $((604 + 2 * 44 + 16)) $((36 + 44 + 16)) click 1
sleep 0.2
xdotool mousemove --window "$WIN" $((12 + 32 * 4 + 16)) $((12 + 32 * 2 + 16)) click 1
sleep 0.3
poll 5 sh -c "'$PROBE' caption $WIN | grep -qx '\*stage3.csv - stage 3 - brakmoor-edit'" ||
    fail "the caption has no unsaved mark: $("$PROBE" caption "$WIN")"
xdotool key ctrl+s
poll 10 grep -qx 'message: Saved.' "$WORK/edit.out" || fail "Ctrl+S did not save: $(cat "$WORK/edit.out")"
with_cell "$REPO/data/stage3.csv" 0 0 2 >"$WORK/expected1"
with_cell "$WORK/expected1" 1 1 7 >"$WORK/expected2"
with_cell "$WORK/expected2" 4 2 6 >"$WORK/expected.csv"
cmp "$STAGE_DIR/data/stage3.csv" "$WORK/expected.csv" ||
    fail "the saved file is not the expected text: $(diff <(od -c "$WORK/expected.csv") <(od -c "$STAGE_DIR/data/stage3.csv") | head)"
poll 5 sh -c "'$PROBE' caption $WIN | grep -qx 'stage3.csv - stage 3 - brakmoor-edit'" ||
    fail "the unsaved mark stayed after saving"
listing | cmp -s - "$WORK/listing.before" || fail "other files came or went: $(listing | diff "$WORK/listing.before" -)"
e2e_log "keys and clicks saved as the expected bytes"

# The live verdict for the saved board is what brakmoor-stages says of the saved files. Verdicts
# of the boards on the way may come first: the editor's latest must come to agree.
"$STAGES" --stage 3 --explore --seeds 20 --json "$STAGE_DIR" >"$WORK/check.json"
keys=$(grep -oE '"routeKeys":"[UDLR]*"' "$WORK/check.json" | head -n1 | cut -d'"' -f4)
route=$(grep -oE '"route":-?[0-9]+' "$WORK/check.json" | head -n1 | cut -d: -f2)
sound=$(grep -oE '"sound":(true|false)' "$WORK/check.json" | head -n1 | cut -d: -f2)
[ "$sound" = true ] && sound=yes || sound=no
expected="sound $sound, route $route $keys,"
latest() { grep '^verdict: stage 3:' "$WORK/edit.out" | tail -n1; }
poll 90 sh -c "grep '^verdict: stage 3:' '$WORK/edit.out' | tail -n1 | grep -qF '$expected'" ||
    fail "the editor shows '$(latest)'; brakmoor-stages says $expected"
grep -qE "explorer [0-9]+ of 20 in time" <<<"$(latest)" || fail "no explorer spread over 20 seeds: $(latest)"
e2e_log "live $(latest)"

# Undo back to the file as opened; saving then writes the original bytes again.
for _ in 1 2 3 4; do xdotool key ctrl+z; sleep 0.1; done
xdotool key ctrl+s
poll 10 sh -c "[ \$(grep -cx 'message: Saved.' '$WORK/edit.out') -ge 2 ]" || fail "the second save did not happen"
cmp "$STAGE_DIR/data/stage3.csv" "$REPO/data/stage3.csv" || fail "undo did not come back to the original bytes"
e2e_log "undo restored the original bytes"

# The next stage's LF-only file opens with its notice, naming the line.
press Next
poll 10 grep -q '^message: data/stage4.csv: line 1 (row y=0) ends with LF only' "$WORK/edit.out" ||
    fail "no notice for the LF-only file: $(cat "$WORK/edit.out")"
poll 5 sh -c "'$PROBE' caption $WIN | grep -qx 'stage4.csv - stage 4 - brakmoor-edit'" || fail "PageDown did not open stage 4"
cmp -s "$STAGE_DIR/data/stage4.csv" <(tr -d '\r' <"$REPO/data/stage4.csv") || fail "opening stage 4 changed its file"

# F5: the game on this stage in a window of its own; closing it returns to the editor.
press F5
GAME=$("$PROBE" wait-window Brakmoor 20) || fail "F5 started no game window: $(cat "$WORK/edit.out")"
"$PROBE" close "$GAME"
poll 10 sh -c "[ \$('$PROBE' count-windows Brakmoor) = 0 ]" || fail "the game did not close"
running "$EDIT_PID" || fail "the editor ended with the game"

# Closing with unsaved changes asks first; N closes without saving.
focus_game
press Up
press Up
press 1 # (4, 0) holds 2
sleep 0.3
"$PROBE" close "$WIN"
sleep 1
running "$EDIT_PID" || fail "the editor closed without asking about unsaved changes"
press n
wait_exit "$EDIT_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "the editor ended with $EXIT_CODE: $(cat "$WORK/edit.out")"
cmp -s "$STAGE_DIR/data/stage4.csv" <(tr -d '\r' <"$REPO/data/stage4.csv") || fail "N saved the change"
e2e_log "F5, and closing with unsaved changes, as they should"
