#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An install to a prefix of its own, checked by the tools that read each
# part: man for the manual pages, appstreamcli for the metainfo,
# desktop-file-validate for the desktop entry, systemd-analyze for the user
# unit; the README's "Your own pictures" recipe run from the prefix; and the
# program's modules loaded from the prefix's lib/tinsel.
#
#   install_test.sh BUILD_DIR
# Exit status 77: a checking tool is missing (skipped).
set -euo pipefail
build="$1"
for tool in man groff appstreamcli desktop-file-validate systemd-analyze; do
    command -v "$tool" > /dev/null || { echo "skipped: needs $tool"; exit 77; }
done
prefix="$(mktemp -d /tmp/tinsel-install-XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

# The manual pages: no warnings from groff, and the README's tables in them.
for page in tinsel pltool; do
    file="$prefix/share/man/man1/$page.1.gz"
    [ -f "$file" ] || fail "no $file"
    warnings="$(zcat "$file" | groff -man -ww -z 2>&1)"
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done
text="$(MANWIDTH=100 man -l "$prefix/share/man/man1/tinsel.1.gz" 2> /dev/null)"
for said in "--kiosk" "--print-config" "EXIT STATUS" "ALLOC" "tinsel.conf"; do
    grep -q -- "$said" <<< "$text" || fail "tinsel(1) does not say $said"
done
MANWIDTH=100 man -l "$prefix/share/man/man1/pltool.1.gz" 2> /dev/null | grep -q "pltool pack" ||
    fail "pltool(1) has no synopsis"

# The metainfo and the desktop entry.
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml > /dev/null ||
    fail "appstreamcli: $(appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml)"
desktop-file-validate "$prefix/share/applications/tinsel.desktop" || fail "desktop entry"

# The user unit starts the installed program.
unit="$prefix/lib/systemd/user/tinsel.service"
grep -q "^ExecStart=$prefix/bin/tinsel " "$unit" || fail "the unit starts $(grep ExecStart "$unit")"
systemd-analyze verify --man=no "$unit" || fail "systemd-analyze"

# "Your own pictures" from the prefix: the PNGs and the manifest packed
# unchanged give the installed library back, and it checks.
pictures="$prefix/work/pictures"
demo="$prefix/work/demo"
mkdir -p "$pictures" "$demo"
cp -r "$prefix/share/tinsel/default/chappic" "$prefix/share/tinsel/default/chappic.manifest" "$pictures/"
"$prefix/bin/pltool" pack "$demo/chappic.pl" "@$pictures/chappic.manifest"
"$prefix/bin/pltool" check "$demo/chappic.pl" > /dev/null || fail "pltool check"
cmp -s "$demo/chappic.pl" "$prefix/share/tinsel/default/chappic.pl" || fail "not the same library"
"$prefix/bin/tinsel" --headless --config /dev/null --dir "$demo" --keys yyy --break-after 5 \
    > /dev/null || fail "tinsel with the packed library"

# The modules beside the installed program: a video through the installed
# video writer, and the installed window module loaded whole, so that the
# reason for no window is SDL's and not the loader's.
for module in window video; do
    [ -f "$prefix/lib/tinsel/$module.so" ] || fail "no $prefix/lib/tinsel/$module.so"
done
"$prefix/bin/tinsel" --headless --config /dev/null --dir "$demo" --keys yyy --break-after 2 \
    --video-from title --video-size 64x48 --video "$prefix/work/title.gif" 2> /dev/null ||
    fail "tinsel --video from the prefix"
[ -s "$prefix/work/title.gif" ] || fail "no video from the prefix"
said="$(SDL_VIDEODRIVER=none-such "$prefix/bin/tinsel" --config /dev/null --dir "$demo" \
    --keys y 2>&1 || true)"
[[ "$said" == "tinsel: no window: cannot open a window: "* ]] || fail "the window module: $said"
echo "install: passed"
