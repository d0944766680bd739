#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The processor time of a window run while the scenes play, with sound:
#   bench/realtime/cpu.sh [SECONDS]     (default 90, at least 60)
# Runs the demonstration for SECONDS of demo time under /usr/bin/time on a
# virtual display with SDL's disk audio driver, and prints the share of one
# core it used, with the counts of the front end's statistics. The driver
# stands in for a sound card: it takes a block at the device's pace and
# writes it to /dev/null (AUDIO_FILE=path keeps the sound in a file, which
# adds the cost of growing a file on disk at every block). For scale,
# over the same time: the display server drawing the window, and a second
# display server of its own that nobody draws on (the machine's idle cost).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds="${1:-90}"
need /usr/bin/time xdotool
start_display
idle_display=":$((200 + RANDOM % 100))"
Xvfb "$idle_display" -screen 0 1280x1024x24 -nolisten tcp > "$work/idle-xvfb.log" 2>&1 &
idle_pid=$!
trap 'kill "$idle_pid" 2> /dev/null || true; wait "$idle_pid" 2> /dev/null || true; cleanup' EXIT
make_demo_dir "$work/demo"

# A process's processor time so far, in seconds.
cpu_s() {
    python3 -c "import os; f=open('/proc/$1/stat').read().rsplit(')',1)[1].split(); \
print((int(f[11])+int(f[12]))/os.sysconf('SC_CLK_TCK'))"
}
server_start="$(cpu_s "$xvfb_pid")"
idle_start="$(cpu_s "$idle_pid")"
# A settings file and a remembered window of the user's own play no part.
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="${AUDIO_FILE:-/dev/null}" TINSEL_SDL_STATS="$work/stats" \
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$tinsel" --dir "$work/demo" --keys y --break-after "$seconds" > /dev/null 2> "$work/err"
server_end="$(cpu_s "$xvfb_pid")"
idle_end="$(cpu_s "$idle_pid")"
read -r elapsed user sys < "$work/time"
read -r wall demo frames presented restarts underruns cut dropped held < <(tail -1 "$work/stats")
python3 - "$elapsed" "$user" "$sys" "$demo" "$frames" "$presented" \
    "$server_start" "$server_end" "$idle_start" "$idle_end" <<'PY'
import sys
elapsed, user, sys_, demo, frames, presented, s0, s1, i0, i1 = map(float, sys.argv[1:])
print(f"window: {elapsed:.2f} s elapsed ({demo:.2f} s of demo time, {frames:.0f} frames, "
      f"{presented:.0f} presented), user {user:.2f} s, system {sys_:.2f} s: "
      f"{100 * (user + sys_) / elapsed:.2f} % of one core")
print(f"over the same {elapsed:.2f} s: the display server (Xvfb) drawing the window "
      f"{100 * (s1 - s0) / elapsed:.2f} %, an idle one with nobody drawing "
      f"{100 * (i1 - i0) / elapsed:.2f} % of one core")
PY
echo "pacing restarts $restarts, audio underruns $underruns, silence cut $cut samples," \
     "dropped $dropped samples, held back for the audio device ${held} s"
