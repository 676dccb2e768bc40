#!/bin/bash
# The Debian package as `make deb` builds it: its metadata and contents, then the program run
# from the package unpacked in a scratch directory (nothing is installed on the machine).
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR VERSION. Exits 77 (skipped) without dpkg-dev or file,
# which CPack needs to read the dependencies off the binary.
set -euo pipefail
build=$1 source=$2 version=$3

if ! command -v dpkg-shlibdeps >/dev/null || ! command -v file >/dev/null; then
  echo "skipped: dpkg-dev or file is not installed"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/korvelt_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$scratch/out"; fail "no package named $(basename "$deb")"; }

info=$(dpkg-deb --info "$deb")
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = korvelt ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The C runtime with its lowest version (read off the binary, or for a static one the version
# it was built with), and the C++ runtime's exactly when the binary loads it (it may be linked in).
depends=$(field Depends)
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9] ]] || fail "Depends lacks libc6 (>= ...): $depends"
# A static binary loads glibc's modules by its own dlopen, which takes only its own release's.
if ! readelf -d "$build/korvelt" | grep -q 'NEEDED'; then
  [[ $depends =~ libc6\ \(\<\<\ [0-9] ]] || fail "Depends of a static binary lacks libc6 (<< ...): $depends"
fi
if readelf -d "$build/korvelt" | grep -q 'NEEDED.*\[libstdc++'; then
  [[ $depends =~ (^|, )libstdc\+\+6\ \(\>=\ [0-9] ]] || fail "Depends lacks libstdc++6 (>= ...): $depends"
else
  [[ ! $depends =~ libstdc\+\+ ]] || fail "Depends names libstdc++6, which the binary does not load: $depends"
fi

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
files=$(awk '$1 !~ /^d/ {print $1, $2, $6, $7, $8}' <<<"$contents" | sed 's/ *$//' | sort)
expected=$(sort <<'LIST'
-rwxr-xr-x root/root ./usr/bin/korvelt
-rwxr-xr-x root/root ./usr/bin/korvelt-to-fbb
lrwxrwxrwx root/root ./usr/bin/korvelt-to-bpq -> korvelt-to-fbb
-rw-r--r-- root/root ./usr/share/doc/korvelt/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/korvelt/copyright
-rw-r--r-- root/root ./usr/share/man/man1/korvelt.1.gz
LIST
)
[ "$files" = "$expected" ] || fail "contents differ: $files"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
gzip -dc "$root/usr/share/man/man1/korvelt.1.gz" | cmp -s - "$source/korvelt.1" ||
  fail "the manual page is not korvelt.1"
changelog=$(gzip -dc "$root/usr/share/doc/korvelt/changelog.gz" | head -1)
[[ $changelog == "korvelt ($version) "* ]] || fail "the changelog's last entry is not $version: $changelog"
[ "$("$root/usr/bin/korvelt" --version)" = "korvelt $version" ] || fail "--version"
# The copyright file in Debian's machine-readable form, its licence LICENSE's word for word.
copyright=$root/usr/share/doc/korvelt/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
licence=$(awk '/^License: Expat$/ { text = 1; next } text && /^ / { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
               { text = 0 }' "$copyright")
[ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ] ||
  fail "the licence in the copyright file is not LICENSE's"
# A stripped binary: no symbol table left.
if readelf -S "$root/usr/bin/korvelt" | grep -q '\.symtab'; then fail "the binary is not stripped"; fi

# The sample export converted by the unpacked program, byte for byte as expected.
drive=$scratch/drive
mkdir -p "$drive/TEMP"
cp "$source/examples/sample-export" "$drive/TEMP/IMPORT"
(cd "$drive" && KORVELT_DRIVE=. "$root/usr/bin/korvelt" >"$scratch/screen" 2>&1) ||
  { cat "$scratch/screen"; fail "the conversion ended with status $?"; }
cmp "$drive/TEMP/IMPORT01.FBB" "$source/tests/e2e/expected/sample-IMPORT01.FBB" ||
  fail "IMPORT01.FBB differs"
# The hand-over script finds the program beside it, though cron's PATH does not hold it.
home=$scratch/home
mkdir -p "$home/reader" "$home/bbs"
cp "$source/examples/sample-export" "$home/reader/export.txt"
env -i HOME="$home" PATH=/usr/bin:/bin CALL=PA3GVR SETTLE=0 FBB_IMPORT="$home/bbs/mail.in" \
  "$root/usr/bin/korvelt-to-fbb" >"$scratch/hand-over" 2>&1 ||
  { cat "$scratch/hand-over"; fail "korvelt-to-fbb failed"; }
[ "$(grep -c '^SB ' "$home/bbs/mail.in")" = 12 ] || fail "korvelt-to-fbb handed over no 12 bulletins"
echo "passed: $(basename "$deb")"
