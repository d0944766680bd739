# SPDX-License-Identifier: MIT
# Shared by the real-time benchmarks: a virtual X display when there is no
# display, a demo directory with a store name, and the binary.
#
# Needs: Xvfb (package xvfb), xdotool, xwd (x11-apps), netpbm, python3.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# The binary: $TINSEL, else an optimised build's.
tinsel="${TINSEL:-}"
if [ -z "$tinsel" ]; then
    for build in release sdl-release; do
        if [ -x "$root/build/$build/app/tinsel" ]; then tinsel="$root/build/$build/app/tinsel"; break; fi
    done
fi
tinsel="${tinsel:-$root/build/release/app/tinsel}"
work="$(mktemp -d /tmp/tinsel-realtime-XXXXXX)"
xvfb_pid=""

cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

need() {
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 2; }
    done
}

[ -x "$tinsel" ] || { echo "no $tinsel: build it (cmake --preset release, or set TINSEL)" >&2; exit 2; }

# A display of our own, so that nothing else draws or types meanwhile.
start_display() {
    need Xvfb
    local n=$((90 + RANDOM % 100))
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    unset WAYLAND_DISPLAY
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && return 0
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    exit 2
}

# A demo directory whose store name is already chosen (the default one), so
# that a run goes straight to the music question.
make_demo_dir() {
    local dir="$1"
    mkdir -p "$dir"
    "$tinsel" --headless --dir "$dir" --keys "yyn" --break-after 5 > /dev/null
    [ -f "$dir/dealer.pic" ] || { echo "no dealer.pic made" >&2; exit 2; }
}

# The window of the run, once it is there.
tinsel_window() {
    for _ in $(seq 100); do
        local id
        id="$(xdotool search --name '^Tinsel$' 2> /dev/null | head -1 || true)"
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    echo "no window" >&2
    exit 2
}
