#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a normal build, the same tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh  # apt-get update, then apt-get install -y of every package needed
jobs=$(nproc)
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DTB_SANITIZE=ON
bash scripts/build.sh build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_FUZZ=ON -DTB_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
status=0
ctest --test-dir build/release -j"$jobs" --output-on-failure --timeout 900 || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan -j"$jobs" --output-on-failure --timeout 900 -LE fuzz || status=1
ctest --test-dir build/fuzz -j"$jobs" --output-on-failure -L fuzz || status=1
exit $status
