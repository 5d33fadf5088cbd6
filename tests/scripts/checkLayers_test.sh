#!/usr/bin/env bash
# scripts/check-layers on copies of src/: the tree as it stands passes; an
# include up a layer, one across platform layers and a listed exception that
# no longer matches each fail, named by file and line.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fails=0

# run <name> <expected status> <expected line>...: checks the copy in $work/tree.
run() {
  local name="$1" want="$2" got=0 out
  shift 2
  out="$("$root/scripts/check-layers" "$work/tree" 2>&1)" || got=$?
  if [ "$got" != "$want" ]; then
    echo "$name: exit status $got, expected $want"; echo "$out"; fails=1
  fi
  for line in "$@"; do
    if ! grep -qxF -- "$line" <<<"$out"; then
      echo "$name: missing line: $line"; echo "$out"; fails=1
    fi
  done
}

fresh() { rm -rf "$work/tree"; mkdir "$work/tree"; cp -r "$root/src" "$work/tree/src"; }

fresh
run "tree as it stands" 0

fresh
f="$work/tree/src/core/qMath.h"
printf '#include "show/qShowFrame.h"\n' >>"$f"
printf ' # include  "core/qCamera.h"\n#include "timeline/qPart.h" // up\n' >>"$work/tree/src/assets/qMap.cpp"
upLine=$(wc -l <"$f")
mapLine=$(wc -l <"$work/tree/src/assets/qMap.cpp")
run "includes up a layer" 1 \
  "src/core/qMath.h:$upLine: core includes show/qShowFrame.h of higher layer show" \
  "src/assets/qMap.cpp:$mapLine: assets includes timeline/qPart.h of higher layer timeline"

fresh
printf '#include "platform/audio/Bass.h"\n' >>"$work/tree/src/platform/cache/Sha256.cpp"
run "across platform layers" 1 \
  "src/platform/cache/Sha256.cpp:$(wc -l <"$work/tree/src/platform/cache/Sha256.cpp"): platform/cache includes platform/audio/Bass.h of another platform layer"

fresh
sed -i '/#include "show\/qShowParts.h"/d' "$work/tree/src/timeline/qDemo.cpp"
run "stale exception" 1 \
  "scripts/check-layers: src/timeline/qDemo.cpp no longer includes show/qShowParts.h; drop it from the list"

exit $fails
