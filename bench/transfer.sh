#!/usr/bin/env bash
# Sends files of random bytes phone -> PC and PC -> phone between the real `dorvo --headless`
# and the fake phone, and prints wall time, peak memory and the ratio to taking the SHA-256 of
# each file and writing and flushing a copy of it, one file after the other.
#   bench/transfer.sh [case ...] [--work folder]
# A case is COUNTxSIZE (SIZE in K or M) or a plain number of MiB for one file; default 1024.
#   bench/transfer.sh 1000x64K 200x4M
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVO_BUILD_DIR:-$here/build}
cmake --build "$build" --target transfer_bench dorvo >/dev/null
exec "$build/bench/transfer_bench" "$build/src/dorvo" "$@"
