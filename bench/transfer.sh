#!/usr/bin/env bash
# Sends a file of random bytes (default 1 GiB) phone -> PC and PC -> phone between the real
# `dorvo --headless` and the fake phone, and prints wall time, peak memory and the ratio to
# `openssl dgst -sha256` + `dd bs=1M conv=fsync` of the same file.
#   bench/transfer.sh [MiB] [work folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVO_BUILD_DIR:-$here/build}
cmake --build "$build" --target transfer_bench dorvo >/dev/null
exec "$build/bench/transfer_bench" "$build/src/dorvo" "$@"
