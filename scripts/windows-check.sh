#!/usr/bin/env bash
# Cross-builds everything below the window, the lock host and the stand-in LevelLock.dll for
# Windows with mingw-w64, for i686 (the vendor's library is 32-bit) and x86_64, with their test
# suites, and runs both architectures' suites under Wine, the lock hosts with the stand-ins among
# them (the 32-bit host also with a library that runs code from memory allocated for data). It
# checks that the i686 LevelLock.dll exports the six calls under their plain names, that the i686
# lock host takes nothing from LevelLock.dll at load time (it loads it by name), that it does not
# opt into Data Execution Prevention while the 64-bit host does, and that no code of ours hands a
# path to a function that reads it in a code page (the …A functions, fopen and the like).
#
# The suites run with Turkish regional settings in UTF-8, as a Turkish Windows has them, so that
# folders with Turkish letters can be named; the locale is made once into the build folder.
# On a machine whose kernel runs no 32-bit programs the i686 suites are built but not run, and
# the script says so in one line (in $ZORVA_SKIPPED too, when set) instead of failing.
#
# Installs nothing. Needs the Debian packages g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64
# wine32:i386 googletest locales. The build goes to $ZORVA_WINDOWS_BUILD_DIR (default
# build-windows/), with Wine's private prefix inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${ZORVA_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
wine=${ZORVA_WINE:-/usr/lib/wine/wine64}
wine32=${ZORVA_WINE32:-/usr/lib/wine/wine}
wineserver=${ZORVA_WINESERVER:-/usr/lib/wine/wineserver}
started=$SECONDS

fail() {
    echo "windows-check: $*" >&2
    exit 1
}
skipped() {
    echo "== SKIPPED: $*"
    [ -z "${ZORVA_SKIPPED:-}" ] || echo "$*" >>"$ZORVA_SKIPPED"
}

for tool in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix i686-w64-mingw32-objdump; do
    command -v "$tool" >/dev/null || fail "$tool is missing (g++-mingw-w64-i686, g++-mingw-w64-x86-64)"
done
[ -x "$wine" ] || fail "$wine is missing (wine64)"
[ -f /usr/src/googletest/CMakeLists.txt ] || fail "/usr/src/googletest is missing (googletest)"
runs32=yes
why=$(ZORVA_WINE32="$wine32" scripts/runs-32-bit.sh) || case $? in
1) runs32="" ;;
*) fail "$why" ;;
esac

configure() {
    cmake -S . -B "$out/$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVA_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$1.cmake" "${@:2}" >/dev/null
}

echo "== Windows i686: build"
configure i686 -DCMAKE_CROSSCOMPILING_EMULATOR="$wine32"
cmake --build "$out/i686" -j2

echo "== Windows x86_64: build"
configure x86_64 -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"
cmake --build "$out/x86_64" -j2

echo "== Windows i686: LevelLock.dll exports the six calls under their plain names"
expected=$(printf '%s\n' LV4_BeepFailure LV4_BeepOk LV4_FreeSystem LV4_InitializeSystem \
    LV4_IssueGuestCard LV4_SetAuthCode)
dll="$out/i686/lock-host/LevelLock.dll"
i686-w64-mingw32-objdump -f "$dll" | grep -q 'file format pei-i386' || fail "$dll is not a 32-bit DLL"
exports=$(i686-w64-mingw32-objdump -p "$dll" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ {print $NF}' | sort)
echo "$exports" | sed 's/^/    /'
[ "$exports" = "$expected" ] || fail "LevelLock.dll exports differ from the six plain names"

echo "== Windows i686: the lock host takes nothing from LevelLock.dll at load time"
host="$out/i686/lock-host/zorva-lock-host.exe"
i686-w64-mingw32-objdump -f "$host" | grep -q 'file format pei-i386' || fail "$host is not a 32-bit program"
table=$(i686-w64-mingw32-objdump -p "$host")
dlls=$(echo "$table" | awk '/DLL Name:/ {print $3}' | sort -u)
echo "$dlls" | sed 's/^/    /'
if grep -qi '^levellock\.dll$' <<<"$dlls"; then
    fail "zorva-lock-host.exe imports LevelLock.dll"
fi
grep -qw 'LoadLibraryW' <<<"$table" || fail "zorva-lock-host.exe does not import LoadLibraryW"

echo "== Windows: the 32-bit lock host does not opt into DEP, the 64-bit one does"
optsIntoDep() {
    "$1" -p "$2" | awk '/^DllCharacteristics/ {on = 1} /^SizeOfStackReserve/ {on = 0} on' |
        grep -qw NX_COMPAT
}
! optsIntoDep i686-w64-mingw32-objdump "$host" || fail "the 32-bit lock host has NX_COMPAT"
optsIntoDep x86_64-w64-mingw32-objdump "$out/x86_64/lock-host/zorva-lock-host.exe" ||
    fail "the 64-bit lock host lacks NX_COMPAT"

# Paths are UTF-8 and reach Windows only through its wide functions; the …A functions and the C
# runtime's narrow ones would read them in the ANSI code page (README: "Paths on Windows").
echo "== Windows: no code of ours gives a path to a function that reads it in a code page"
narrow=$(find "$out/i686"/{platform,settings,rooms,app,lock,transport} -name '*.obj' |
    xargs i686-w64-mingw32-nm -u 2>/dev/null | awk '{print $NF}' | sed -n 's/^__imp__//p' |
    sed 's/@[0-9]*$//' | sort -u |
    grep -E '^([A-Z][A-Za-z0-9]*A|_?(fopen|freopen|open|sopen|stat(32|64)?|access|mkdir|rmdir|unlink|chdir|remove|rename))$' ||
    true)
[ -z "$narrow" ] || fail "narrow file functions imported: $(echo $narrow)"

echo "== Windows: Wine with Turkish regional settings in UTF-8"
locales=$out/locale
if [ ! -d "$locales/tr_TR.UTF-8" ]; then
    mkdir -p "$locales"
    localedef -i tr_TR -f UTF-8 "$locales/tr_TR.UTF-8" || fail "localedef could not make tr_TR.UTF-8"
fi
export LOCPATH=$locales
# This shell cannot take the locale from LOCPATH and would say so; the programs it starts can.
export LC_ALL=tr_TR.UTF-8 2>/dev/null
export WINEPREFIX="$out/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINELOADER="$wine"
export WINESERVER="$wineserver"
# No display, no .NET or HTML engine: nothing asks to be installed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# A prefix made before Wine's 32-bit half was there has none of its system files.
if [ -n "$runs32" ] && [ -f "$WINEPREFIX/system.reg" ] &&
    [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot.exe -i </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w
fi
[ -f "$WINEPREFIX/system.reg" ] || fail "the Wine prefix could not be made in $WINEPREFIX"
# One server for all the test programs, ended however the script ends. Its services start now,
# with nothing of ours open: started by the first test program, they would inherit its output
# pipe and keep CTest waiting for that test until the server ends.
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot.exe </dev/null >/dev/null 2>&1
# Wine now and then keeps a test program from ending after its last test (a console host or a
# service it started holding the program's output); a second run tells that from a failure.
echo "== Windows x86_64: test suites under Wine"
ctest --test-dir "$out/x86_64" --output-on-failure --timeout 120 --repeat until-pass:2 -j2
if [ -n "$runs32" ]; then
    echo "== Windows i686: test suites under Wine"
    ctest --test-dir "$out/i686" --output-on-failure --timeout 120 --repeat until-pass:2 -j2
else
    skipped "the i686 suites under Wine: $why"
fi

echo "== Windows check done in $((SECONDS - started)) s"
