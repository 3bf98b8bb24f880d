#!/usr/bin/env bash
# Makes lirra.ico, the Windows application icon, from the Linux icon: one 48 x 48 image of
# 32-bit colour stored as PNG inside the icon file. The result is committed; rerun this after
# changing host/linux/lirra.svg.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -background none "$here/../linux/lirra.svg" -resize 48x48 -strip \
  -define png:color-type=6 -define png:exclude-chunks=date,time "PNG32:$work/icon.png"

python3 - "$work/icon.png" "$here/lirra.ico" <<'PY'
import struct, sys
png = open(sys.argv[1], "rb").read()
# ICONDIR (reserved, type 1 = icon, one image), then its ICONDIRENTRY: 48 x 48, no palette,
# one plane, 32 bits per pixel, the PNG's size and its offset right after the two headers.
header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 48, 48, 0, 0, 1, 32, len(png), 6 + 16)
open(sys.argv[2], "wb").write(header + png)
PY
echo "wrote $here/lirra.ico"
