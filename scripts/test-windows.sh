#!/usr/bin/env bash
# Cross-builds glyphcoder for Windows (scripts/build-windows.sh) and tests it:
#   - from Linux: the machine, exports and resources of both DLLs (type library, version strings);
#   - under Wine, headless, in a private WINEPREFIX inside the build folder, for each DLL whose
#     Wine can run on this machine: regsvr32 registers it, a C++ client binds early through the
#     registered type library and as the 1C:Enterprise host does, cscript runs a VBScript test of
#     the application's call and its errors, pdf417enc.exe writes what the Linux pdf417enc writes,
#     the code page defaults to the system's ANSI code page (one the encoder has a table for, one
#     the system converts, a multi-byte one), and regsvr32 /u leaves the registry as it was
#     before registration;
#   - the 64-bit package: msiexec installs it silently, its registry entries are those
#     regsvr32 writes, the font is in the Fonts folder and registered, the VBScript and JScript
#     examples print the Linux pdf417enc's code strings with nothing registered by hand, a
#     higher version replaces it, and msiexec /x leaves registry and files as they were.
# Every code string is compared with the Linux pdf417enc's, so the Linux build must exist
# (scripts/build.sh). Environment: BUILD_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
LINUX_ENCODER=$BUILD_DIR/bin/pdf417enc
[ -x "$LINUX_ENCODER" ] || { echo "test-windows: $LINUX_ENCODER missing (run scripts/build.sh)" >&2; exit 1; }

BUILD_DIR=$BUILD_DIR scripts/build-windows.sh >"$BUILD_DIR/windows-build.log" 2>&1 || {
    tail -n 40 "$BUILD_DIR/windows-build.log" >&2
    echo "test-windows: the Windows build failed" >&2
    exit 1
}
echo "test-windows: built $BUILD_DIR/windows/win32 and $BUILD_DIR/windows/win64"

python3 windows/tests/check_resources.py "$BUILD_DIR/windows/win32/glyphcoder.dll" \
    "$BUILD_DIR/windows/win64/glyphcoder.dll"
i686-w64-mingw32-objdump -f "$BUILD_DIR/windows/win32/glyphcoder.dll" | grep -q 'file format pei-i386' ||
    { echo "test-windows: FAIL: win32/glyphcoder.dll is not a 32-bit DLL" >&2; exit 1; }

