#!/usr/bin/env bash
# Installs what is missing, builds Nutrimap and starts it in the directory this is called from,
# which is where the program keeps its table files and timesheet.INI.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/install-deps.sh"
(cd "$src" && cmake --preset release && cmake --build --preset release)
exec "$src/build/shell/nutrimap"
