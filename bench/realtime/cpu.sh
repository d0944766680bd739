#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The processor time of a window run while the scenes play, with sound:
#   bench/realtime/cpu.sh [SECONDS]     (default 90, at least 60)
# Runs the demonstration for SECONDS of demo time under /usr/bin/time on a
# virtual display with SDL's disk audio driver, and prints the share of one
# core it used, with the counts of the front end's statistics, beside the
# display server's share meanwhile and its share when idle.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds="${1:-90}"
need /usr/bin/time xdotool
start_display
make_demo_dir "$work/demo"

# The display server's own processor time so far, in seconds.
server_s() {
    python3 -c "import os,sys; f=open('/proc/$xvfb_pid/stat').read().rsplit(')',1)[1].split(); \
print((int(f[11])+int(f[12]))/os.sysconf('SC_CLK_TCK'))"
}
# Its cost with nobody drawing, for scale: 10 s idle.
idle_start="$(server_s)"; sleep 10; idle_end="$(server_s)"
server_start="$(server_s)"
# A settings file and a remembered window of the user's own play no part.
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" TINSEL_SDL_STATS="$work/stats" \
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$tinsel" --dir "$work/demo" --keys y --break-after "$seconds" > /dev/null 2> "$work/err"
server_end="$(server_s)"
read -r elapsed user sys < "$work/time"
read -r wall demo frames presented restarts underruns cut dropped held < <(tail -1 "$work/stats")
python3 - "$elapsed" "$user" "$sys" <<'PY'
import sys
elapsed, user, sys_ = map(float, sys.argv[1:])
print(f"elapsed {elapsed:.2f} s, user {user:.2f} s, system {sys_:.2f} s: "
      f"{100 * (user + sys_) / elapsed:.2f} % of one core")
PY
python3 - "$elapsed" "$server_start" "$server_end" "$idle_start" "$idle_end" <<'PY'
import sys
elapsed, start, end, idle0, idle1 = map(float, sys.argv[1:])
print(f"the display server (Xvfb) meanwhile: {100 * (end - start) / elapsed:.2f} % of one core; "
      f"idle, with nobody drawing: {100 * (idle1 - idle0) / 10:.2f} %")
PY
echo "frames $frames, presented $presented, pacing restarts $restarts," \
     "audio underruns $underruns, silence cut $cut samples, dropped $dropped samples," \
     "held back for the audio device ${held} s"
