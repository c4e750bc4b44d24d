#!/usr/bin/env bash
# Installs what is missing, builds Nutrimap optimised, packs it with CPack as a Debian package and installs
# that package with apt, which puts Nutrimap in the desktop menu. With --no-install it only builds the package.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/install-deps.sh" --package
cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUTRIMAP_TESTS=OFF -DNUTRIMAP_BENCH=OFF
cmake --build "$src/build"
rm -f "$src"/build/nutrimap_*.deb
(cd "$src/build" && cpack -G DEB)
debs=("$src"/build/nutrimap_*.deb)
echo "Built ${debs[0]}"
[ "${1:-}" = "--no-install" ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# --reinstall, so that a rebuilt package of the same version replaces the installed one.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall "${debs[0]}"
