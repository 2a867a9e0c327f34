#!/usr/bin/env bash
# The setup's wizard in a fresh emulated host under build/run (a display is needed).
#
#   scripts/run.sh [build folder]              a fresh host, then the setup's wizard
#   scripts/run.sh [build folder] uninstall    the uninstaller that the wizard installed there
set -euo pipefail

build=${1:-build}
what=${2:-setup}
setup="$build/bin/Tessaline Amber 8 Setup.exe"
if [ ! -x "$setup" ]; then
  echo "run: $setup is missing; build first (make build)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: the wizard needs a display (DISPLAY is not set); make demo installs without one" >&2
  exit 1
fi

root="$build/run"
case "$what" in
  setup)
    rm -rf "$root"
    mkdir -p "$root"
    program=$setup
    ;;
  uninstall)
    # Wherever the wizard put the product (the options page may have moved it).
    program=$(find "$root" -type f -name 'Uninstall*.exe' ! -path '*/Temp/*' 2>/dev/null |
              head -n 1)
    if [ -z "$program" ] || [ ! -x "$program" ]; then
      echo "run: nothing is installed in $root; run make run first" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: scripts/run.sh [build folder] [setup|uninstall]" >&2
    exit 2
    ;;
esac
root=$(cd "$root" && pwd)
export WINHOST_ROOT="$root"

echo "== $(basename "$program") in the emulated host $root"
status=0
"$program" || status=$?
# The exit status tells the outcome (docs/setup-program.md, "Exit codes"): 0 done, 5 cancelled by
# the user; anything else is worth saying.
if [ "$status" -ne 0 ] && [ "$status" -ne 5 ]; then
  echo "run: the program ended with exit code $status" >&2
  exit 1
fi

# The installed uninstaller hands over to its copy in the temporary folder and ends at once:
# wait for the copies of the uninstaller that this host's runs started (they carry on the wizard's
# work), so that the run ends when their wizard does. Nothing else is waited for: the product
# program that the finish page may start keeps its window open for ever under a virtual display
# without a window manager.
uninstaller_copy_running() {
  local pid exe
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    exe=${exe% (deleted)}
    case "${exe##*/}" in
      UninstallTemp*|UninstallUpdate*) ;;
      *) continue ;;
    esac
    if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINHOST_ROOT=$root"; then
      return 0
    fi
  done
  return 1
}
while uninstaller_copy_running; do sleep 0.3; done

echo "The host stays in $root (registry hives in Registry/, the product in Program Files/)."
if [ "$what" = setup ]; then
  echo "To uninstall it the same way: make run-uninstall"
fi
