#!/usr/bin/env bash
# Builds and runs every benchmark; each prints BENCH lines (see bench/support/BenchReport.h).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_DIR:-$here/build-bench}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF
cmake --build "$build" --parallel "${VELMORA_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
status=0
for exe in "$build"/bench/bench_*; do
  # Only the benchmark programs: the build's bench_*_autogen folders are executable too.
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  tmp="$(mktemp -d)"
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" "$exe" "$@" || status=1
  rm -rf "$tmp"
done
exit $status
