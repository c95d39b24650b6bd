"""A stand-in price service for the Windows end-to-end case: answers the price query with one
record (three price points and a picture), serves the picture, and appends every request line
it gets to a log file, so the case can see the query arrive.

    python3 stand_in_service.py HOST PORT LOG_FILE
"""
import struct
import sys
import zlib

from logged_server import serve


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


host, port, log_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
picture = png(40, 40, (30, 90, 200))
# 2023-09-01, 2023-10-01 and 2023-11-01, 10:00 in the program's reading of the seconds.
# The price service writes the whole title as \u escapes, and the program reads a title only in
# that form.
title = "".join("\\u%04x" % ord(c) for c in "小米手机 12GB+256GB")
record = ('{"Title":"%s","Price":"2699.00",'
          '"Prices":[[1693562400,2999.00],[1696154400,2799.00],[1698832800,2699.00]]},'
          '"LargeImageUrl":"http:\\/\\/%s:%d\\/img\\/item.png","x":1}' % (title, host, port)).encode()


def answer(path):
    if path.startswith("/ext/productLinkSearch"):
        return record, "application/json"
    if path == "/img/item.png":
        return picture, "image/png"
    return None


serve(host, port, log_file, answer)
