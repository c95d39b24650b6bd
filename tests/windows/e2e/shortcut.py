"""Reads a Windows shortcut (.lnk, the Shell Link binary format) as the shell does: prints its
target's path, then its working folder and its arguments, one a line (empty when it has none).
Exits 1 with a message for a file that is no shortcut or has no local target.

    python3 shortcut.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    # The ANSI form; the shell writes the wide one beside it for every path it cannot hold.
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def read(path):
    data = open(path, "rb").read()
    if len(data) < 76 or struct.unpack_from("<I", data)[0] != 76 or data[4:20] != LINK_CLSID:
        sys.exit("%s: not a shortcut" % path)
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:
                base_wide, suffix_wide = struct.unpack_from("<2I", data, at + 28)
                target = c_string(data, at + base_wide, True) + c_string(data, at + suffix_wide, True)
            else:
                target = c_string(data, at + base, False) + c_string(data, at + suffix, False)
        at += size
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at + 2:at + 2 + count * width]
            # Wine counts the terminating NUL in.
            strings[flag] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    if not target:
        sys.exit("%s: no local target" % path)
    return target, strings.get(HAS_WORKING_DIR, ""), strings.get(HAS_ARGUMENTS, "")


for line in read(sys.argv[1]):
    print(line)
