#!/bin/sh
# Remakes the decoder fixtures from two small text pictures with ImageMagick and the
# libjpeg-turbo utilities. The tests compute the same patterns, so every decoded pixel
# is checked against what the source file says.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 7x5, 16 or 20 colours: pixel (x, y) has colour index (x + 2y) mod 16 (or (x + 7y) mod 20), opaque.
python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
pal = [(0,0,0),(255,0,0),(0,255,0),(0,0,255),(255,255,0),(0,255,255),(255,0,255),(255,255,255),
       (128,0,0),(0,128,0),(0,0,128),(128,128,0),(0,128,128),(128,0,128),(128,128,128),(64,64,64),
       (200,100,50),(50,100,200),(100,200,50),(250,250,150)]
w, h = 7, 5
with open(d + "/pal20.ppm", "w") as f:
    f.write("P3\n%d %d\n255\n" % (w, h))
    for y in range(h):
        f.write(" ".join("%d %d %d" % pal[(x + 7 * y) % 20] for x in range(w)) + "\n")
with open(d + "/pal.ppm", "w") as f:
    f.write("P3\n%d %d\n255\n" % (w, h))
    for y in range(h):
        f.write(" ".join("%d %d %d" % pal[(x + 2 * y) % 16] for x in range(w)) + "\n")
# 1-bit: a checkerboard.
with open(d + "/bw.pbm", "w") as f:
    f.write("P1\n%d %d\n" % (w, h))
    for y in range(h):
        f.write(" ".join("1" if (x + y) % 2 else "0" for x in range(w)) + "\n")
# 8x8 with alpha: red = 32x, green = 32y, blue = 100, alpha = (x + 8y) * 4.
with open(d + "/alpha.pam", "wb") as f:
    f.write(b"P7\nWIDTH 8\nHEIGHT 8\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
    for y in range(8):
        for x in range(8):
            f.write(bytes([32 * x, 32 * y, 100, (x + 8 * y) * 4]))
PY

convert "$tmp/pal20.ppm" -type Palette -compress None BMP3:pal8.bmp
convert "$tmp/pal20.ppm" -type Palette -compress RLE BMP3:pal8_rle.bmp
convert "$tmp/pal.ppm" -type Palette BMP3:pal4.bmp
convert "$tmp/bw.pbm" -type Bilevel BMP3:bw1.bmp
convert "$tmp/pal.ppm" -type TrueColor BMP3:rgb24.bmp
convert "$tmp/pal.ppm" -type TrueColor -define bmp:subtype=RGB555 BMP:rgb555.bmp
convert "$tmp/pal.ppm" -type TrueColor -define bmp:subtype=RGB565 BMP:rgb565.bmp
convert "$tmp/alpha.pam" -type TrueColorAlpha BMP:argb32.bmp
convert "$tmp/pal.ppm" PNG24:rgb.png
convert "$tmp/pal.ppm" PNG8:pal.png
convert "$tmp/pal.ppm" -depth 16 PNG48:rgb16.png
convert "$tmp/alpha.pam" PNG32:rgba.png
convert "$tmp/alpha.pam" -depth 16 PNG64:rgba16.png
convert "$tmp/bw.pbm" -depth 8 -type Grayscale PNG:grey.png
cjpeg -quality 100 -sample 1x1 "$tmp/pal.ppm" > base.jpg
cjpeg -quality 100 -sample 1x1 -progressive "$tmp/pal.ppm" > prog.jpg
convert "$tmp/pal.ppm" -define dds:compression=none -define dds:mipmaps=0 DDS:rgb.dds
convert "$tmp/alpha.pam" -define dds:compression=none -define dds:mipmaps=0 DDS:argb.dds
convert "$tmp/pal.ppm" -define dds:compression=dxt1 -define dds:mipmaps=0 DDS:dxt1.dds
convert "$tmp/alpha.pam" -define dds:compression=dxt5 -define dds:mipmaps=0 DDS:dxt5.dds
# ImageMagick's own decoding of the block-compressed files, as raw RGBA bytes.
convert dxt1.dds -depth 8 RGBA:dxt1.rgba
convert dxt5.dds -depth 8 RGBA:dxt5.rgba
