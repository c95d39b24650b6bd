"""Reads the Xvfb screen file (XWD, 24-bit TrueColor, 32 bits a pixel) for the Windows
end-to-end case.

    python3 screen.py count SCREEN X Y WIDTH HEIGHT   pixels in the box that are not near-grey-white
    python3 screen.py png SCREEN X Y WIDTH HEIGHT OUT.png   the box as a PNG picture
"""
import struct
import sys
import zlib


def read(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    byte_order = fields[7]
    assert bits_per_pixel == 32, "expected a 32-bit screen"
    start = header_size + ncolors * 12
    return data[start:], width, height, bytes_per_line, byte_order


def pixels(path, x, y, w, h):
    data, width, height, stride, byte_order = read(path)
    for row in range(y, min(y + h, height)):
        base = row * stride
        for col in range(x, min(x + w, width)):
            b = data[base + col * 4:base + col * 4 + 4]
            if byte_order == 0:  # LSBFirst: B G R x
                yield b[2], b[1], b[0]
            else:
                yield b[1], b[2], b[3]


def is_ink(rgb):
    r, g, b = rgb
    # Text: dark, or clearly coloured (rises in red, falls in green). Where Wine smooths the
    # font, the strokes of small text are mid-grey.
    return max(r, g, b) < 160 or max(r, g, b) - min(r, g, b) > 80


def write_png(path, rows, w, h):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(v for px in rows[r * w:(r + 1) * w] for v in px) for r in range(h))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


command, path = sys.argv[1], sys.argv[2]
x, y, w, h = (int(v) for v in sys.argv[3:7])
if command == "count":
    print(sum(1 for px in pixels(path, x, y, w, h) if is_ink(px)))
elif command == "png":
    write_png(sys.argv[7], list(pixels(path, x, y, w, h)), w, h)
