#!/usr/bin/env bash
# Benchmark (not part of CI): the silent uninstall with the uninstaller's temporary copy linked to
# the installed one, the same with the copy copied, and `rm -rf` of the installed tree, taking
# turns, with the CPU time of every process of each run.
#
#   bench/uninstall-copy.sh [build folder] [rounds]
#
# It uses the setup that bench/bench.sh built over its synthetic product (build/bench/), else the
# sample setup. The copy is forced by making the installed uninstaller group-writable, which the
# link refuses (another could change what runs under the copy's name). Each run is timed from its
# start until its last process has ended: the script runs it as a subreaper, so the detached
# temporary copy is waited for and its CPU time counted. Prints per round and then the medians:
# wall clock, user and system CPU in milliseconds.
set -euo pipefail

build=${1:-build}
rounds=${2:-11}
build=$(cd "$build" && pwd)
setup="$build/bench/Tessaline Amber 8 Setup.exe"
[ -x "$setup" ] || setup="$build/bin/Tessaline Amber 8 Setup.exe"
[ -x "$setup" ] || { echo "bench: build the setup program first ($setup)" >&2; exit 1; }
work="$build/bench-uninstall"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# Runs a command as a subreaper and prints "wall user system" (ms) once it and every process it
# started have ended.
timed() {
  python3 - "$@" << 'EOF'
import ctypes, os, resource, sys, time
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
start = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
while True:
    try:
        os.wait()
    except ChildProcessError:
        break
wall = (time.monotonic() - start) * 1000
used = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%d %d %d" % (wall, used.ru_utime * 1000, used.ru_stime * 1000))
EOF
}

unset DISPLAY WAYLAND_DISPLAY
export WINHOST_ELEVATED=0
host="$work/host"
export WINHOST_ROOT="$host"
product="$host/Program Files/Tessaline Amber 8"

install_fresh() {
  rm -rf "$host"
  mkdir -p "$host"
  "$setup" --silent 2> /dev/null || true
  [ -f "$product/Uninstall.log" ] || { echo "bench: the installation failed" >&2; exit 1; }
}

install_fresh
cp -a "$product" "$work/reference"
results="$work/results"
: > "$results"
for (( r = 1; r <= rounds; r++ )); do
  for kind in linked copied rm; do
    if [ "$kind" = rm ]; then
      rm -rf "$work/copy"
      cp -a "$work/reference" "$work/copy"
      sync
      line=$(timed rm -rf "$work/copy")
    else
      install_fresh
      [ "$kind" = copied ] && chmod g+w "$product/Uninstall.exe"
      sync
      line=$(timed "$product/Uninstall.exe" --silent)
      [ ! -e "$product/Uninstall.log" ] || { echo "bench: the uninstall failed" >&2; exit 1; }
    fi
    sync
    echo "$kind $line" >> "$results"
    echo "   round $r: $kind $line"
  done
done

echo "== Medians of $rounds rounds (ms: wall clock, user CPU, system CPU)"
for kind in rm copied linked; do
  grep "^$kind " "$results" | awk -v k="$kind" '
    { w[NR] = $2; u[NR] = $3; s[NR] = $4 }
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
        t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
      }
      return a[int((n + 1) / 2)]
    }
    END { printf "   %-7s %6d %6d %6d\n", k, median(w, NR), median(u, NR), median(s, NR) }'
done
