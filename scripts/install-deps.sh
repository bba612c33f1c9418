#!/usr/bin/env bash
# Installs every Debian 12 package the build, the programs and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  libncurses-dev libvterm-dev \
  python3 python3-dbfread python3-dbf libdbd-xbase-perl perl opencc \
  libcairo2-dev fonts-arphic-uming libcups2-dev cups cups-client cups-bsd poppler-utils \
  libcurl4-openssl-dev libzip-dev python3-pyftpdlib python3-openssl
