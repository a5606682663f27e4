#!/usr/bin/env bash
# Times the shared-folder service (search, listing, picture previews) against find, ls -l and
# vipsthumbnail in the same run and prints the ratios. The generated trees are kept in the work
# folder (default: a folder under the system's temporary folder) so later runs start at once.
#   bench/shared_folders.sh [work folder] [search|list|thumbs]...
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVO_BUILD_DIR:-$here/build}
work=${1:-${TMPDIR:-/tmp}/dorvo-bench}
shift || true
cmake --build "$build" --target pc_files_bench >/dev/null
exec "$build/bench/pc_files_bench" "$work" "$@"
