#!/bin/sh
# Runs a Windows program under wine, in a wine prefix of the build's own (the first argument),
# as qemu-user runs the ARM builds' programs: wine_program.sh PREFIX PROGRAM.exe ARGUMENTS...
# The prefix is made once, and its wine server started to stay, with every stream of both
# redirected: a server or service that held on to a test's output would keep ctest waiting
# for its end. The server stays until `WINEPREFIX=PREFIX wineserver -k` (make windows-test
# ends with it).
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
(
  flock 9
  wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$prefix.lock"
exec wine "$@"