PACKAGE=$BUILD_DIR/windows/package
VERSION=$(sed -n 's/^project(barlog VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WORK=$BUILD_DIR/windows/test
rm -rf "$WORK"
mkdir -p "$WORK"
python3 windows/tests/make_table.py "$LINUX_ENCODER" windows/tests/texts.tsv "$WORK/table.txt" \
    "$WORK/table16.txt"
cp windows/tests/component.vbs "$WORK/"

# A private, headless Wine: no display, no Mono or Gecko installers, no debug output.
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
[ -x "$WINE64" ] || WINE64=$(command -v wine64)
WINESERVER=$(command -v wineserver)
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT

# A Linux path as the Windows programs see it (drive Z: is the Linux root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

failures=0
fail() {
    echo "test-windows: FAIL: $*" >&2
    failures=$((failures + 1))
}

# The packages from Linux: each installer is for its platform, the x86 one carries 32-bit
# programs only (it cannot be installed here), and the zip holds both bitnesses.
for arch in x64:x64 x86:Intel; do
    msiinfo suminfo "$PACKAGE/glyphcoder-$VERSION-${arch%%:*}.msi" | grep -qx "Template: ${arch#*:};1033" ||
        fail "glyphcoder-$VERSION-${arch%%:*}.msi is not a package for ${arch#*:}"
done
msiextract -C "$WORK/x86" "$PACKAGE/glyphcoder-$VERSION-x86.msi" >"$WORK/x86.txt"
for program in $(grep -E '\.(dll|exe)$' "$WORK/x86.txt" | tr ' ' '?'); do
    i686-w64-mingw32-objdump -f "$WORK/x86/"$program | grep -q 'file format pei-i386' ||
        fail "the x86 package's $program is not a 32-bit program"
done
[ "$(grep -cE '\.(dll|exe)$' "$WORK/x86.txt")" = 2 ] || fail "the x86 package does not carry the DLL and pdf417enc.exe"
python3 - "$PACKAGE/glyphcoder-$VERSION-windows.zip" "$VERSION" <<'PY' || fail "the zip"
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
top = "glyphcoder-%s/" % sys.argv[2]
for want in ("win64/glyphcoder.dll", "win64/pdf417enc.exe", "win32/glyphcoder.dll",
             "win32/pdf417enc.exe", "CodePDF417.ttf", "README.md", "windows.md",
             "examples/pdf417.vbs", "examples/pdf417.js", "examples/1c-pdf417.bsl"):
    if top + want not in names:
        sys.exit("zip: %s missing" % want)
PY

echo "test-windows: creating the Wine prefix"
"$WINE64" wineboot -i >"$WORK/wineboot.log" 2>&1 || { cat "$WORK/wineboot.log" >&2; exit 1; }

# The bitness of one Wine loader: its DLL, client and encoder, run in their own folder.
run_suite() {
    local wine=$1 bits=$2
    local dir=$WORK/$bits
    mkdir -p "$dir"
    cp "$BUILD_DIR/windows/$bits/glyphcoder.dll" "$BUILD_DIR/windows/$bits/glyphcoder_client.exe" \
        "$BUILD_DIR/windows/$bits/pdf417enc.exe" "$WORK/table.txt" "$WORK/table16.txt" \
        "$WORK/component.vbs" "$dir/"
    cd "$dir"
    local clsid='{43659730-405A-4D14-B63F-67D850B57B13}'

    "$wine" regsvr32 /s glyphcoder.dll || fail "$bits: regsvr32 glyphcoder.dll"
    "$wine" reg query 'HKCR\AddIn.PDF417\CLSID' | grep -qi "$clsid" ||
        fail "$bits: the programmatic identifier does not lead to the class"
    "$wine" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" /v ThreadingModel | grep -q Apartment ||
        fail "$bits: ThreadingModel is not Apartment"
    "$wine" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" | grep -qi 'glyphcoder.dll' ||
        fail "$bits: InprocServer32 does not name the DLL"

    # The table's code strings were written in code page 1251.
    "$wine" reg add 'HKCU\Software\glyphcoder' /v CodePage /t REG_SZ /d 1251 /f >/dev/null
    "$wine" glyphcoder_client.exe table.txt >client.log 2>&1 || true
    grep -q ', 0 failed' client.log || { cat client.log >&2; fail "$bits: the C++ client"; }
    "$wine" cscript //nologo component.vbs table16.txt >script.log 2>&1 || true
    tr -d '\r' <script.log | grep -q '^component.vbs: .* checks passed$' ||
        { cat script.log >&2; fail "$bits: the VBScript test"; }

    # Without the setting the component reads texts in the system's ANSI code page: 1251 where
    # the user's locale is Russian. (That locale writes decimals with a comma, so the rows with
    # a level such as "2.5" are left out.)
    "$wine" reg delete 'HKCU\Software\glyphcoder' /f >/dev/null
    awk -F'\t' '$3 !~ /\./' table.txt >table-acp.txt
    LC_ALL=ru_RU.UTF-8 "$wine" glyphcoder_client.exe table-acp.txt >client-acp.log 2>&1 || true
    grep -q ', 0 failed' client-acp.log ||
        { cat client-acp.log >&2; fail "$bits: the ANSI code page default (Russian locale)"; }

    # Code pages the encoder has no table for are read through the system's conversion; the
    # setting wins over the system's code page; a multi-byte system code page is refused.
    local locale acp
    for locale in pl_PL.UTF-8:1250 lt_LT.UTF-8:1257 el_GR.UTF-8:1253 ja_JP.UTF-8:932; do
        acp=${locale#*:}
        LC_ALL=${locale%:*} "$wine" glyphcoder_client.exe --acp "$acp" --codepage "$acp" \
            >"client-$acp.log" 2>&1 || true
        grep -q ', 0 failed' "client-$acp.log" ||
            { cat "client-$acp.log" >&2; fail "$bits: system code page $acp"; }
    done
    "$wine" reg add 'HKCU\Software\glyphcoder' /v CodePage /t REG_DWORD /d 1257 /f >/dev/null
    LC_ALL=pl_PL.UTF-8 "$wine" glyphcoder_client.exe --acp 1250 --codepage 1257 \
        >client-setting.log 2>&1 || true
    grep -q ', 0 failed' client-setting.log ||
        { cat client-setting.log >&2; fail "$bits: the setting 1257 on a 1250 system"; }
    "$wine" reg delete 'HKCU\Software\glyphcoder' /f >/dev/null

    # pdf417enc.exe writes what the Linux tool writes, code strings and SVG pictures.
    local label text level columns code n=0
    while IFS=$'\t' read -r label text level columns code; do
        case $label in '#'* | '') continue ;; esac
        case $level in *.*) continue ;; esac
        n=$((n + 1))
        printf '%s' "$text" >"text$n.txt"
        "$LINUX_ENCODER" --codepage 1251 --level "$level" --columns "$columns" --file "text$n.txt" \
            --svg "linux$n.svg" >/dev/null
        "$LINUX_ENCODER" --codepage 1251 --level "$level" --columns "$columns" --file "text$n.txt" \
            >"linux$n.txt"
        "$wine" pdf417enc.exe --codepage 1251 --level "$level" --columns "$columns" \
            --file "text$n.txt" >"windows$n.txt" 2>>pdf417enc.log || true
        cmp -s "linux$n.txt" "windows$n.txt" || fail "$bits: pdf417enc.exe code string for $label"
        # One picture is enough: it is drawn from the same modules for every text.
        [ "$n" = 1 ] || continue
        "$wine" pdf417enc.exe --codepage 1251 --level "$level" --columns "$columns" \
            --file "text$n.txt" --svg "windows$n.svg" 2>>pdf417enc.log || true
        cmp -s "linux$n.svg" "windows$n.svg" || fail "$bits: pdf417enc.exe SVG for $label"
    done <"$WORK/table.txt"
    # A text given on the command line arrives whole, Cyrillic included.
    "$wine" pdf417enc.exe --codepage 1251 'Привет мир' >windows-arg.txt 2>>pdf417enc.log || true
    "$LINUX_ENCODER" --codepage 1251 'Привет мир' | cmp -s - windows-arg.txt ||
        fail "$bits: pdf417enc.exe with a Cyrillic argument"
    # A file named in Cyrillic is found; standard input keeps the text's CR LF, as on Linux; a
    # folder is refused with its reason.
    printf 'строка 1\r\nстрока 2' >'текст.txt'
    "$wine" pdf417enc.exe --codepage 1251 --file 'текст.txt' >windows-name.txt 2>>pdf417enc.log || true
    "$LINUX_ENCODER" --codepage 1251 --file 'текст.txt' | cmp -s - windows-name.txt ||
        fail "$bits: pdf417enc.exe --file with a Cyrillic file name"
    # A picture is written under the name given, also outside the ANSI code page (Greek and
    # Cyrillic together fit no single one), and replaces an older file of that name whole.
    printf 'old picture, longer than the new one %04000d' 0 >'знак-σ.svg'
    "$wine" pdf417enc.exe --svg 'знак-σ.svg' PDF417 2>>pdf417enc.log || true
    "$LINUX_ENCODER" --svg linux-named.svg PDF417
    cmp -s linux-named.svg 'знак-σ.svg' || fail "$bits: pdf417enc.exe --svg to a file named outside the code page"
    ls | grep -q '^знак-σ\.svg.' && fail "$bits: pdf417enc.exe left a temporary file beside its picture"
    "$wine" pdf417enc.exe --codepage 1251 <'текст.txt' >windows-stdin.txt 2>>pdf417enc.log || true
    "$LINUX_ENCODER" --codepage 1251 <'текст.txt' | cmp -s - windows-stdin.txt ||
        fail "$bits: pdf417enc.exe reading CR LF from standard input"
    local status=0
    "$wine" pdf417enc.exe --file . >/dev/null 2>windows-folder.log || status=$?
    [ "$status" = 66 ] && grep -q 'is a folder' windows-folder.log ||
        fail "$bits: pdf417enc.exe --file with a folder: status $status, $(cat windows-folder.log)"

    "$wine" regsvr32 /s /u glyphcoder.dll || fail "$bits: regsvr32 /u glyphcoder.dll"
    for key in 'HKCR\AddIn.PDF417' "HKCR\\CLSID\\$clsid" 'HKCR\TypeLib\{95E1D8CF-3C56-4118-9B0D-22C1ED4B1113}'; do
        ! "$wine" reg query "$key" >/dev/null 2>&1 || fail "$bits: $key is still there after regsvr32 /u"
    done

    # One more registration and unregistration with nothing between them leaves the registry as
    # it was (the script host above registers its own classes on first use, so the comparison
    # starts here). A key that is not there exports as an empty file.
    export_key() { "$wine" reg export "$1" "$2" /y >/dev/null 2>&1 || : >"$2"; }
    export_key 'HKLM\Software\Classes' before-machine.reg
    export_key 'HKCU\Software\Classes' before-user.reg
    "$wine" regsvr32 /s glyphcoder.dll || fail "$bits: regsvr32 glyphcoder.dll, second time"
    "$wine" regsvr32 /s /u glyphcoder.dll || fail "$bits: regsvr32 /u glyphcoder.dll, second time"
    export_key 'HKLM\Software\Classes' after-machine.reg
    export_key 'HKCU\Software\Classes' after-user.reg
    for hive in machine user; do
        if ! cmp -s "before-$hive.reg" "after-$hive.reg"; then
            diff <(iconv -f UTF-16 -t UTF-8 "before-$hive.reg") \
                <(iconv -f UTF-16 -t UTF-8 "after-$hive.reg") | head -n 20 >&2 || true
            fail "$bits: regsvr32 /u did not remove exactly what registration wrote ($hive)"
        fi
    done
    cd "$ROOT"
    echo "test-windows: $bits under Wine done"
}

