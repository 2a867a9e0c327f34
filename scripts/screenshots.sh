#!/usr/bin/env bash
# Pictures of every page of the wizard and of the uninstall wizard, in English, Arabic (right to
# left) and Japanese, and of every kind of message box in German and Arabic, taken under a virtual
# display with imagemagick's import.
#
#   scripts/screenshots.sh [build folder] [output folder]   (defaults: build, build/screenshots)
set -euo pipefail

build=${1:-build}
out=${2:-$build/screenshots}
tests="$build/bin/wizard_tests"
for tool in xvfb-run import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshots: $tool is missing (apt-get install xvfb imagemagick)" >&2
    exit 1
  fi
done
if [ ! -x "$tests" ]; then
  echo "screenshots: $tests is missing; build first (make build)" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

for language in en_US ar ja_JP; do
  dir="$out/$language"
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "== $language"
  WIZARD_TOUR_DIR="$dir" WIZARD_TOUR_LANGUAGE="$language" \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    "$tests" --gtest_filter='WizardTest.TourOfEveryPage' --gtest_brief=1
  # The screen is black around the wizard: keep the wizard.
  for picture in "$dir"/*.png; do
    convert "$picture" -trim +repage "$picture"
  done
  ls "$dir"
done

# The boxes: the failed copy's Retry/Cancel box, a question, a folder that can't be made, the
# uninstaller's refusal with a record warning, each naming a folder of 300 characters; then every
# refusal of the options page, of the start and of the command line, and a test run's reports.
dir="$out/boxes"
rm -rf "$dir"
mkdir -p "$dir"
echo "== boxes"
SETUP_BOX_SHOTS="$dir" xvfb-run -a -s "-screen 0 1024x768x24" \
  "$tests" --gtest_filter='Languages/EveryBox.*/de_DE:Languages/EveryBox.*/ar' --gtest_brief=1
for picture in "$dir"/*.png; do
  convert "$picture" -trim +repage "$picture"
done
ls "$dir"
