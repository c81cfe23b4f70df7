#!/usr/bin/env bash
# The notification-area icon on a real X server: it docks in a tray host, shows the bridge's
# state in its colour (grey while the lock system starts, green once it works, red after a
# card failed, green again after the next card), tells of the failed card while the window is
# hidden, docks again when the host is restarted, a double-click on it brings back the window
# that hid itself at start, and its menu opens on a right click and ends the program.
# Usage: tray_test.sh INSTALLED_DIR TRAY_ICON_COLOUR
set -u
installed=$1
colour=$2
for tool in Xvfb trayer xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cleanup() { kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$installed"/. "$work"/
mkdir -p "$work/Data/Ini"
# A code and a port, so that the lock system starts by itself and the log tells when; a port
# that happens to be held only adds the port's error line before "Sistem Başlatıldı.".
port=$((40000 + RANDOM % 20000))
printf '[TAnaF]\r\nEditZorvakilt_EMD_R1_Text=ABCDEFGHIJKLMNOP\r\nCurrencyEditUDP_Value=%s\r\nCheckBoxAutoGizle_Checked=True\r\n' \
    "$port" > "$work/Data/Ini/AnaF_JvFormStorage1.ini"
printf '[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=101\r\n' > "$work/Data/Ini/Odalar.ini"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "FAIL: $*"; xwininfo -root -tree | head -40; cat "$work/out.log"; exit 1; }

startTray() { trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 & trayPid=$!; }

# True once the tray host's panel holds a window of the program.
docked() {
    for _ in $(seq 100); do
        if xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {p=1; next} p && /^     0x/ {p=0} p' |
            grep -q '"zorva-kilit" "zorva-kilit"'; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

iconWindow() { xwininfo -root -tree | grep '"zorva-kilit" "zorva-kilit")  22x22' | awk '{print $1}' | head -1; }

# Waits until the icon shows the colour, or the given log line appears first (which fails).
iconTurns() {
    local want=$1 before=${2:-} seen="" window
    for _ in $(seq 150); do
        window=$(iconWindow)
        [ -n "$window" ] && seen=$("$colour" "$window" 2>>"$work/colour.log")
        [ "$seen" = "$want" ] && return 0
        [ -n "$before" ] && grep -q "$before" "$work/out.log" && break
        sleep 0.1
    done
    echo "the icon is $seen, not $want"
    return 1
}

mainWindowVisible() { xdotool search --onlyvisible --class zorva-kilit 2>/dev/null |
    while read -r w; do
        geometry=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
        [ "$geometry" = "709x471" ] && echo "$w"
    done | grep -q .; }

# A window of the program that is neither the window nor the icon: its menu, or a notification.
otherWindowVisible() { xdotool search --onlyvisible --class zorva-kilit 2>/dev/null |
    while read -r w; do
        geometry=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
        [ "$geometry" != "709x471" ] && [ "$geometry" != "22x22" ] && echo "$w"
    done | grep -q .; }

send() { "$work/zorva-send" --port "$port" --room "$1" --in "29.07.2025 14:00" --out "31.07.2025 12:00" >/dev/null; }

startTray
sleep 0.5
# The library's first call takes a while, so that the icon is seen while the system starts.
LEVELLOCK_DELAY_LV4_InitializeSystem=8000 HOME="$work" XDG_CONFIG_HOME="$work/config" \
    "$work/zorva-kilit" >"$work/out.log" 2>&1 &
program=$!
docked || fail "the icon did not dock"
iconTurns grey "Sistem Başlatıldı." || fail "the icon was not grey while the lock system started"
# The icon can dock before the window is first shown: the hide comes after the start, which
# the log tells of.
for _ in $(seq 150); do grep -q "Sistem Başlatıldı." "$work/out.log" && break; sleep 0.1; done
grep -q "Sistem Başlatıldı." "$work/out.log" || fail "the lock system did not start"
iconTurns green || fail "the icon did not turn green once the lock system worked"
for _ in $(seq 50); do mainWindowVisible || break; sleep 0.1; done
sleep 1 # a window mapped late would show by now
mainWindowVisible && fail "the window did not hide itself after the start"

send 999
for _ in $(seq 100); do grep -q "Sonuç: tanımsız oda - Oda Adı: 999" "$work/out.log" && break; sleep 0.1; done
iconTurns red || fail "the icon did not turn red after a card failed"
for _ in $(seq 50); do otherWindowVisible && break; sleep 0.1; done
otherWindowVisible || fail "no notification of the failed card while the window was hidden"
send 101
for _ in $(seq 100); do grep -q "Sonuç: kart - Oda Adı: 101" "$work/out.log" && break; sleep 0.1; done
iconTurns green || fail "the icon did not turn green again after the next card"

kill "$trayPid"; wait "$trayPid" 2>/dev/null
startTray
docked || fail "the icon did not dock again after the tray host restarted"
iconTurns green || fail "the icon docked again without its state"

icon=$(iconWindow)
[ -n "$icon" ] || fail "no icon window"
xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 1
for _ in $(seq 50); do mainWindowVisible && break; sleep 0.1; done
mainWindowVisible || fail "a double-click on the icon did not show the window"

# "Gizle" hides the window again; a double-click with the right button brings it back too,
# and a single right click opens the icon's menu, not the window.
window=$(xdotool search --onlyvisible --class zorva-kilit | while read -r w; do
    xdotool getwindowgeometry "$w" | grep -q 709x471 && echo "$w"; done | head -1)
xdotool mousemove --window "$window" 526 442 click 1
for _ in $(seq 50); do mainWindowVisible || break; sleep 0.1; done
mainWindowVisible && fail "Gizle did not hide the window"
for _ in $(seq 200); do otherWindowVisible || break; sleep 0.1; done # the notification's time
xdotool mousemove --window "$icon" 10 10 click 3
for _ in $(seq 50); do otherWindowVisible && break; sleep 0.1; done
otherWindowVisible || fail "a right click did not open the icon's menu"
mainWindowVisible && fail "a single right click showed the window"
xdotool key Escape
for _ in $(seq 50); do otherWindowVisible || break; sleep 0.1; done
otherWindowVisible && fail "Escape did not close the menu"
xdotool mousemove --window "$icon" 10 10 click --repeat 2 --delay 80 3
for _ in $(seq 50); do mainWindowVisible && break; sleep 0.1; done
mainWindowVisible || fail "a right-button double-click did not show the window"
sleep 1
otherWindowVisible && fail "a right-button double-click opened the menu as well"

# "Çıkış", the menu's last entry, ends the program as the close box does: the settings saved.
rm -f "$work/Data/Ini/AnaF_JvFormStorage1.ini"
xdotool mousemove --window "$icon" 10 10 click 3
for _ in $(seq 50); do otherWindowVisible && break; sleep 0.1; done
xdotool key Up Return
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "Çıkış did not end the program"
[ -f "$work/Data/Ini/AnaF_JvFormStorage1.ini" ] || fail "Çıkış did not save the settings"
echo "PASS: grey, green, red and green again; notified; docked, re-docked; double-clicks show the window, Gizle hides it, the menu opens on a right click and Çıkış ends the program"
