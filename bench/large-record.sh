#!/usr/bin/env bash
# Benchmark (not part of CI): the silent uninstall of an installation whose record lists a great
# many steps, for the peak memory of the process that reads the record and undoes it.
#
#   bench/large-record.sh [build folder] [number of extra steps]
#
# It installs the sample product silently into a fresh host, adds to its "Uninstall.log" as many
# steps as asked (default 120,000: a record of about 7 MB), each a copied file of the
# installation folder, and runs the installed uninstaller silently. The uninstaller's temporary
# copy does the work; the script samples the peak resident memory (VmHWM) of both processes until
# they end and prints the larger with the record's size and the time the uninstall took.
set -euo pipefail

build=${1:-build}
steps=${2:-120000}
build=$(cd "$build" && pwd)
setup="$build/bin/Tessaline Amber 8 Setup.exe"
[ -x "$setup" ] || { echo "bench: build the setup program first ($setup)" >&2; exit 1; }
# A short folder, so that the record's paths are short and its steps many for its size.
work=$(mktemp -d /tmp/rec.XXXXXX)
trap 'rm -rf "$work"' EXIT
host="$work/h"
inst="$work/i"
mkdir -p "$host"

unset DISPLAY WAYLAND_DISPLAY
export WINHOST_ELEVATED=0 WINHOST_ROOT="$host"
"$setup" --silent --installdir "$inst" 2> /dev/null || true
record="$inst/Uninstall.log"
[ -f "$record" ] || { echo "bench: the installation failed" >&2; exit 1; }

# The installation's own steps, then the extra ones (files that are no longer there: the undo of
# each is a failed removal, so the figure is the record's and the steps', not the disk's).
count=$(sed -n 's/^StepCount=//p' "$record")
awk -v own="$count" -v extra="$steps" -v folder="$inst" '
  /^StepCount=/ { print "StepCount=" own + extra; next }
  { print }
  END {
    for (i = 1; i <= extra; i++)
      printf "[Uninstall/Steps/%d]\nStepType=DataFileCopy\nstrTarget=%s/f%d\n", own + i, folder, i
  }' "$record" > "$record.new"
mv "$record.new" "$record"
echo "== Record: $((count + steps)) steps, $(du -h "$record" | cut -f1) ($(stat -c %s "$record") bytes)"

# Every process of this host: the uninstaller and its detached copy.
host_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "${p#/proc/}" = "$$" ] && continue
    if env -u WINHOST_ROOT grep -qszxF "WINHOST_ROOT=$host" "$p/environ" 2> /dev/null; then
      echo "${p#/proc/}"
    fi
  done
  return 0
}

peak=0
start=$(date +%s%N)
# The silent uninstaller waits for its copy: both are sampled while it runs.
"$inst/Uninstall.exe" --silent 2> /dev/null &
uninstaller=$!
while :; do
  pids=$(host_pids)
  [ -n "$pids" ] || break
  for pid in $pids; do
    kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    [ -n "$kb" ] && (( kb > peak )) && peak=$kb
  done
  sleep 0.01
done
wait "$uninstaller" || true
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ ! -e "$record" ] || { echo "bench: the uninstall left its record" >&2; exit 1; }
# A copy that ended between two samples was never seen: no figure rather than a false 0 MB.
(( peak > 0 )) || { echo "bench: the working copy ended before it was sampled; ask for more steps" >&2; exit 1; }
echo "   silent uninstall: $ms ms, peak resident memory of its processes (the larger): $(( peak / 1024 )) MB"
