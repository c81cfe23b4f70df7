#!/usr/bin/env bash
# Installs the Debian packages that building needs: `setup.sh run` what building and running the
# program takes, `setup.sh test` (the default) everything the tests and checks take as well,
# among them Wine for 32-bit Windows programs (wine32:i386, after adding the i386 architecture).
# Does nothing when all are present.
set -euo pipefail

run_packages=(
    cmake ninja-build g++
    qt6-base-dev
    fonts-liberation
)
test_packages=(
    pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb trayer xdotool x11-utils x11-apps netpbm
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 wine32:i386 googletest fonts-wine nsis
    locales
    clang libclang-rt-14-dev llvm
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# The lock host that goes to the hotels is a 32-bit Windows program; Debian's Wine runs those
# with its i386 half beside wine64.
if [[ " ${missing[*]} " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
