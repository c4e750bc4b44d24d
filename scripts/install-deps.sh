#!/usr/bin/env bash
# Installs the Debian packages Nutrimap needs to build, run and test. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libsqlite3-dev sqlite3 libxlsxwriter-dev libminizip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-wine
  xvfb xauth imagemagick xdotool trayer openbox
)
# --test: what the tests run besides the program (readers of the exports, setpriv, the validators of the
# installed menu entry and metainfo file); --package: building the Debian package (dpkg-shlibdeps, file)
# and drawing the icon's PNG sizes; --fuzz: clang and its libFuzzer runtime for the fuzz targets.
for option in "$@"; do
  case "$option" in
    --test) packages+=(libreoffice-calc-nogui libreoffice-writer-nogui poppler-utils util-linux
                       desktop-file-utils appstream) ;;
    --package) packages+=(dpkg-dev file librsvg2-bin) ;;
    --fuzz) packages+=(clang libclang-rt-dev) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
