#!/usr/bin/env bash
# Takes screenshots of the real program under Xvfb, for the README and the operator's reference:
# each page of the window, the notification-area icon in its three states with its tooltip and
# menu, the status line under the log after a failed card, and the notification of that card.
# Needs: xvfb, xdotool, imagemagick, trayer (scripts/setup.sh does not install them).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs}
build=${ZORVA_BUILD_DIR:-build}
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT

cmake --install "$build" --prefix "$dir" >/dev/null
mkdir -p "$dir/Data/Ini"
printf '[RecNo1]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=12\r\nODA_STR=201\r\n[RecNo2]\r\nALAN=1\r\nBINA=1\r\nKAT=2\r\nODA=13\r\nODA_STR=202\r\n[RecNo3]\r\nALAN=1\r\nBINA=2\r\nKAT=1\r\nODA=5\r\nODA_STR=Kule S\xfcit\r\n' \
    > "$dir/Data/Ini/Odalar.ini"
printf '[TAnaF]\r\nFormVersion=0\r\nComboBoxEMD_KartTipi_ItemIndex=1\r\nEditZorvakilt_EMD_R1_Text=ABCD\r\nEditZorvakilt_EMD_R2_Text=EFGH\r\nEditZorvakilt_EMD_R3_Text=IJKL\r\nEditZorvakilt_EMD_R4_Text=MNOP\r\nSpinEdit_EMD_CalismaSektoru_Value=1\r\nSpinEdit_EMD_KNKSektor1_Value=2\r\nSpinEdit_EMD_KNKSektor2_Value=3\r\nCurrencyEditUDP_Value=4041\r\nEditIzinliGonderenler_Text=127.0.0.1, 192.168.1.0/24\r\n' \
    > "$dir/Data/Ini/AnaF_JvFormStorage1.ini"

export DISPLAY=:77
Xvfb "$DISPLAY" -screen 0 1024x768x24 >/dev/null 2>&1 &
sleep 1
trayer --edge top --align right --widthtype pixel --width 80 --height 24 >/dev/null 2>&1 &
sleep 1
mkdir -p "$out"
send() { "$dir/zorva-send" --port 4041 "$@" --in "29.07.2025 14:00" --out "31.07.2025 12:00"; }
iconAt() { xwininfo -root -tree | grep '"zorva-kilit" "zorva-kilit")  22x22' | awk '{print $1}' | head -1; }
# The icon in the tray host's panel, made larger so that it can be seen.
shootTray() {
    local x
    x=$(xwininfo -id "$(iconAt)" | awk '/Absolute upper-left X/ {print $4}')
    import -window root -crop "32x24+$((x - 5))+0" +repage -filter point -resize 300% "$out/$1"
}

# The library's first call takes a while, so that the icon is seen while the system starts.
LANG=tr_TR.UTF-8 HOME="$dir" XDG_CONFIG_HOME="$dir/config" LEVELLOCK_DELAY_LV4_InitializeSystem=3000 \
    "$dir/zorva-kilit" >/dev/null 2>&1 &
sleep 1.5
shootTray tray-not-working.png
sleep 3
shootTray tray-working.png
window=$(xdotool search --onlyvisible --class zorva-kilit | while read -r w; do
    xdotool getwindowgeometry "$w" | grep -q 709x471 && echo "$w"; done | head -1 || true)
icon=$(iconAt)

# A card fails while the window is hidden: the icon turns red and says so.
xdotool mousemove --window "$window" 526 442 click 1
sleep 0.5
send --room 999
sleep 1
import -window root -crop 420x140+604+0 +repage "$out/tray-notification.png"
sleep 16 # until the notification has gone
shootTray tray-card-failed.png

# The icon's tooltip, with the pointer resting on the icon.
xdotool mousemove --window "$icon" 11 11
sleep 2
import -window root -crop 420x110+604+0 +repage "$out/tray-tooltip.png"
xdotool mousemove 400 400

# The icon's menu, on a right click.
xdotool mousemove --window "$icon" 11 11 click 3
sleep 1
import -window root -crop 220x140+804+0 +repage "$out/tray-menu.png"
xdotool key Escape
xdotool mousemove --window "$icon" 11 11 click --repeat 2 --delay 80 1
sleep 1

# The status line after the failed card, then the pages as the operator usually sees them.
import -window "$window" -crop 680x23+8+400 +repage "$out/status-line.png"
send --room 202 --from 127.0.0.9
send --room 201
sleep 1
# The page tabs, left to right, in window coordinates.
tabs=(45 133 220)
for page in 0 1 2; do
    xdotool mousemove --window "$window" "${tabs[$page]}" 10 click 1
    sleep 0.5
    import -window "$window" "$out/page-$page.png"
done
echo "screenshots in $out/"
