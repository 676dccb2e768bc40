#!/bin/bash
# What `make install` puts below DESTDIR: the binary, the manual page and the package's
# documents in their FHS places under the prefix, and nothing else.
# Usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

DESTDIR=$scratch/stage cmake --install "$build" --prefix /opt/korvelt >"$scratch/install.log" ||
  { cat "$scratch/install.log"; fail "cmake --install"; }
files=$(cd "$scratch/stage" && find . ! -type d | sort)
expected='./opt/korvelt/bin/korvelt
./opt/korvelt/bin/korvelt-to-bpq
./opt/korvelt/bin/korvelt-to-fbb
./opt/korvelt/share/doc/korvelt/changelog.gz
./opt/korvelt/share/doc/korvelt/copyright
./opt/korvelt/share/man/man1/korvelt.1.gz'
[ "$files" = "$expected" ] || fail "installed: $files"
[ "$("$scratch/stage/opt/korvelt/bin/korvelt" --version)" = "korvelt $version" ] || fail "--version"
gzip -t "$scratch/stage/opt/korvelt/share/man/man1/korvelt.1.gz" || fail "the manual page is no gzip file"
[ -x "$scratch/stage/opt/korvelt/bin/korvelt-to-fbb" ] || fail "korvelt-to-fbb is not executable"
[ "$(readlink "$scratch/stage/opt/korvelt/bin/korvelt-to-bpq")" = korvelt-to-fbb ] ||
  fail "korvelt-to-bpq is not a link to korvelt-to-fbb"
echo "passed"
