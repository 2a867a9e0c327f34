#!/usr/bin/env bash
# Benchmark (not part of CI): reading a text file whose one line is megabytes long, against the
# same bytes in lines of 1 KiB, through the disk file system's line reader.
#
#   bench/long-line.sh [build folder] [MiB]
#
# It builds the tool bench_readlines (into build/bench/), makes the two files and prints the time
# each took to read and their ratio.
set -euo pipefail

build=${1:-build}
mib=${2:-8}
build=$(cd "$build" && pwd)
cmake --build "$build" --target bench_readlines > /dev/null
tool="$build/bench/bench_readlines"
work=$(mktemp -d "${TMPDIR:-/tmp}/long-line.XXXXXX")
trap 'rm -rf "$work"' EXIT

head -c $(( mib << 20 )) /dev/zero | tr '\0' 'x' > "$work/one-line.txt"
# The same bytes with a line feed closing every 1,024.
head -c $(( mib << 20 )) /dev/zero | tr '\0' 'x' | fold -w 1023 > "$work/short-lines.txt"
echo "== $mib MiB in one line, and in lines of 1 KiB"
"$tool" "$work/short-lines.txt" "$work/one-line.txt" | sed "s|$work/||; s/^/   /"
