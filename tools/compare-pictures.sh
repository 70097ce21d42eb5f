#!/usr/bin/env bash
# Compares two folders of test pictures pixel by pixel (imagemagick's
# compare) and prints, for every PNG of the first folder, whether the second
# holds the same pixels: "same", or the number of differing pixels and the
# largest difference of one channel in 1/255ths.
#
# Usage: tools/compare-pictures.sh <before-dir> <after-dir> [--quiet]
#   --quiet prints only the pictures that differ or are missing.
# Exit status: 0 when every picture is the same, 1 otherwise, 2 on bad use.
set -uo pipefail

if [ $# -lt 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 <before-dir> <after-dir> [--quiet]" >&2
    exit 2
fi
before="$1"
after="$2"
quiet="${3:-}"
command -v compare >/dev/null || { echo "$0: imagemagick's compare is missing" >&2; exit 2; }

same=0
differ=0
missing=0
for old in "$before"/*.png; do
    name="$(basename "$old")"
    new="$after/$name"
    if [ ! -f "$new" ]; then
        echo "missing  $name"
        missing=$((missing + 1))
        continue
    fi
    if [ "$(identify -format '%w x %h' "$old")" != "$(identify -format '%w x %h' "$new")" ]; then
        echo "size     $name: $(identify -format '%w x %h' "$old") -> $(identify -format '%w x %h' "$new")"
        differ=$((differ + 1))
        continue
    fi
    # Every channel, alpha included; -fuzz 0 counts any difference.
    pixels="$(compare -metric AE -fuzz 0 "$old" "$new" null: 2>&1)"
    if [ "$pixels" = "0" ]; then
        same=$((same + 1))
        [ "$quiet" = "--quiet" ] || echo "same     $name"
        continue
    fi
    # The largest channel difference: the maximum of the difference image.
    largest="$(convert "$old" "$new" -compose difference -composite -separate -format '%[max]\n' info: 2>/dev/null |
        sort -n | tail -n 1)"
    quantum="$(convert xc: -format '%[fx:QuantumRange]' info:)"
    level="$(awk -v m="${largest:-0}" -v q="$quantum" 'BEGIN { printf "%d", m * 255 / q + 0.5 }')"
    echo "DIFFERS  $name: $pixels pixels, up to $level/255"
    differ=$((differ + 1))
done

echo "$same same, $differ differ, $missing missing"
[ $differ -eq 0 ] && [ $missing -eq 0 ]
