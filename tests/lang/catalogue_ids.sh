#!/bin/bash
# The texts the game draws against the catalogues: every text marked in game/*.cpp (LocalizeText,
# TextId) must have an English translation in en.po, and no catalogue may keep a text the code no
# longer draws.
# Usage: catalogue_ids.sh SOURCE_FOLDER [PO_FOLDER]   (PO_FOLDER defaults to SOURCE_FOLDER/po)
set -u
src=${1:?usage: catalogue_ids.sh SOURCE_FOLDER [PO_FOLDER]}
po=${2:-$src/po}
work=$(mktemp -d "${TMPDIR:-/tmp}/brakmoor-ids.XXXXXX")
trap 'rm -rf "$work"' EXIT

# xgettext warns about every non-ASCII message id, which all of the game's are; only its exit
# status matters.
if ! xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=LocalizeText --keyword=TextId \
    --no-location -o "$work/code.pot" "$src"/game/*.cpp 2>"$work/xgettext.log"; then
    cat "$work/xgettext.log" >&2
    echo "FAIL: xgettext could not read game/*.cpp" >&2
    exit 1
fi
ids=$(grep -c '^msgid "..*"$\|^msgid ""$' "$work/code.pot" 2>/dev/null)
# The header counts as one; a renamed keyword would leave nothing else and hide every text.
[ "${ids:-0}" -gt 1 ] || { echo "FAIL: no texts marked in game/*.cpp" >&2; exit 1; }

status=0
if [ ! -f "$po/en.po" ]; then
    echo "FAIL: no English catalogue $po/en.po" >&2
    exit 1
fi
# msgcmp names each fault by file and the line of its translation; the message id above that
# line is what a reader needs.
report() {
    local file line rest why
    grep -v 'warning:\|fatal error' "$1" | while IFS=: read -r file line rest; do
        case $rest in *untranslated*) why=" (not translated)" ;; *review*) why=" (marked fuzzy)" ;; *) why="" ;; esac
        case $line in
        '' | *[!0-9]*) echo "  $file${line:+:$line}${rest:+:$rest}" ;;
        *) awk -v end="$line" -v why="$why" '
            /^msgid / { id = substr($0, 7); collecting = 1; next }
            /^"/ && collecting { id = id $0; next }
            { collecting = 0 }
            NR >= end { gsub(/""/, "", id); print "  " id why; exit }' "$file" ;;
        esac
    done >&2
}
# Missing, untranslated and fuzzy entries all count as "no English".
if ! msgcmp "$po/en.po" "$work/code.pot" 2>"$work/missing.log"; then
    echo "FAIL: game/*.cpp draws texts that en.po does not translate:" >&2
    report "$work/missing.log"
    status=1
fi
for file in "$po"/*.po; do
    if ! msgcmp --use-untranslated "$work/code.pot" "$file" 2>"$work/unused.log"; then
        echo "FAIL: $(basename "$file") keeps texts that game/*.cpp no longer draws:" >&2
        report "$work/unused.log"
        status=1
    fi
done
[ "$status" = 0 ] && echo "every drawn text has an English entry; no catalogue keeps an unused one"
exit "$status"
