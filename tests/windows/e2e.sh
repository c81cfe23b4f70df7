#!/usr/bin/env bash
# The Windows program end to end under Wine with Xvfb, as the Linux end-to-end suite runs the
# Linux program, in a private Wine prefix with Turkish regional settings in UTF-8:
#
# - as shipped: installed silently by its installer into C:\Otel Yazılımları\Zorva Kilit (/D=),
#   with the 32-bit stand-in LevelLock.dll, for which the program picks the 32-bit lock host by
#   itself; started with stored settings and rooms, its automatic start and its cards seen in the
#   stand-in's journal, its log lines read on its standard error while it runs, check-ins sent
#   from Linux to its UDP port, senders allowed and refused, the start-with-Windows box ticked and
#   unticked in its window, WM_CLOSE saving its settings, the card record, an upgrade keeping
#   one copy for each data folder, a program killed while the library hangs leaving no lock host
#   and its card in hand recorded at the next start, an upgrade keeping Data and a library put in
#   the stand-in's place, the uninstaller keeping Data unless asked;
# - the zip unpacked in a folder of a user named Ayşe, with the 64-bit stand-in and host in place
#   of the 32-bit ones: its Data folder made and its settings saved there, its rooms found.
#
# Usage: e2e.sh SETUP.exe LEVELLOCK64.dll CLOSE_WINDOW.exe ZORVA_SEND [SCREENSHOT_DIR]
# The zip is the one beside SETUP.exe. Where the kernel runs no 32-bit programs, the 64-bit
# stand-in takes the 32-bit one's place in the installed run too, and the script says so in one
# line (in $ZORVA_SKIPPED too, when set).
set -euo pipefail
setup=$1
dll64=$2
closer=$3
sender=$4
shots=${5:-}
zip=$(cd "$(dirname "$setup")" && pwd)/$(basename "${setup%-setup.exe}").zip
here=$(cd "$(dirname "$0")" && pwd)
wine=${ZORVA_WINE:-/usr/lib/wine/wine64}
wineserver=${ZORVA_WINESERVER:-/usr/lib/wine/wineserver}
title="MERVANTO Zorva Kilit Entegrasyon Sistemi s1.02.05f"
folder='C:\Otel Yazılımları\Zorva Kilit'

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINELOADER="$wine"
export WINESERVER="$wineserver" WINEDLLOVERRIDES="mscoree,mshtml="
display=:$((60 + RANDOM % 20))
xvfb=""
cleanup() {
    "$wineserver" -k >/dev/null 2>&1 || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== Windows program: $*"; }
fail() {
    echo "windows e2e: FAIL: $*" >&2
    [ -f "$work/out.txt" ] && tail -20 "$work/out.txt" >&2
    [ -f "$work/journal.txt" ] && tail -20 "$work/journal.txt" >&2
    exit 1
}
skipped() {
    echo "== SKIPPED: $*"
    [ -z "${ZORVA_SKIPPED:-}" ] || echo "$*" >>"$ZORVA_SKIPPED"
}

# Waits up to $1 seconds for the command after it to succeed.
within() {
    local limit=$1
    shift
    for _ in $(seq $((limit * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

lines() { [ -f "$work/journal.txt" ] && [ "$(wc -l <"$work/journal.txt")" -ge "$1" ]; }
said() { grep -qF -- "$1" "$work/out.txt"; }
windowId() { xdotool search --name "^$title\$" 2>/dev/null | head -1; }
hasWindow() { [ -n "$(windowId)" ]; }
# reg.exe writes to a pipe in the OEM code page of the regional settings, Turkish here.
runValue() {
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Run' /v "$title" \
        </dev/null 2>/dev/null | iconv -f CP857 -t UTF-8 | tr -d '\r'
}
hasRunValue() { runValue | grep -q REG_SZ; }
noRunValue() { ! hasRunValue; }
programEnded() { ! kill -0 "$program" 2>/dev/null; }
programGone() { [ ! -f "$dir/zorva-kilit.exe" ]; }
dataGone() { [ ! -d "$dir/Data" ]; }
# Wine shows a program's processes under its Windows path.
hostRuns() { pgrep -f "$1" >/dev/null; }

# Settings with which the program starts the lock system by itself, and two rooms.
storeSettingsAndRooms() {
    local ini=$1/Data/Ini
    mkdir -p "$ini"
    printf '[TAnaF]\r\nComboBoxEMD_KartTipi_ItemIndex=1\r\nEditZorvakilt_EMD_R1_Text=ABCDEFGH\r\nEditZorvakilt_EMD_R3_Text=IJKLMNOP\r\nSpinEdit_EMD_CalismaSektoru_Value=1\r\nSpinEdit_EMD_KNKSektor1_Value=2\r\nSpinEdit_EMD_KNKSektor2_Value=3\r\nSpinEdit_EMD_GenelSektor1_Value=4\r\nSpinEdit_EMD_GKKSektor_Value=5\r\nSpinEdit_EMD_KulSektor1_Value=6\r\nSpinEdit_EMD_GenelSektor2_Value=7\r\nCurrencyEditUDP_Value=%s\r\nEditIzinliGonderenler_Text=127.0.0.1, 127.0.0.16/28\r\n' \
        "$port" >"$ini/AnaF_JvFormStorage1.ini"
    printf '[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=13\r\nODA_STR=102\r\n' \
        >"$ini/Odalar.ini"
    cp "$ini/Odalar.ini" "$work/rooms.ini"
}

# Starts the program in the folder $dir, its output in out.txt, the stand-in's journal in
# journal.txt.
launchProgram() {
    rm -f "$work/out.txt" "$work/journal.txt"
    (cd "$dir" && LEVELLOCK_JOURNAL="$journal_win" \
        "$wine" "$dir/zorva-kilit.exe" </dev/null >"$work/out.txt" 2>&1) &
    program=$!
}

# The same with stored settings, waiting for its automatic start.
startProgram() {
    launchProgram
    within 60 lines 4 || fail "no automatic start"
    [ "$(head -4 "$work/journal.txt" | tr -d '\r')" = "$expected_start" ] ||
        fail "the start sequence differs"
}

closeProgram() {
    "$wine" "$closer" "$title" >/dev/null 2>&1 || fail "could not close the window"
    within 30 programEnded || fail "the program did not end"
}

# The folders below $1 are those of the path $2 and no others, each spelled as given: none was
# made under a misspelled name beside it.
onlyFolders() {
    local at=$1 name
    local IFS='/'
    for name in $2; do
        [ "$(ls -A "$at")" = "$name" ] || fail "beside $name in $at: $(ls -A "$at" | tr '\n' ' ')"
        at=$at/$name
    done
}

step "a private Wine prefix with Turkish regional settings in UTF-8, and a display"
# A UTF-8 locale of the test's own: Wine takes file names, the ANSI code page (1254) and the
# regional settings from it.
mkdir -p "$work/locale"
localedef -i tr_TR -f UTF-8 "$work/locale/tr_TR.UTF-8" || fail "localedef could not make tr_TR.UTF-8"
export LOCPATH="$work/locale"
# This shell cannot take the locale from LOCPATH and would say so; the programs it starts can.
export LC_ALL=tr_TR.UTF-8 2>/dev/null
# The display first: Wine's desktop process, started with the prefix's services, keeps the
# display it found for every window after.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
within 10 xwininfo -root >/dev/null 2>&1 || fail "no display"
"$wine" wineboot.exe -i </dev/null >/dev/null 2>&1 || true
"$wineserver" -w
# Services start now, with nothing of ours open that they could inherit.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot.exe </dev/null >/dev/null 2>&1

step "the installer installs silently into $folder"
# NSIS takes /D= unquoted, to the end of its command line; Wine would quote one argument with
# blanks in it, so the folder goes in as words.
# shellcheck disable=SC2086
"$wine" "$setup" /S /D=$folder </dev/null >/dev/null 2>&1 || fail "the installer failed"
dir="$WINEPREFIX/drive_c/Otel Yazılımları/Zorva Kilit"
for f in zorva-kilit.exe zorva-lock-host.exe zorva-lock-host32.exe LevelLock.dll uninstall.exe; do
    [ -f "$dir/$f" ] || fail "the installer left out $f"
done
[ -f "$dir/docs/operator-reference.md" ] || fail "the installer left out the operator's reference"
[ -d "$dir/Data/Ini" ] || fail "no Data\\Ini"
find "$WINEPREFIX/drive_c" -path "*Start Menu/Programs/Zorva Kilit/Zorva Kilit.lnk" | grep -q . ||
    fail "no Start-menu entry"
shipped=yes
why=$("$here/../../scripts/runs-32-bit.sh") || case $? in
1) shipped="" ;;
*) fail "$why" ;;
esac
if [ -z "$shipped" ]; then
    skipped "the Windows program as shipped, with the 32-bit host: $why"
    cp "$dll64" "$dir/LevelLock.dll"
fi

step "${shipped:+as shipped, }it starts with stored settings and rooms, and starts the lock system"
port=$((41000 + RANDOM % 9000))
storeSettingsAndRooms "$dir"
journal_win="Z:$(echo "$work/journal.txt" | tr / '\\')"
expected_start="LV4_FreeSystem
LV4_InitializeSystem 5 -> 0
LV4_SetAuthCode 4142434445464748494a4b4c4d4e4f50 1 2 3 4 5 6 7 0 0 0 0 0 0 0 -> 0
LV4_BeepOk"
startProgram
if [ -n "$shipped" ]; then
    hostRuns 'zorva-lock-host32\.exe' || fail "the 32-bit lock host does not run"
    ! hostRuns 'zorva-lock-host\.exe' || fail "the 64-bit lock host runs for a 32-bit library"
fi
within 30 hasWindow || fail "no window"
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    sleep 1
fi

step "its log lines are on its standard error while it runs"
within 10 said ": Sistem Başlatıldı." || fail "the log's lines are not on standard error"

step "a sender that is not allowed gets nothing; one in an allowed range gets its card"
"$sender" --quiet --port "$port" --from 127.0.0.3 --room 102 --in "29.07.2025 14:00" --out "31.07.2025 12:00"
sleep 2
lines 5 && fail "a sender that is not allowed got a card"

step "check-ins from Linux give exactly the Linux program's requests; an undefined room no card"
"$sender" --quiet --port "$port" --from 127.0.0.20 --room 102 --in "29.07.2025 14:00" --out "31.07.2025 12:00"
within 20 lines 6 || fail "no card for room 102"
"$sender" --quiet --port "$port" --room nowhere --in "29.07.2025" --out "30.07.2025"
within 20 lines 7 || fail "nothing for the undefined room"
"$sender" --quiet --port "$port" --room 101 --in "30.07.2025 09:30" --out "01.08.2025 11:00"
within 20 lines 9 || fail "no card for room 101"
expected_cards="LV4_IssueGuestCard 0101020d 0000000000000000 0000 000000 323032353037323931343030 323032353037333131323030 0100000000001000000000 00000000000000 0 -> 0
LV4_BeepOk
LV4_BeepFailure
LV4_IssueGuestCard 0101020c 0000000000000000 0000 000000 323032353037333030393330 323032353038303131313030 0100000000001000000000 00000000000000 0 -> 0
LV4_BeepOk"
[ "$(sed -n '5,9p' "$work/journal.txt" | tr -d '\r')" = "$expected_cards" ] || fail "the cards differ"
within 10 said ": Tanımsız Oda - Oda Adı: nowhere" || fail "the undefined room is not on standard error"

# The window in window coordinates: the page tabs at the top, the page's client area 4 pixels in
# from the left and 24 down.
window=$(windowId)
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
shoot() { [ -n "$shots" ] && import -window "$window" "$shots/windows-page-$1.png"; true; }
# The log puts the lines of a tenth of a second in together.
sleep 0.5
shoot 0
# Wine's stand-in for the notification area, at the screen's top left, with the icon in it.
[ -n "$shots" ] && import -window root -crop 200x60+0+0 "$shots/windows-tray.png"

step "the tray icon's menu hides the window; a failed card while hidden is told there, the icon turns red; a double click shows the window"
# The icon's place in the stand-in; the menu opens at the pointer, "Gizle" its second item.
icon="12 31"
shown() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
iconIsRed() {
    # A pixel of the red padlock among the icon's: red, green and blue, one number a line.
    xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 |
        pamcut -left 4 -top 23 -width 16 -height 16 |
        pnmtoplainpnm | tail -n +4 | tr -s ' ' '\n' | grep . |
        awk '{v[NR % 3] = $1} NR % 3 == 0 && v[1] > 150 && v[2] < 90 && v[0] < 90 {found = 1}
             END {exit !found}'
}
shown || fail "the window is not shown"
iconIsRed && fail "the icon is red before any card failed"
xdotool mousemove $icon
sleep 0.5
xdotool mousedown 3 && sleep 0.2 && xdotool mouseup 3
sleep 1
[ -n "$shots" ] && import -window root -crop 200x150+0+0 "$shots/windows-tray-menu.png"
xdotool mousemove 48 67 click 1
within 10 eval '! shown' || fail "Gizle in the tray icon's menu did not hide the window"
"$sender" --quiet --port "$port" --room nowhere2 --in "29.07.2025" --out "30.07.2025"
within 20 lines 10 || fail "nothing for the undefined room while hidden"
within 10 iconIsRed || fail "the icon did not turn red for the failed card"
# Wine's balloon comes a moment after the icon changes.
[ -n "$shots" ] && sleep 3 && import -window root -crop 260x110+0+0 "$shots/windows-notification.png"
xdotool mousemove $icon
sleep 0.3
xdotool click --repeat 2 --delay 80 1
within 10 shown || fail "a double click on the icon did not show the window"

click 133 10
shoot 1
step "ticking the start-with-Windows box writes the Run value, unticking removes it"
click 220 10
shoot 2
noRunValue || fail "a Run value before the box was ticked"
click 50 130
within 10 hasRunValue || fail "ticking wrote no Run value"
runValue | grep -qF "$folder\\zorva-kilit.exe" ||
    fail "the Run value is not the program's path: $(runValue)"
click 50 130
within 10 noRunValue || fail "unticking left the Run value"

step "WM_CLOSE closes the program and saves its settings"
closeProgram
settings=$(tr -d '\r' <"$dir/Data/Ini/AnaF_JvFormStorage1.ini")
for line in "[TAnaF]" "FormVersion=0" "EditZorvakilt_EMD_R1_Text=ABCDEFGH" \
    "SpinEdit_EMD_GKKSektor_Value=5" "CheckBoxWAcilis_Checked=False" "CurrencyEditUDP_Value=$port"; do
    grep -qxF "$line" <<<"$settings" || fail "the saved settings lack $line"
done
cmp -s "$dir/Data/Ini/Odalar.ini" "$work/rooms.ini" || fail "the room file was rewritten"
[ "$(wc -l <"$work/journal.txt")" -eq 10 ] || fail "closing made a library call"
onlyFolders "$WINEPREFIX/drive_c/Otel Yazılımları" "Zorva Kilit"
[ "$(find "$WINEPREFIX/drive_c" -maxdepth 1 -name 'Otel*' | wc -l)" -eq 1 ] ||
    fail "a second folder beside C:\\Otel Yazılımları: $(ls "$WINEPREFIX/drive_c")"

step "the card record holds a line for each check-in, the sender's address in it"
record=$(ls "$dir"/Data/Log/Kartlar-[0-9][0-9][0-9][0-9]-[0-9][0-9].csv 2>/dev/null | tail -1)
[ -n "$record" ] || fail "no card record in Data\\Log"
# The time and the sender's port are the run's own; the rest is byte for byte.
printf '\xEF\xBB\xBFZaman;Gönderen;Port;Oda Adı;Kilit Adresi;Giriş;Çıkış;Sonuç Kodu;Sonuç\r\n127.0.0.20;102;1.1.2.13;202507291400;202507311200;0;kart\r\n127.0.0.1;nowhere;;;;;tanımsız oda\r\n127.0.0.1;101;1.1.2.12;202507300930;202508011100;0;kart\r\n127.0.0.1;nowhere2;;;;;tanımsız oda\r\n' \
    >"$work/record.expected"
sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2};([0-9.]+);[0-9]+;/\1;/' "$record" \
    >"$work/record.csv"
cmp -s "$work/record.csv" "$work/record.expected" ||
    fail "the card record differs: $(od -c "$record" | head -20)"
cp "$record" "$work/record.kept"

step "a second start on the same Data says so and starts no library"
# The first copy's library hangs in the next card, as a vendor's does with its cable pulled.
started=$(wc -l <"$work/journal.txt")
(cd "$dir" && LEVELLOCK_JOURNAL="$journal_win" LEVELLOCK_FAIL_LV4_IssueGuestCard=hang \
    "$wine" "$dir/zorva-kilit.exe" </dev/null >"$work/out.txt" 2>&1) &
program=$!
within 60 lines $((started + 4)) || fail "no automatic start"
(cd "$dir" && LEVELLOCK_JOURNAL="$journal_win" \
    "$wine" "$dir/zorva-kilit.exe" </dev/null >"$work/second.txt" 2>&1) &
second=$!
told() { grep -qF -- "$1" "$work/second.txt"; }
within 30 told 'zorva-kilit: Zorva Kilit bu klasörde zaten çalışıyor: C:\Otel Yazılımları\Zorva Kilit\Data\Ini\' ||
    fail "the second start did not say that a copy runs: $(cat "$work/second.txt")"
sleep 2
[ "$(wc -l <"$work/journal.txt")" -eq $((started + 4)) ] || fail "the second start made a library call"
kill -0 "$second" 2>/dev/null || fail "the second start did not wait for its box to be answered"
# Its box bears the window's title too, so that WM_CLOSE by title could reach either; it is
# ended instead.
kill $(pgrep -P "$second") "$second" 2>/dev/null
wait "$second" 2>/dev/null || true

step "the program killed while the library hangs in a card leaves no lock host"
# The lock hosts of this run's prefix: others may run beside it.
hosts() {
    for pid in $(pgrep -f 'zorva-lock-host(32)?\.exe'); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null |
            grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
    true
}
[ -n "$(hosts)" ] || fail "no lock host runs"
"$sender" --quiet --port "$port" --room 101 --in "30.07.2025 09:30" --out "01.08.2025 11:00"
within 20 lines $((started + 5)) || fail "the card call did not reach the library"
tail -1 "$work/journal.txt" | tr -d '\r' | grep -q ' -> hang$' || fail "the library did not hang"
kill -KILL $(pgrep -P "$program") "$program" 2>/dev/null
wait "$program" 2>/dev/null || true
within 10 eval '[ -z "$(hosts)" ]' || fail "a lock host outlived the program: $(hosts)"

step "after the kill the next start is not held up, and the card in hand is in the record"
(cd "$dir" && LEVELLOCK_JOURNAL="$journal_win" \
    "$wine" "$dir/zorva-kilit.exe" </dev/null >"$work/out.txt" 2>&1) &
program=$!
within 60 lines $((started + 9)) || fail "no automatic start after the kill"
grep -qF 'zaten çalışıyor' "$work/out.txt" && fail "the killed copy kept the next one out"
tail -1 "$record" | tr -d '\r' | grep -q ';101;1.1.2.12;202507300930;202508011100;;program kapanırken kesildi$' ||
    fail "the card in hand at the kill is not in the record: $(tail -1 "$record")"
"$wine" "$closer" "$title" >/dev/null 2>&1 || fail "could not close the window"
within 30 programEnded || fail "the program did not end"
cp "$record" "$work/record.kept"

step "an upgrade keeps Data\\Ini and a library put in the stand-in's place"
cp "$dll64" "$dir/LevelLock.dll"
cp "$dir/Data/Ini/AnaF_JvFormStorage1.ini" "$work/settings.ini"
"$wine" "$setup" /S </dev/null >/dev/null 2>&1 || fail "the upgrade failed"
cmp -s "$dir/Data/Ini/AnaF_JvFormStorage1.ini" "$work/settings.ini" || fail "the upgrade changed the settings"
cmp -s "$dir/Data/Ini/Odalar.ini" "$work/rooms.ini" || fail "the upgrade changed the rooms"
cmp -s "$dir/LevelLock.dll" "$dll64" || fail "the upgrade replaced the library put in the stand-in's place"
cmp -s "$record" "$work/record.kept" || fail "the upgrade changed the card record"

step "the uninstaller keeps Data unless asked"
"$wine" "$dir/uninstall.exe" /S </dev/null >/dev/null 2>&1
# The uninstaller goes on from a copy of itself after the first one has returned.
within 60 programGone || fail "the uninstaller left the program"
sleep 2
cmp -s "$dir/Data/Ini/Odalar.ini" "$work/rooms.ini" || fail "the uninstaller removed the rooms"
cmp -s "$record" "$work/record.kept" || fail "the uninstaller removed the card record"
# shellcheck disable=SC2086
"$wine" "$setup" /S /D=$folder </dev/null >/dev/null 2>&1 || fail "the reinstall failed"
"$wine" "$dir/uninstall.exe" /S /DELETEDATA </dev/null >/dev/null 2>&1
within 60 dataGone || fail "/DELETEDATA left Data"

step "unpacked from the zip under the user Ayşe, it makes its Data there and saves its settings"
users="$WINEPREFIX/drive_c/users/Ayşe/Masaüstü"
mkdir -p "$users"
(cd "$users" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
dir=$(ls -d "$users"/zorva-kilit-*)
[ ! -d "$dir/Data" ] || fail "the zip holds a Data folder"
# The 64-bit stand-in and host for the zip.
cp "$dll64" "$dir/LevelLock.dll"
launchProgram
within 30 hasWindow || fail "no window"
closeProgram
saved() {
    grep -qxF "FormVersion=0" <(tr -d '\r' <"$dir/Data/Ini/AnaF_JvFormStorage1.ini") ||
        fail "the settings were not saved at the close: $(tail -3 "$work/out.txt")"
    ! said "Unable to write" || fail "a file could not be written: $(grep 'Unable' "$work/out.txt")"
    onlyFolders "$WINEPREFIX/drive_c/users/Ayşe" "Masaüstü/$(basename "$dir")"
    [ "$(find "$WINEPREFIX/drive_c/users" -maxdepth 1 -name 'Ay*' | wc -l)" -eq 1 ] ||
        fail "a second folder beside C:\\users\\Ayşe: $(ls "$WINEPREFIX/drive_c/users")"
}
saved

step "there, with the 64-bit stand-in and host, it finds its rooms"
port=$((41000 + RANDOM % 9000))
storeSettingsAndRooms "$dir"
startProgram
hostRuns 'zorva-lock-host\.exe' || fail "the 64-bit lock host does not run"
"$sender" --quiet --port "$port" --room 101 --in "30.07.2025 09:30" --out "01.08.2025 11:00"
within 20 lines 6 || fail "no card for room 101: $(tail -3 "$work/out.txt")"
[ "$(sed -n 5p "$work/journal.txt" | tr -d '\r')" = "$(sed -n 4p <<<"$expected_cards")" ] ||
    fail "the card differs"
within 30 hasWindow || fail "no window"
closeProgram
saved
step "passed"
