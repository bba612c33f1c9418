#!/usr/bin/env bash
# run.sh [DATA_FOLDER]: installs what is needed, builds, and starts the program kvd in the data
# folder given, or in the demo data folder build/demo-data, which the program makes itself (its own
# table definitions and posting procedures) when it does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh  # apt-get update, then apt-get install -y of every package needed
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_TESTS=OFF
prog=$PWD/build/release/kvd/kvd
if [ -n "${1:-}" ]; then
  exec "$prog" "$1"
fi
exec "$prog" --demo "$PWD/build/demo-data"
