#!/usr/bin/env bash
# After scripts/package.sh: starts the installed program the way its menu entry does, as a user with an
# empty home, then removes the package and checks that it left none of its files behind. The user's data
# folder is never touched by the package, so it stays.
set -euo pipefail
id=org.nutrimap.Nutrimap
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

dpkg-query -W -f='${Status}' nutrimap 2>/dev/null | grep -q 'install ok installed' ||
  { echo "nutrimap is not installed; run scripts/package.sh first" >&2; exit 1; }
desktop=/usr/share/applications/$id.desktop
exec_line=$(grep '^Exec=' "$desktop")
launcher=${exec_line#Exec=}
[ -x "$launcher" ] || { echo "the menu entry starts $launcher, which is not there" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" QT_QPA_PLATFORM=offscreen "$launcher" \
  >"$home/log" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the installed program did not keep running: $(cat "$home/log")" >&2
  exit 1
fi
cwd=$(readlink "/proc/$pid/cwd")
kill "$pid"
wait "$pid" 2>/dev/null || true
[ "$cwd" = "$home/.local/share/nutrimap" ] ||
  { echo "the installed program ran in $cwd, not in $home/.local/share/nutrimap" >&2; exit 1; }
echo "the installed program started in $cwd"

# The command-line tool comes with the package and works on the data folder like the program.
tool=/usr/bin/nutrimap-data
[ -x "$tool" ] || { echo "the package does not install $tool" >&2; exit 1; }
"$tool" --help | grep -q '^Usage: nutrimap-data' || { echo "$tool --help does not show its usage" >&2; exit 1; }
(cd "$home/.local/share/nutrimap" && "$tool" check >"$home/check.log" 2>&1) ||
  { echo "$tool check failed on the fresh data folder: $(cat "$home/check.log")" >&2; exit 1; }
echo "the installed nutrimap-data checked the data folder"

mapfile -t files < <(dpkg-query -L nutrimap)
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq nutrimap
left=()
for f in "${files[@]}"; do
  if [ -f "$f" ] || [ -L "$f" ]; then left+=("$f"); fi
done
if [ ${#left[@]} -gt 0 ]; then
  echo "removing the package left these files: ${left[*]}" >&2
  exit 1
fi
echo "the package was removed and left none of its files behind"
