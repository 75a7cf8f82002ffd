#!/usr/bin/env bash
# Builds and runs every benchmark; each prints BENCH lines (see bench/support/BenchReport.h).
# Ends with a table of every figure held against a limit, and fails when one is over its
# limit, when a benchmark fails, or when none printed a figure.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_DIR:-$here/build-bench}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF
cmake --build "$build" --parallel "${VELMORA_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
status=0
lines="$(mktemp)"
failed=()
for exe in "$build"/bench/bench_*; do
  # Only the benchmark programs: the build's bench_*_autogen folders are executable too.
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  tmp="$(mktemp -d)"
  if ! XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" "$exe" "$@" | tee -a "$lines"; then
    failed+=("$(basename "$exe")")
    status=1
  fi
  rm -rf "$tmp"
done

echo
echo "Figures against their limits:"
if ! awk '
  $1 == "BENCH" {
    name = $2; ratio = ""; limit = ""; unit = ""; value = ""
    for (i = 3; i <= NF; i++) {
      split($i, kv, "=")
      if (kv[1] == "ratio") ratio = kv[2]
      else if (kv[1] == "limit") limit = kv[2]
      else if (kv[1] == "value") value = kv[2]
      else if (kv[1] == "unit") unit = kv[2]
    }
    figures++
    if (limit == "") next
    held++
    verdict = (ratio + 0 <= limit + 0) ? "ok" : "OVER"
    if (verdict == "OVER") over++
    printf "  %-44s %12s %-6s ratio %8s  limit %6s  %s\n", name, value, unit, ratio, limit, verdict
  }
  END {
    if (figures == 0) { print "  no benchmark printed a figure"; exit 1 }
    printf "  %d of %d figures over their limits\n", over + 0, held + 0
    exit over > 0 ? 1 : 0
  }' "$lines"; then
  status=1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "Benchmarks that failed: ${failed[*]}"
fi
rm -f "$lines"
exit $status
