#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the README's pictures again and compares them with docs/screens: the pictures must show
# what the programs show. Exit 77 (skipped) when the PC font is not installed.
set -euo pipefail
shot="$1"
top="$(cd "$(dirname "$0")/.." && pwd)"
font=/usr/share/consolefonts/default8x16.psf.gz
if [ ! -e "$font" ]; then
  echo "skipped: the pictures need the PC font $font: install console-data" \
    "(TWK_NEED_SHOTS=1 bash scripts/deps)"
  exit 77
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
TWK_SHOT="$shot" bash "$top/scripts/screens" "$out" >/dev/null
status=0
for picture in "$top"/docs/screens/*.png; do
  name="$(basename "$picture")"
  if ! cmp -s "$picture" "$out/$name"; then
    echo "docs/screens/$name differs from the screen the program shows now (bash scripts/screens)"
    status=1
  fi
done
[ "$(ls "$out" | wc -l)" -eq "$(ls "$top"/docs/screens/*.png | wc -l)" ] || status=1
exit "$status"
