#!/bin/bash
# The zip a Windows player gets: every program (the game a window program with its icon, the
# tools console programs), the game's files as they are in the repository, the font, the English
# catalogue, README.txt, the licences; and no program imports a DLL that is neither Windows' own
# nor in the zip.
. "$(dirname "$0")/lib.sh"
windows_begin
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || fail "$objdump is missing"

zip=$(ls "$WINDOWS_BUILD"/brakmoor-*-windows-x64.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || fail "no zip in $WINDOWS_BUILD"
(cd "$WORK" && cmake -E tar xf "$zip") || fail "cannot unzip $zip"
top=$(cd "$WORK" && ls -d brakmoor-*/)
[ "$(cd "$WORK" && ls | wc -l)" = 1 ] || fail "the zip holds more than one folder at its top"
[ "${top%/}.zip" = "$(basename "$zip")" ] || fail "the folder $top is not named after the zip"
z=$WORK/${top%/}

for f in brakmoor.exe brakmoor-replay.exe brakmoor-stages.exe README.txt font/ipag.ttf \
         locale/en/LC_MESSAGES/brakmoor.mo licences/brakmoor.txt licences/mpg123-dll.txt \
         licences/LGPL-2.1.txt licences/fonts-ipafont-gothic.txt; do
    [ -s "$z/$f" ] || fail "$f is missing from the zip"
done
for package in libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype libpng1.6 zlib mpg123 \
               mingw-w64-runtime gcc-runtime; do
    [ -s "$z/licences/$package.txt" ] || fail "no licence for $package in the zip"
done
cmp -s "$z/font/ipag.ttf" /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf || fail "the font is not Debian's IPA Gothic"
# The game's files, every one, byte for byte.
for d in data graphic music; do
    diff -r "$REPO/$d" "$z/$d" >"$WORK/$d.diff" || fail "$d/ in the zip differs from the repository: $(head -n5 "$WORK/$d.diff")"
done
grep -q $'\r$' "$z/README.txt" || fail "README.txt has no Windows line ends"

dlls=$(cd "$z" && ls *.dll)
[ -n "$dlls" ] || fail "no DLL in the zip (mpg123 ships as one)"
for dll in $dlls; do
    case "$dll" in *mpg123*) ;; *) fail "$dll in the zip: only mpg123 ships as a DLL" ;; esac
done
grep -q "$(echo $dlls | cut -d' ' -f1)" "$z/licences/mpg123-dll.txt" || fail "licences/mpg123-dll.txt does not name the DLL"

# Windows' own DLLs, as every Windows 10 and 11 has them.
system="advapi32.dll cfgmgr32.dll comdlg32.dll gdi32.dll hid.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll
oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll version.dll winmm.dll dinput8.dll dxgi.dll
d3d9.dll d3d11.dll opengl32.dll ws2_32.dll bcrypt.dll ntdll.dll"
for program in brakmoor.exe brakmoor-replay.exe brakmoor-stages.exe $dlls; do
    "$objdump" -p "$z/$program" >"$WORK/$program.headers" || fail "objdump cannot read $program"
    for import in $(sed -n 's/^\s*DLL Name: //p' "$WORK/$program.headers" | tr 'A-Z' 'a-z'); do
        case " $(echo $system) " in *" $import "*) continue ;; esac
        echo "$dlls" | tr 'A-Z' 'a-z' | grep -qx "$import" || fail "$program imports $import, neither Windows' own nor in the zip"
    done
    echo "$program imports: $(sed -n 's/^\s*DLL Name: //p' "$WORK/$program.headers" | tr '\n' ' ')"
done
grep -q 'Subsystem\s*00000002' "$WORK/brakmoor.exe.headers" || fail "brakmoor.exe is not a window program"
for tool in brakmoor-replay.exe brakmoor-stages.exe; do
    grep -q 'Subsystem\s*00000003' "$WORK/$tool.headers" || fail "$tool is not a console program"
done
# The icon: a group-icon resource pointing at icon resources.
grep -qi 'resource directory' "$WORK/brakmoor.exe.headers" || fail "brakmoor.exe has no resources"
"$objdump" -s -j .rsrc "$z/brakmoor.exe" | grep -q 'PNG' || fail "brakmoor.exe carries no icon picture"
echo "zip: $(du -k "$zip" | cut -f1) KB, $(cd "$z" && find . -type f | wc -l) files"
