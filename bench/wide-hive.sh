#!/usr/bin/env bash
# Benchmark (not part of CI): a silent installation of the sample product into a host whose
# user hive holds thousands of sibling keys, or one key of thousands of values, against the same
# installation into a fresh host.
#
#   bench/wide-hive.sh [build folder] [number of keys] [rounds] [number of values]
#
# With a number of values, the key Software\Vendor Values holds that many (bench/wide-hive.sh
# build 0 7 20000: one key of 20,000 values and no sibling keys).
#
# Every registry operation reads the hive file afresh, and an installation makes about 170 of
# them and rewrites the user's hive 14 times: the wide hive must cost little more than its size
# in bytes. The two installations take turns; the script prints the median wall-clock and CPU
# times of each and their ratio.
set -euo pipefail

build=${1:-build}
keys=${2:-5000}
rounds=${3:-7}
values=${4:-0}
build=$(cd "$build" && pwd)
setup="$build/bin/Tessaline Amber 8 Setup.exe"
[ -x "$setup" ] || { echo "bench: build the setup program first ($setup)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/wide-hive.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The wide hive: the seed's keys and the keys Software\Vendor 00001 ... each with one value, as
# many programs leave them in a user's hive.
hive="$work/HKCU.reg"
{
  echo "; Registry hive HKEY_CURRENT_USER of the emulated Windows host (winhost registry format 1, UTF-8)."
  echo
  echo "[Environment]"
  echo
  echo "[Software]"
  for (( i = 1; i <= keys; i++ )); do
    printf '\n[Software\\Vendor %05d]\n"InstallDir"="/opt/vendor %05d"\n' "$i" "$i"
  done
  if (( values > 0 )); then
    printf '\n[Software\\Vendor Values]\n'
    for (( i = 1; i <= values; i++ )); do printf '"Value %06d"="data %06d"\n' "$i" "$i"; done
  fi
  echo
  echo "[Software\\Wx]"
} > "$hive"
# Keys sort after "Vendor" too: the product's own key goes in among them.
echo "== User hive: $keys sibling keys below Software, a key of $values values," \
     "$(du -h "$hive" | cut -f1)"

unset DISPLAY WAYLAND_DISPLAY
export WINHOST_ELEVATED=0

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# One installation into a fresh host, with or without the wide hive; appends the wall-clock
# milliseconds and the user + system CPU milliseconds to the named arrays.
install_once() {
  local kind=$1 host="$work/host-$1" t cpu
  rm -rf "$host"
  mkdir -p "$host/Registry"
  [ "$kind" = wide ] && cp "$hive" "$host/Registry/HKCU.reg"
  sync
  t=$(now)
  WINHOST_ROOT="$host" /usr/bin/time -o "$work/cpu" -f '%U %S' "$setup" --silent 2> /dev/null || true
  local ms=$(( ($(now) - t) / 1000000 ))
  cpu=$(tail -1 "$work/cpu")
  [ -f "$host/Program Files (x86)/Tessaline Amber 8/Uninstall.log" ] ||
    [ -f "$host/Program Files/Tessaline Amber 8/Uninstall.log" ] ||
    { echo "bench: the $kind installation failed" >&2; exit 1; }
  eval "${kind}_ms+=($ms)"
  eval "${kind}_cpu+=($(awk -v u="${cpu% *}" -v s="${cpu#* }" 'BEGIN { printf "%d", (u + s) * 1000 }'))"
}

empty_ms=() wide_ms=() empty_cpu=() wide_cpu=()
install_once empty  # warms the caches; not counted
empty_ms=() empty_cpu=()
for (( r = 1; r <= rounds; r++ )); do
  if (( r % 2 )); then install_once empty; install_once wide; else install_once wide; install_once empty; fi
  echo "   round $r: empty hive ${empty_ms[-1]} ms (CPU ${empty_cpu[-1]} ms)," \
       "wide hive ${wide_ms[-1]} ms (CPU ${wide_cpu[-1]} ms)"
done
me=$(median "${empty_ms[@]}"); mw=$(median "${wide_ms[@]}")
ce=$(median "${empty_cpu[@]}"); cw=$(median "${wide_cpu[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b ? b : 1) }'; }
echo "== Medians of $rounds rounds"
echo "   silent installation, empty hive: $me ms (CPU $ce ms)"
echo "   silent installation, wide hive:  $mw ms (CPU $cw ms)    ratio $(ratio "$mw" "$me") (CPU $(ratio "$cw" "$ce"))"
