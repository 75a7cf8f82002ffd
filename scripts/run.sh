#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it; arguments go to the program.
#   VELMORA_RUN_DIR   build folder (default: build-run)
#   VELMORA_RUN_TYPE  build type (default: RelWithDebInfo)
#   VELMORA_JOBS      parallel build jobs (default: every processor)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_RUN_DIR:-$here/build-run}"
type="${VELMORA_RUN_TYPE:-RelWithDebInfo}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DVELMORA_TESTS=OFF
cmake --build "$build" --parallel "${VELMORA_JOBS:-$(nproc)}"

binary="$build/src/velmora"
if [ ! -x "$binary" ]; then
  echo "run.sh: the velmora program was not built: $binary is missing." >&2
  if [ ! -f "$here/src/app/main.cpp" ]; then
    echo "run.sh: src/app/main.cpp does not exist yet, so there is no program to build." >&2
  fi
  exit 1
fi

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run.sh: start it inside a desktop session, or under Xvfb: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

exec "$binary" "$@"
