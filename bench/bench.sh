#!/usr/bin/env bash
# Benchmark (not part of CI): a silent installation and uninstallation of a large synthetic
# product against `cp -a` and `rm -rf` of the same tree, in one run.
#
#   bench/bench.sh [build folder] [number of files] [total MB] [rounds]
#
# It makes the product's tree (thousands of files below Files/App, plus the sample's program),
# turns it into a table, builds a setup that carries it (target bench_setup), and then, in each
# round: times the silent installation and the silent uninstallation (until its temporary copy
# has finished, and the sync after it) in a fresh emulated host, and `cp -a` and `rm -rf` (with
# the sync after it) of the tree an installation leaves (the product's files and the uninstaller, which is the setup itself). It prints the
# median times and the ratios. Then bench/wide-hive.sh compares the sample product's installation
# into a host whose user hive holds 5,000 sibling keys, and one whose user hive holds a key of
# 20,000 values, with one into a fresh host.
set -euo pipefail
[ -n "${BENCH_TRACE:-}" ] && set -x

build=${1:-build}
files=${2:-4000}
megabytes=${3:-400}
rounds=${4:-5}
build=$(cd "$build" && pwd)
work="$build/bench-work"
tree="$work/tree"
table="$work/bench.tbl"

echo "== Synthetic product: $files files, about $megabytes MB"
rm -rf "$work"
mkdir -p "$tree/Files/App" "$tree/Files/App64" "$tree/Files/App32" "$tree/Files/Internal"
blob="$work/blob"
# Sizes from 1 KiB up to twice the average, spread over the files.
average=$(( megabytes * 1024 / files ))
span=$(( average * 2 ))
head -c $(( (span + 1) * 1024 )) /dev/urandom > "$blob"
for (( i = 0; i < files; i++ )); do
  folder="$tree/Files/App/data/d$(( i % 50 ))/e$(( i % 7 ))"
  [ -d "$folder" ] || mkdir -p "$folder"
  size=$(( (i * 7919 % span) + 1 ))
  tail -c $(( size * 1024 )) "$blob" > "$folder/f$i.bin"
done
rm -f "$blob"
cp "$build/payload/tree/Files/App64/Tessaline Amber 8.exe" "$tree/Files/App64/"
cp "$build/payload/tree/Files/App32/Tessaline Amber 8.exe" "$tree/Files/App32/"
cp "$build/payload/tree/Files/App/Read me.txt" "$tree/Files/App/"
cp "$build/payload/tree/Files/Internal/Eula.txt" "$tree/Files/Internal/"
echo "   tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"

echo "== Building the setup over it"
cmake --build "$build" --target mktable > /dev/null
"$build/bin/mktable" "$table" "$tree"
cmake -S "$(dirname "$0")/.." -B "$build" -DSETUP_BENCH_TABLE="$table" > /dev/null
cmake --build "$build" --target bench_setup -j "$(nproc)" > /dev/null
setup="$build/bench/Tessaline Amber 8 Setup.exe"
echo "   $setup: $(du -sh "$setup" | cut -f1)"

now() { date +%s%N; }
# Milliseconds since a start taken with now.
since() { echo $(( ($(now) - $1) / 1000000 )); }

# Waits until no process of the emulated host is left (the uninstaller's copy runs detached).
# One grep reads every process's environment at each look: a process per process would cost
# a third of a second a look on a busy machine, and would be counted as the uninstall's time.
wait_for_host() {
  local marker="WINHOST_ROOT=$1" p
  while :; do
    local files=()
    for p in /proc/[0-9]*; do [ "${p#/proc/}" = "$$" ] || files+=("$p/environ"); done
    env -u WINHOST_ROOT grep -qszxF "$marker" "${files[@]}" || return 0
    sleep 0.02
  done
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

install_ms=() cp_ms=() rm_ms=() uninstall_ms=()
unset DISPLAY WAYLAND_DISPLAY
export WINHOST_ELEVATED=0
host="$work/host"
product="$host/Program Files/Tessaline Amber 8"
export WINHOST_ROOT="$host"

fresh_host() { rm -rf "$host"; mkdir -p "$host"; sync; }

# The tree an installation leaves (the uninstaller copy included), kept as the reference that
# cp -a copies. This first installation also warms the caches; it is not timed.
fresh_host
"$setup" --silent 2> /dev/null || true
[ -f "$product/Uninstall.log" ] || { echo "bench: the installation failed" >&2; exit 1; }
cp -a "$product" "$work/reference"
echo "   installed tree: $(find "$work/reference" -type f | wc -l) files," \
     "$(du -sh "$work/reference" | cut -f1)"

time_setup() {
  fresh_host
  local t
  t=$(now); "$setup" --silent 2> /dev/null || true; install_ms+=("$(since "$t")")
  [ -f "$product/Uninstall.log" ] || { echo "bench: the installation failed" >&2; exit 1; }
  sync
  # Timed with the sync that follows it, as rm -rf is: the uninstall's last hive write waits for
  # the disk (fsync), which commits the journal with the removals; a bare rm -rf leaves them to
  # the next sync.
  t=$(now); "$product/Uninstall.exe" --silent || true; wait_for_host "$host"; sync
  uninstall_ms+=("$(since "$t")")
  [ ! -e "$product/Uninstall.log" ] || { echo "bench: the uninstallation failed" >&2; exit 1; }
}

time_copy() {
  rm -rf "$work/copy"
  sync
  local t
  t=$(now); cp -a "$work/reference" "$work/copy"; cp_ms+=("$(since "$t")")
  sync
  t=$(now); rm -rf "$work/copy"; sync; rm_ms+=("$(since "$t")")
}

# The two take turns going first, so that neither always meets the file system just after the
# other's deletions.
for (( r = 1; r <= rounds; r++ )); do
  if (( r % 2 )); then time_setup; time_copy; else time_copy; time_setup; fi
  echo "   round $r: install ${install_ms[-1]} ms, cp -a ${cp_ms[-1]} ms," \
       "uninstall ${uninstall_ms[-1]} ms, rm -rf ${rm_ms[-1]} ms (ratio" \
       "$(awk -v a="${uninstall_ms[-1]}" -v b="${rm_ms[-1]}" 'BEGIN { printf "%.2f", a / (b ? b : 1) }'))"
done
# The work folder holds gigabytes; only the built setup (build/bench/) stays.
rm -rf "$work"

mi=$(median "${install_ms[@]}"); mc=$(median "${cp_ms[@]}")
mu=$(median "${uninstall_ms[@]}"); mr=$(median "${rm_ms[@]}")
echo "== Medians of $rounds rounds"
echo "   silent installation: $mi ms    cp -a: $mc ms    ratio $(awk -v a="$mi" -v b="$mc" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"
echo "   silent uninstall:    $mu ms    rm -rf: $mr ms   ratio $(awk -v a="$mu" -v b="$mr" 'BEGIN { printf "%.2f", a / (b ? b : 1) }')"

echo "== The sample product's installation, user hive with 5,000 sibling keys against a fresh one"
cmake --build "$build" --target setup_program -j 3 > /dev/null
"$(dirname "$0")/wide-hive.sh" "$build" 5000 "$rounds"
echo "== The same, user hive with one key of 20,000 values"
"$(dirname "$0")/wide-hive.sh" "$build" 0 "$rounds" 20000
