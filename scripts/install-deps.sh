#!/bin/sh
# Installs the Debian packages that building, running and testing Tovi need. Asks dpkg first,
# so a machine that has them all installs nothing and returns at once.
set -eu

packages="
  cmake ninja-build g++ pkg-config make
  qt6-base-dev libgl-dev libsqlite3-dev libssl-dev libqt6svg6
  libcmark-gfm-dev libcmark-gfm-extensions-dev libsource-highlight-dev
  libbenchmark-dev
  fonts-noto-color-emoji fonts-dejavu-core fonts-firacode
  clang-14 libclang-rt-14-dev
  python3 nodejs node-typescript node-graphql sqlite3 jq time openssl
  postgresql python3-psycopg2
  dpkg-dev file librsvg2-bin desktop-file-utils appstream lintian
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
