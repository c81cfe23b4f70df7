#!/usr/bin/env bash
# Whether this machine runs 32-bit Windows programs under Wine, for the steps that run the 32-bit
# lock host: exit 0 when it does; 1, with why in one line, when the kernel runs no 32-bit x86
# programs (built without them, or started with ia32_emulation=0), which makes those steps
# skipped rather than failed; 2 when Wine's 32-bit half is missing or broken, which is a failure.
set -uo pipefail
# The system's messages in English, which this script reads.
export LC_ALL=C
wine32=${ZORVA_WINE32:-/usr/lib/wine/wine}
if [ ! -x "$wine32" ]; then
    echo "$wine32 is missing (wine32:i386, which scripts/setup.sh test installs)"
    exit 2
fi
if answer=$("$wine32" --version 2>&1); then
    exit 0
fi
if grep -qi "exec format error" <<<"$answer"; then
    echo "this machine's kernel runs no 32-bit programs ($wine32: Exec format error)"
    exit 1
fi
echo "Wine's 32-bit loader does not run: $answer"
exit 2
