#!/usr/bin/env bash
# Sets up, builds and runs every test, then a short fuzzing run (DORVO_FUZZ_SECONDS per target).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
ctest --test-dir "${DORVO_BUILD_DIR:-$here/build}" --output-on-failure -j "$(nproc)" --timeout 600
"$here/scripts/fuzz.sh" "${DORVO_FUZZ_SECONDS:-10}"
