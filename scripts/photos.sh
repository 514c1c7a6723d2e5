#!/usr/bin/env bash
# The benchmarks' real photographs: a few wallpapers of Debian's lomiri-wallpapers-16.04,
# decoded by djpeg (libjpeg-turbo-progs) at the smallest of its scales that covers each
# source size of the benchmark's jobs (bench/jobs.h), cropped about the centre to exactly
# that size and written as 24-bit bitmaps. Run as root, it installs both packages when they
# are missing. Pictures already made are kept.
#
#   bash scripts/photos.sh FOLDER     writes FOLDER/WxH-NAME.bmp and FOLDER/photos.txt
#
# photos.txt names the photos, one a line; bench/picture.cpp reads it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

folder=${1:?usage: photos.sh FOLDER}
# name, file of /usr/share/backgrounds: foliage with fine detail, mountains under a sky with
# clouds, a sunset over a hillside.
photos=(
    "dragonfly Dragonfly_by_Bolly.jpg"
    "mountains picosdeeuropa_by_Aitzol_Berasategi.jpg"
    "sunset sunset_by_Aitzol_Berasategi.jpg"
)
mapfile -t sizes < <(sed -n 's/^ *{{\([0-9]*\), \([0-9]*\)}, {[0-9]*, [0-9]*}},$/\1x\2/p' bench/jobs.h |
                     sort -u)
if ((${#sizes[@]} == 0)); then
    echo "photos.sh: no job sizes found in bench/jobs.h" >&2
    exit 1
fi
install_missing photos.sh libjpeg-turbo-progs lomiri-wallpapers-16.04 python3

# crop WIDTH HEIGHT PPM BMP: the centre of djpeg's binary PPM ("P6\nW H\n255\n" and the
# pixels, red first) as a 24-bit bitmap, its rows bottom up, blue first, padded to 4 bytes.
crop() {
    python3 - "$@" <<'PYTHON'
import struct, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = open(sys.argv[3], "rb").read()
magic, size, maxval, pixels = data.split(b"\n", 3)
sw, sh = map(int, size.split())
assert magic == b"P6" and maxval == b"255" and sw >= w and sh >= h
left, top = (sw - w) // 2, (sh - h) // 2
stride = (3 * w + 3) // 4 * 4
rows = []
for r in reversed(range(top, top + h)):
    start = 3 * (r * sw + left)
    rgb = pixels[start:start + 3 * w]
    bgr = bytearray(rgb)
    bgr[0::3], bgr[2::3] = rgb[2::3], rgb[0::3]
    rows.append(bytes(bgr) + bytes(stride - 3 * w))
body = b"".join(rows)
header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
open(sys.argv[4], "wb").write(header + body)
PYTHON
}

# The smallest scale M/8 of djpeg (M from 1 to 16) whose picture covers WIDTH x HEIGHT.
scale_for() {
    local jpeg=$1 width=$2 height=$3 jw jh m
    read -r jw jh < <(rdjpgcom -verbose "$jpeg" |
                      sed -n 's/^JPEG image is \([0-9]*\)w \* \([0-9]*\)h,.*/\1 \2/p')
    for ((m = 1; m <= 16; ++m)); do
        if (((jw * m + 7) / 8 >= width && (jh * m + 7) / 8 >= height)); then
            echo "$m/8"
            return
        fi
    done
    echo "photos.sh: $jpeg is smaller than ${width}x$height" >&2
    exit 1
}

mkdir -p "$folder"
names=()
for photo in "${photos[@]}"; do
    read -r name file <<<"$photo"
    names+=("$name")
    for size in "${sizes[@]}"; do
        bitmap=$folder/$size-$name.bmp
        [[ ! -f $bitmap ]] || continue
        jpeg=/usr/share/backgrounds/$file
        ppm=$(mktemp "$folder/.photo.XXXXXX")
        djpeg -scale "$(scale_for "$jpeg" "${size%x*}" "${size#*x}")" -ppm -outfile "$ppm" "$jpeg"
        crop "${size%x*}" "${size#*x}" "$ppm" "$bitmap.new"
        rm -f "$ppm"
        mv "$bitmap.new" "$bitmap"
    done
done
printf '%s\n' "${names[@]}" >"$folder/photos.txt"
