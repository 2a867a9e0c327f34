#!/usr/bin/env bash
# Installs, with apt-get, only the Debian packages this project needs that are missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev liblcms2-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  xvfb xauth
  libx11-dev  # asking the X server whether it is there before GTK is started
  fonts-wqy-microhei  # Chinese, Japanese and Korean for the wizard's languages
  libgtk-3-common  # GTK's own texts (the folder chooser) in every interface language (gtk30.mo)
  # The desktop's own readers of the shortcuts the program writes, for the tests: the entry
  # validator, GLib's loader (through Python) and an XDG menu parser; and the desktop's opener,
  # which the document entries run (GLib loads an entry only when its program is there).
  desktop-file-utils python3 python3-gi gir1.2-glib-2.0 python3-xdg xdg-utils
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
