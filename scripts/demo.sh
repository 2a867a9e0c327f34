#!/usr/bin/env bash
# The main job in a fresh emulated host: a silent installation of the sample product, then where
# everything went.
#
#   scripts/demo.sh [build folder]     (default: build)
set -euo pipefail

build=${1:-build}
setup="$build/bin/Tessaline Amber 8 Setup.exe"
if [ ! -x "$setup" ]; then
  echo "demo: $setup is missing; build first (make build)" >&2
  exit 1
fi

# A fresh machine under build/demo; no display is needed.
root="$build/demo"
rm -rf "$root"
mkdir -p "$root"
root=$(cd "$root" && pwd)
export WINHOST_ROOT="$root"
export WINHOST_ELEVATED=0
unset DISPLAY WAYLAND_DISPLAY

echo "== Silent installation into the emulated host $root"
status=0
"$setup" --silent || status=$?
# The exit status tells the outcome: 0 when it installed (docs/setup-program.md, "Exit codes").
if [ "$status" -ne 0 ]; then
  echo "demo: the setup ended with exit code $status" >&2
  exit 1
fi

hive="$root/Registry/HKCU.reg"
# The text of a value line "name"="text" in a hive's section, with its escapes undone.
value_of() {
  awk -v section="[$1]" -v name="\"$2\"=" '
    $0 == section { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, name) == 1 {
      v = substr($0, length(name) + 1)
      sub(/^"/, "", v); sub(/"$/, "", v)
      gsub(/\\"/, "\"", v); gsub(/\\\\/, "\\", v)
      print v; exit
    }' "$hive"
}

product=$(value_of 'Software\Corvanel\Tessaline Amber 8' InstallationDir)
entry='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaline Amber 8'

echo
echo "== The product"
echo "   folder:      $product"
echo "   files:       $(find "$product" -type f | wc -l) ($(du -sh "$product" | cut -f1))"
echo "   program:     $product/Tessaline Amber 8.exe"
echo "   uninstaller: $product/Uninstall.exe"
echo
echo "== Its record of the installation"
echo "   $product/Uninstall.log ($(grep -c '^StepType=' "$product/Uninstall.log") recorded steps)"
echo
echo "== Its shortcuts"
{ find "$root/Users" "$root/ProgramData" -name "*.desktop" 2>/dev/null || true; } | sort | sed 's/^/   /'
echo
echo "== Its uninstall entry: HKEY_CURRENT_USER\\$entry (in $hive)"
awk -v section="[$entry]" '
  $0 == section { inside = 1; next }
  /^\[/ { inside = 0 }
  inside && NF { print "   " $0 }' "$hive"
echo
echo "To uninstall it without windows:"
echo "   WINHOST_ROOT=\"$root\" \"$product/Uninstall.exe\" --silent"
