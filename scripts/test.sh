#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test; then runs
# them a second time, built under the address and undefined-behaviour sanitizers in a folder
# of its own (CI runs both). Arguments go to every ctest run (e.g. -R <pattern>).
#
#   VELMORA_SANITIZE=ON|OFF      the second, sanitized run (default ON; OFF is the quick local
#                                or landing run: the plain build and its tests only)
#   VELMORA_BUILD_DIR            the plain build folder (default: build)
#   VELMORA_SANITIZE_BUILD_DIR   the sanitizer build folder (default: build-sanitize)
#   VELMORA_JOBS                 parallel build and test jobs (default: every processor)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$here/build}"
sanitize_build="${VELMORA_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
jobs="${VELMORA_JOBS:-$(nproc)}"

case "${VELMORA_SANITIZE:-ON}" in
  ON | on | 1 | yes) sanitize=ON ;;
  OFF | off | 0 | no) sanitize=OFF ;;
  *) echo "VELMORA_SANITIZE is ON or OFF, not '${VELMORA_SANITIZE}'" >&2; exit 2 ;;
esac

# build_and_test <folder> <extra cmake arguments...> -- <ctest arguments...>
build_and_test() {
  local folder="$1"
  shift
  local configure=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    configure+=("$1")
    shift
  done
  shift
  cmake -S "$here" -B "$folder" -G Ninja -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON "${configure[@]}"
  cmake --build "$folder" --parallel "$jobs"
  (cd "$folder" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" "$@")
}

bash "$here/scripts/install-deps.sh"
build_and_test "$build" -DVELMORA_SANITIZE=OFF -- "$@"
if [ "$sanitize" = ON ]; then
  echo "== the same tests under the address and undefined-behaviour sanitizers"
  build_and_test "$sanitize_build" -DVELMORA_SANITIZE=ON -- "$@"
fi
