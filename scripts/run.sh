#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program on a data folder
# (a demo data folder made by the system itself when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh  # apt-get update, then apt-get install -y of every package needed
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_TESTS=OFF
data=${1:-}
if [ -z "$data" ]; then
  data=$PWD/build/demo-data
  mkdir -p "$data"
fi
prog=build/release/platform/term/term_demo
for p in build/release/kvd/kvd build/release/ravik/ravik; do
  [ -x "$p" ] && { prog=$p; break; }
done
cd "$data" && exec "$OLDPWD/$prog" "$data"
