#!/bin/sh
# SPDX-License-Identifier: MIT
# Refreshes the contact sheets (docs/sheets), the scene screenshots
# (docs/images) and the storyboard's table of picture sizes (data/README.md)
# from a build: tools/artgen/make_docs.sh BUILD_DIR
set -e
build=${1:?usage: make_docs.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
ninja -C "$build" tinsel pltool tinsel_default_files test_data
TINSEL_REFRESH_STORYBOARD=1 "$build/tests/test_data" --gtest_filter="Storyboard.*" >/dev/null
mkdir -p "$root/docs/sheets" "$root/docs/images"
for lib in chappic jypic dollpic bpic skpic; do
    "$build/tools/pltool/pltool" sheet "$build/data/default/$lib.pl" "$root/docs/sheets/$lib.png"
done
demo=$(mktemp -d)
img="$root/docs/images"
# A fresh demo directory: the default store name, then music.
"$build/app/tinsel" --headless --dir "$demo" --keys yyy --break-after 91 \
    --screenshot 0.6="$img/setup.png" --screenshot 1.5="$img/title.png" --screenshot 3.65="$img/opening.png" \
    --screenshot 9="$img/tree.png" --screenshot 14="$img/toys.png" \
    --screenshot 19.2="$img/doll-box.png" --screenshot 24="$img/doll-walk.png" \
    --screenshot 30="$img/doll-sleigh.png" --screenshot 36.9="$img/doll-shop.png" \
    --screenshot 55="$img/board.png" --screenshot 63.1="$img/board-name.png" \
    --screenshot 73="$img/pond.png" --screenshot 75.5="$img/skater.png" \
    --screenshot 78.4="$img/skater-exit.png" --screenshot 85="$img/closing.png"
rm -rf "$demo"
