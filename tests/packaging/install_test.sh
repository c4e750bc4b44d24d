#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `cmake --install --prefix` does, and checks what a desktop
# needs: every file in its place, a launcher that starts the installed program in the user's data folder,
# and a menu entry and metainfo file that the freedesktop validators accept. Without the validators the
# test ends as skipped once everything else has passed.
set -euo pipefail
cmake=$1 build=$2 config=$3 version=$4 data_tool=$5
id=org.nutrimap.Nutrimap

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$work/root
prefix=$root/usr
"$cmake" --install "$build" --config "$config" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

# Every file in its place; the help pages live inside the program, so there are none to look for.
for f in bin/nutrimap bin/nutrimap-launch; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
if [ "$data_tool" = 1 ]; then
  [ -x "$prefix/bin/nutrimap-data" ] || fail "bin/nutrimap-data is not installed as a program"
  "$prefix/bin/nutrimap-data" --help | grep -q "^Usage: nutrimap-data" || fail "bin/nutrimap-data --help does not show its usage"
fi
for f in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -s "$png" ] || fail "the ${size}x${size} icon is not installed"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$width x $height" = "$size x $size" ] || fail "the ${size}x${size} icon is $width x $height pixels"
done

# The menu entry starts the installed launcher, which starts the installed program.
grep -qxF "Exec=$prefix/bin/nutrimap-launch" "$prefix/share/applications/$id.desktop" ||
  fail "the menu entry does not start $prefix/bin/nutrimap-launch: $(grep '^Exec' "$prefix/share/applications/$id.desktop")"
grep -qF "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo file names no release $version"

# Starts the launcher with the given environment, away from the data folder, and checks that the installed
# program runs in the expected folder.
expect_started_in() {
  local expected=$1
  shift
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME QT_QPA_PLATFORM=offscreen \
    "$@" "$prefix/bin/nutrimap-launch" >"$work/launch.log" 2>&1) &
  local pid=$!
  pids+=("$pid")
  local exe=
  for _ in $(seq 200); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
    [ "$exe" = "$prefix/bin/nutrimap" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the launcher ended instead of starting the program: $(cat "$work/launch.log")"
    sleep 0.1
  done
  [ "$exe" = "$prefix/bin/nutrimap" ] || fail "the launcher did not start $prefix/bin/nutrimap (running: $exe)"
  local cwd
  cwd=$(readlink "/proc/$pid/cwd")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [ "$cwd" = "$expected" ] || fail "with $* the program started in $cwd, not in $expected"
}

expect_started_in "$work/home/.local/share/nutrimap" HOME="$work/home"
expect_started_in "$work/xdg/nutrimap" HOME="$work/home" XDG_DATA_HOME="$work/xdg"
# XDG_DATA_HOME counts only as an absolute path; a relative one is ignored.
expect_started_in "$work/home/.local/share/nutrimap" HOME="$work/home" XDG_DATA_HOME=relative
# A folder that already holds data is used as it is.
echo keep >"$work/xdg/nutrimap/FOOD.TPS"
expect_started_in "$work/xdg/nutrimap" HOME="$work/home" XDG_DATA_HOME="$work/xdg"
[ "$(cat "$work/xdg/nutrimap/FOOD.TPS")" = keep ] || fail "the launcher changed a file in the data folder"

# A file where the data folder belongs: the launcher says so and starts nothing.
mkdir -p "$work/blocked"
touch "$work/blocked/nutrimap"
if env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/blocked" \
  "$prefix/bin/nutrimap-launch" >"$work/blocked.log" 2>&1; then
  fail "the launcher succeeded with a file in the place of the data folder"
fi
grep -qF "the folder $work/blocked/nutrimap, but a file of that name is in the way" "$work/blocked.log" ||
  fail "the launcher's message does not name the file in the way: $(cat "$work/blocked.log")"

missing=()
command -v desktop-file-validate >/dev/null || missing+=("desktop-file-validate (desktop-file-utils)")
command -v appstreamcli >/dev/null || missing+=("appstreamcli (appstream)")
if [ ${#missing[@]} -gt 0 ]; then
  needs=$(printf '%s, ' "${missing[@]}")
  echo "SKIP: the installed files are in place, but validating the menu entry and metainfo file needs" \
    "${needs%, }; install with: bash scripts/install-deps.sh --test"
  exit 77
fi
# desktop-file-validate exits 0 on warnings; any word from it is a fault here.
if ! report=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1) || [ -n "$report" ]; then
  fail "desktop-file-validate refused the menu entry: $report"
fi
# validate-tree also checks that the metainfo file's launchable and icon are installed beside it.
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli refused the installed metainfo"
echo "installed and validated under $prefix"
