#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window against the headless run, on a virtual display:
#   bench/realtime/window.sh
# 1. A first run typed into the window with xdotool: the store-name setup,
#    the music question, the scenes; Ctrl+Pause ends it with status 0.
# 2. A window run and a headless run of the same keys: a capture of the
#    window at about 30 s, scaled back, is compared with the headless
#    screenshots of every frame around that time; one must match exactly.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need xdotool xwd xwininfo xwdtopnm pnmdepth pngtopnm python3
start_display
export SDL_AUDIODRIVER=dummy
# The window as the screen shows it: the root window's pixels where it is
# (a capture of the window alone reads its visual's channels wrongly).
capture() {
    local geometry
    geometry="$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y "," w "," h}')"
    xwd -root -silent | xwdtopnm 2> /dev/null | pnmdepth 255 > "$2.root"
    python3 "$here/compare_window.py" --crop "$geometry" "$2.root" "$2"
}

echo "-- keys typed into the window"
mkdir -p "$work/first"
"$tinsel" --dir "$work/first" > "$work/first.out" 2> "$work/first.err" &
pid=$!
window="$(tinsel_window)"
sleep 1
xdotool type --window "$window" --delay 150 yy  # the default store name, and sure
sleep 1.5
capture "$window" "$work/music-prompt.ppm"
xdotool type --window "$window" --delay 150 y   # music
sleep 12
xdotool key --window "$window" ctrl+Pause
status=0
wait "$pid" || status=$?
echo "status after Ctrl+Pause: $status (dealer.pic $([ -f "$work/first/dealer.pic" ] && echo saved || echo MISSING))"
"$tinsel" --headless --dir "$work/first-headless" --keys yy --screenshot-at-exit "$work/prompt.png" \
    > /dev/null 2>&1 || true
pngtopnm "$work/prompt.png" > "$work/prompt.ppm"
echo -n "music prompt: "
python3 "$here/compare_window.py" "$work/music-prompt.ppm" "$work/prompt.ppm" || true

echo "-- the same moment in the window and headless"
make_demo_dir "$work/demo"
cp -r "$work/demo" "$work/demo-headless"
TINSEL_SDL_STATS="$work/stats" "$tinsel" --dir "$work/demo" --keys y --break-after 40 \
    > /dev/null 2> "$work/run.err" &
pid=$!
window="$(tinsel_window)"
sleep 30
capture "$window" "$work/moment.ppm"
demo_s="$(tail -1 "$work/stats" | cut -d' ' -f2)"
wait "$pid" || true
shots=()
args=()
for i in $(seq -120 120); do
    t="$(python3 -c "print(f'{$demo_s + $i / 59.92:.4f}')")"
    args+=(--screenshot "$t=$work/shot-$t.png")
    shots+=("$work/shot-$t.ppm")
done
"$tinsel" --headless --dir "$work/demo-headless" --keys y --break-after 40 "${args[@]}" > /dev/null
for s in "${shots[@]}"; do [ -f "${s%.ppm}.png" ] && pngtopnm "${s%.ppm}.png" > "$s"; done
python3 "$here/compare_window.py" "$work/moment.ppm" "${shots[@]}"
