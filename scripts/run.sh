#!/usr/bin/env bash
# Sets up, builds and runs the program; without a display it runs headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  args=(--headless "${args[@]}")
fi
exec "${DORVO_BUILD_DIR:-$here/build}/src/dorvo" "${args[@]}"
