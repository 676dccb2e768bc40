#!/bin/sh
# Runs the console screen test (console_screen_test.cc, built for Windows) under wine, whose
# console needs a pseudo-terminal: in tmux panes of 80x25, 80x24, 100x30 and 79x25, in a wine
# prefix of its own with its own wine server. It types the Ctrl-C that the test asks for.
# Usage: console_screen_test.sh TEST_EXE KORVELT_EXE SAMPLE_EXPORT [GTEST_ARGUMENTS...]
set -eu
test_exe=$1 korvelt_exe=$2 sample=$3
shift 3
for tool in wine wineserver winepath tmux; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
socket="$work/tmux"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$WINEPREFIX"
# Without a server of its own started first, wine's processes wait for one another's.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1
exe=$(winepath -w "$korvelt_exe")
export_file=$(winepath -w "$sample")

status=0
for size in 80x25 80x24 100x30 79x25; do
  log="$work/log.$size"
  requests="$work/ctrl-c.$size"
  mkdir "$requests"
  tmux -S "$socket" new-session -d -x "${size%x*}" -y "${size#*x}" \
    "env KORVELT_EXE='$exe' KORVELT_SAMPLE='$export_file' KORVELT_TEST_LOG='$(winepath -w "$log")' \
       KORVELT_CTRL_C_DIR='$(winepath -w "$requests")' wine '$test_exe' $*; \
     echo \$? >'$work/status.part'; mv '$work/status.part' '$work/status.$size'"
  # The test asks for a Ctrl-C typed at the console as a user would.
  waited=0
  while [ ! -e "$work/status.$size" ] && [ $waited -lt 1200 ]; do
    if [ -e "$requests/ctrl-c.wanted" ]; then
      rm "$requests/ctrl-c.wanted"
      tmux -S "$socket" send-keys C-c
      touch "$requests/ctrl-c.typed"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "== console window of $size"
  cat "$log" 2>/dev/null || true
  if [ ! -e "$work/status.$size" ]; then
    echo "the test did not end within two minutes"
    tmux -S "$socket" capture-pane -p
    status=1
  elif [ "$(cat "$work/status.$size")" != 0 ]; then
    status=1
  fi
  tmux -S "$socket" kill-server 2>/dev/null || true
done
exit $status
