#!/usr/bin/env bash
# The demo: installs what is missing, builds the sample disc (its programs)
# and the winprefix tool, makes a fresh Wine prefix under build/demo-prefix
# with the disc as drive D: (a CD-ROM), installs the game from it through the full-screen
# installer, headless, driven by scripts/demo_install.script, and shows where everything went.
# Running it again starts over with a fresh prefix.
#   scripts/demo.sh [grinstall options]   the scripted installation, with a
#                                         screenshot of each screen and of the
#                                         disc's menu before and after it in
#                                         build/demo/
#   scripts/demo.sh --window              opens the installer in a window on the
#                                         desktop, to click through by hand
#   scripts/demo.sh --autorun             opens the disc's menu in a window on
#                                         the desktop (the same fresh prefix)
set -euo pipefail
autorun_window=0
installer_window=0
if [ "${1:-}" = "--autorun" ]; then
  autorun_window=1
  shift
elif [ "${1:-}" = "--window" ]; then
  installer_window=1
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
log=$(mktemp)
# Only what the demo runs: the disc (grinstall, setup, cfgwriter, the game,
# the uninstaller inside install.dat) and winprefix.
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  ninja -C build -j "${JOBS:-2}" sample_disc sample_disc_autorun winprefix; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "The build failed; its whole output is in $log"
  exit 1
fi
rm -f "$log"

bin=$root/build/bin
disc=$root/build/disc
export WINEPREFIX=$root/build/demo-prefix
rm -rf "$WINEPREFIX"

echo "== The machine"
"$bin/winprefix" drive d "$disc" cdrom >/dev/null
"$bin/winprefix" info

if [ "$autorun_window" -eq 1 ]; then
  echo
  echo "== The disc's menu in a window (close it or press Exit to end)"
  exec "$disc/autorun.exe" "$@"
fi
if [ "$installer_window" -eq 1 ]; then
  echo
  echo "== The installer in a window (choose, Next, wait, OK; Exit or Escape leaves)"
  exec "$disc/grinstall.exe" -window "$@"
fi

# The menu, headless: a screenshot, then Alt+F4 closes it.
shots=$root/build/demo
mkdir -p "$shots"
menu_shot() {
  local script
  script=$(mktemp)
  printf 'shot %s\nkey Alt+F4\n' "$shots/$1" >"$script"
  "$disc/autorun.exe" -script="$script" >/dev/null 2>&1 || echo "the menu ended with status $?"
  rm -f "$script"
  echo "The disc's menu $2: $shots/$1"
}
echo
menu_shot autorun-before.png "before the installation"

echo
echo "== Installing the sample disc from D: on the full-screen installer, headless"
echo "   (its input: $root/scripts/demo_install.script)"
rm -f "$shots"/[0-9]-*.png
status=0
(cd "$shots" && "$disc/grinstall.exe" -script="$root/scripts/demo_install.script" "$@") || status=$?
if [ "$status" -ne 0 ]; then
  echo "grinstall ended with status $status"
  exit "$status"
fi
echo "The installer's screens:"
for shot in "$shots"/[0-9]-*.png; do
  echo "  $shot"
done

app_key='Software\Microsoft\Windows\CurrentVersion\App Paths\game.exe'
game=$("$bin/winprefix" query HKLM "$app_key" "")
dest=${game%\\*}
echo
menu_shot autorun-after.png "after the installation (Play and Uninstall)"

echo
echo "== Where everything went"
echo "Game program (HKLM\\$app_key): $game"
echo "Uninstall entry:"
"$bin/winprefix" query HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Duskfen' | sed 's/^/  /'
programs=$("$bin/winprefix" query HKCU 'Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)
echo "Shortcuts in $programs\\Quillvane:"
# Host paths of the Windows paths above, through the prefix's drive C:.
host() { local p=${1#[Cc]:}; printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"; }
for link in "$(host "$programs")"/Quillvane/*.lnk; do
  echo "  $(basename "$link"):"
  "$bin/winprefix" link "C:${link#"$WINEPREFIX"/drive_c}" | sed 's/^/    /'
done
echo "Installed files in $dest ($(host "$dest")):"
(cd "$(host "$dest")" && find . -type f | sort | sed 's/^\.\//  /')
echo "Uninstaller: C:\\windows\\qvuninst.exe ($(host 'C:\windows')/qvuninst.exe)"
echo
echo "== $dest\\duskfen.cfg, written by cfgwriter.exe"
tr -d '\r' <"$(host "$dest")/duskfen.cfg" | sed 's/^/  /'
echo
echo "== The game, started in $dest"
(cd "$(host "$dest")" && ./game.exe) | sed 's/^/  /'