# The 64-bit package in the 64-bit prefix, where nothing of glyphcoder is registered now.
run_package() {
    local wine=$1
    local dir=$WORK/package
    mkdir -p "$dir"
    cd "$dir"
    local clsid='{43659730-405A-4D14-B63F-67D850B57B13}' libid='{95E1D8CF-3C56-4118-9B0D-22C1ED4B1113}'
    local msi=$PACKAGE/glyphcoder-$VERSION-x64.msi
    local drive=$WINEPREFIX/drive_c

    # What the machine holds before: both registry views, the user's registry and the files.
    snapshot() {
        local name=$1 view
        for view in 64 32; do
            "$wine" reg export 'HKLM\Software' "$name-machine$view.reg" /reg:$view /y >/dev/null 2>&1 ||
                : >"$name-machine$view.reg"
        done
        "$wine" reg export 'HKCU\Software' "$name-user.reg" /y >/dev/null 2>&1 || : >"$name-user.reg"
        (cd "$drive" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o \
            -path ./windows/Installer -prune -o -type f -printf '%p %s\n' | sort) >"$name-files.txt"
    }
    snapshot before

    "$wine" msiexec /i "$(winpath "$msi")" /qn || fail "package: msiexec /i $(basename "$msi") /qn"
    local program='C:\Program Files\glyphcoder' program32='C:\Program Files (x86)\glyphcoder'
    "$wine" reg query "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /reg:64 |
        grep -qiF "$program\\glyphcoder.dll" || fail "package: the 64-bit class's InprocServer32"
    "$wine" reg query "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /reg:32 |
        grep -qiF "$program32\\glyphcoder.dll" || fail "package: the 32-bit class's InprocServer32"
    "$wine" reg query 'HKLM\Software\Classes\AddIn.PDF417\CLSID' /reg:64 | grep -qi "$clsid" ||
        fail "package: the programmatic identifier"
    "$wine" reg query "HKLM\\Software\\Classes\\TypeLib\\$libid\\1.0\\409\\win64" /reg:64 |
        grep -qiF "$program\\glyphcoder.dll" || fail "package: the type library"
    cmp -s "$drive/windows/Fonts/CodePDF417.ttf" "$PACKAGE/CodePDF417.ttf" ||
        fail "package: the font is not in C:\\windows\\Fonts"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Code PDF417 (TrueType)' |
        grep -qi 'CodePDF417.ttf' || fail "package: the font is not registered"

    # What the package registered, to compare with what the DLL registers (below).
    local keys=("CLSID\\$clsid" 'AddIn.PDF417' "TypeLib\\$libid" 'Interface\{1DC25F6C-BD61-428E-BE82-5FDC23EDBE63}'
                'Interface\{C2433C53-8173-4696-94CB-F17ACEA7FD58}')
    export_registration() {
        local key
        for key in "${keys[@]}"; do
            "$wine" reg export "HKLM\\Software\\Classes\\$key" part.reg /reg:64 /y >/dev/null 2>&1 || : >part.reg
            iconv -f UTF-16 -t UTF-8 part.reg 2>/dev/null | tr -d '\r' | grep -v '^Windows Registry'
        done >"$1"
    }
    # The type library's key is shared by both views: the 32-bit DLL's subkey win32 is there too,
    # which the 64-bit DLL does not write (and the 32-bit one cannot be run here).
    without_win32() { awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\\409\\win32\]/' "$1"; }
    export_registration msi-registration.txt
    grep -q InprocServer32 msi-registration.txt || fail "package: no registration exported"

    # The examples, as a user runs them: nothing registered by hand, the system's code page
    # (1252 here), then the setting for a Russian text. (Wine's cscript reads a command line in
    # the locale's character set, so the locale stays as it is and the setting chooses 1251.)
    local example text cp
    for example in pdf417.vbs pdf417.js; do
        for text in '1252:Invoice 13272, total 1 500.00' '1251:Накладная №13272 — итого 1 500,00 руб.'; do
            cp=${text%%:*}
            [ "$cp" = 1252 ] || "$wine" reg add 'HKCU\Software\glyphcoder' /v CodePage /t REG_SZ /d "$cp" /f >/dev/null
            "$wine" cscript //nologo "$program\\examples\\$example" "${text#*:}" >"$example-$cp.txt" 2>&1 || true
            [ "$cp" = 1252 ] || "$wine" reg delete 'HKCU\Software\glyphcoder' /f >/dev/null
            "$LINUX_ENCODER" --codepage "$cp" -- "${text#*:}" | cmp -s - "$example-$cp.txt" ||
                { head -c 400 "$example-$cp.txt" >&2; fail "package: $example in code page $cp"; }
        done
    done

    # A higher version replaces the installed one: one product remains, the newer.
    local next=${VERSION%.*}.$((${VERSION##*.} + 1))
    python3 "$ROOT/windows/installer/make_packages.py" --root "$ROOT" --win32 "$BUILD_DIR/windows/win32" \
        --win64 "$BUILD_DIR/windows/win64" --font "$PACKAGE/CodePDF417.ttf" --version "$next" \
        --out "$dir/next" >/dev/null
    "$wine" msiexec /i "$(winpath "$dir/next/glyphcoder-$next-x64.msi")" /qn || fail "package: installing $next over $VERSION"
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 |
        tr -d '\r' >uninstall.txt
    [ "$(grep -cE 'DisplayName +REG_SZ +glyphcoder$' uninstall.txt)" = 1 ] &&
        grep -qE "DisplayVersion +REG_SZ +$next\$" uninstall.txt ||
        fail "package: $next over $VERSION does not leave one product of version $next"

    "$wine" msiexec /x "$(winpath "$dir/next/glyphcoder-$next-x64.msi")" /qn || fail "package: msiexec /x"
    snapshot after
    local part
    for part in machine64 machine32 user; do
        python3 "$ROOT/windows/tests/reg_diff.py" "before-$part.reg" "after-$part.reg" >&2 ||
            fail "package: msiexec /x did not leave the registry ($part) as before the install"
    done
    if ! cmp -s before-files.txt after-files.txt; then
        diff before-files.txt after-files.txt | head -n 20 >&2 || true
        fail "package: msiexec /x did not leave the files as before the install"
    fi

    # The package's registration is the DLL's own: the same DLL in the same place, registered by
    # regsvr32, writes the same keys and values (and its unregistration takes them away again).
    mkdir -p "$drive/Program Files/glyphcoder"
    cp "$BUILD_DIR/windows/win64/glyphcoder.dll" "$drive/Program Files/glyphcoder/"
    "$wine" regsvr32 /s "$program\\glyphcoder.dll" || fail "package: regsvr32 of the DLL in the program folder"
    export_registration dll-registration.txt
    "$wine" regsvr32 /s /u "$program\\glyphcoder.dll" || fail "package: regsvr32 /u"
    rm -rf "$drive/Program Files/glyphcoder"
    grep -qF '409\win32]' msi-registration.txt || fail "package: the 32-bit DLL's type library"
    if ! cmp -s <(without_win32 msi-registration.txt) <(without_win32 dll-registration.txt); then
        diff <(without_win32 msi-registration.txt) <(without_win32 dll-registration.txt) | head -n 20 >&2 || true
        fail "package: its registry entries differ from what DllRegisterServer writes"
    fi
    cd "$ROOT"
    echo "test-windows: the 64-bit package under Wine done"
}

run_suite "$WINE64" win64
run_package "$WINE64"
# 32-bit Windows programs need Wine's 32-bit loader, which needs a kernel that runs 32-bit
# Linux programs; where it cannot, the 32-bit DLL is checked from Linux only (above).
if [ -x "$WINE32" ] && "$WINE32" --version >/dev/null 2>&1; then
    run_suite "$WINE32" win32
else
    echo "test-windows: this machine cannot run 32-bit programs; the 32-bit DLL is checked from Linux only"
fi

"$WINESERVER" -k 2>/dev/null || true
trap - EXIT
if [ "$failures" -ne 0 ]; then
    echo "test-windows: $failures failed" >&2
    exit 1
fi
echo "test-windows: all passed"
