#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in a build directory of their own and runs
# each one for a bounded time: the first argument in seconds (default 20). New inputs found along
# the way go to the build directory, not to the seed corpora in the repository. A crash fails the
# script and leaves its input in <build>/fuzz-work/artifacts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${DORVO_FUZZ_BUILD_DIR:-$here/build-fuzz}

# Warnings are the regular build's business (clang sees a few more), so CI's -Werror stays out.
env -u CI cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DDORVO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
env -u CI cmake --build "$build" --target dorvo_fuzzers -j "$(nproc)"

work="$build/fuzz-work"
mkdir -p "$work/artifacts"
status=0
for fuzzer in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/fuzz_}
  corpus="$work/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$here/tests/fuzz/corpus/$name" ] && seeds=("$here/tests/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/$name-" \
      "$corpus" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name FAILED (log: $work/$name.log)"
    tail -n 60 "$work/$name.log"
    status=1
  else
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$name.log" | sed "s/^/fuzz: $name /" || true
  fi
done
exit "$status"
