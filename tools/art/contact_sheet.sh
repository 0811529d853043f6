#!/usr/bin/env bash
# Renders every SVG of assets/art into a contact sheet, and a mock of the
# game's screens made from them, for reviewing the artwork.
#
#   tools/art/contact_sheet.sh [sheet.png] [mock.png] [regions.png]
#
# Defaults: build/art/contact_sheet.png, build/art/mock.png (plus one PNG per
# mocked screen next to it) and build/art/regions.png (the puzzle screen in
# every region with its theme colour). Builds the
# small review tool on its own (g++ and pkg-config), so it needs no CMake
# build tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/art"
mkdir -p "$out"
sheet="${1:-$out/contact_sheet.png}"
mock="${2:-$out/mock.png}"
regions="${3:-$out/regions.png}"
tool="$out/art_contact_sheet"

srcs=("$root"/engine/gfx/*.cpp "$root"/tools/art/*.cpp)
if [[ ! -x "$tool" ]] || [[ -n "$(find "${srcs[@]}" "$root"/engine/gfx/*.h "$root"/tools/art/*.h -newer "$tool")" ]]; then
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -Wall -Wextra -I"$root" "${srcs[@]}" -o "$tool" \
    $(pkg-config --cflags --libs librsvg-2.0 cairo)
fi
"$tool" sheet "$root/assets/art" "$sheet"
"$tool" mock "$root/assets/art" "$mock"
"$tool" regions "$root/assets/art" "$regions"
