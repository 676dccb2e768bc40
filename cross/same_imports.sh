#!/bin/bash
# The import files of the sample export and of a generated export, converted by the host's
# build and by each cross build under qemu-user, must be the same bytes.
# Usage: same_imports.sh HOST_BUILD SIZE CROSS_BUILD...
set -euo pipefail
host=$(realpath "$1") size=$2
shift 2
builds=()
for build in "$@"; do builds+=("$(realpath "$build")"); done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$host/bench/korvelt_generate_export" --size "$size" --seed 1 --output "$scratch/generated"
status=0
# One file and batches for the sample; one file for the generated export (its bulletins would
# need more than 99 batch files).
for run in "examples/sample-export|" "examples/sample-export|/B 05" "$scratch/generated|"; do
  export=${run%%|*} args=${run#*|}
  reference=""
  for build in "$host" "${builds[@]}"; do
    drive=$scratch/drive
    rm -rf "$drive" && mkdir -p "$drive/TEMP"
    cp "$export" "$drive/TEMP/IMPORT"
    program=$build/korvelt
    [ -x "$build/emulated/korvelt" ] && program=$build/emulated/korvelt
    (cd "$drive" && KORVELT_DRIVE=. "$program" /CALL PA3GVR $args >"$scratch/screen" 2>&1) ||
      { cat "$scratch/screen"; echo "FAILED: the conversion by $build"; exit 1; }
    sums=$(cd "$drive/TEMP" && sha256sum IMPORT?*.FBB)
    if [ -z "$reference" ]; then
      reference=$sums
    elif [ "$sums" != "$reference" ]; then
      echo "FAILED: $(basename "$export") ${args:-(one file)}: $build differs from $host"
      diff <(echo "$reference") <(echo "$sums") || true
      status=1
    fi
  done
  echo "$(basename "$export") ${args:-(one file)}: $(wc -l <<<"$reference") import file(s)," \
    "the same bytes from ${#builds[@]} cross builds as from this machine's"
done
exit $status
