#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_world: world files in the ASCII and the
binary form, and include chains between them (members split by 00 FF 00 FF,
see fuzz_world.cpp). Run from anywhere; writes tests/fuzz/corpus/fuzz_world/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_world")
SEP = b"\x00\xff\x00\xff"
SIGNATURE = bytes([0x02, 0x3D, 0x51, 0x00, 0x46, 0x01])
# Must match kBinaryWorldKey in engine/worldfile/binary_scanner.h.
KEY = bytes([0x5B, 0xC7, 0x19, 0xE2, 0x74, 0x0D, 0xA6, 0x38])
PAD = b"\n// padding past the 28 bytes of a fragment header\n"


def scramble(text):
    return bytes(b ^ KEY[i % 8] for i, b in enumerate(text))


def kw(code):
    return bytes([code]) if code < 128 else bytes([0x80 | code >> 8, code & 0xFF])


def name(text):
    return b"\x04" + bytes([len(text)]) + scramble(text)


def string(text):
    if len(text) < 256:
        return b"\x10" + bytes([len(text)]) + scramble(text)
    return kw(144) + struct.pack(">H", len(text)) + scramble(text)


def user_data(text):
    return b"\x18" + bytes([len(text)]) + scramble(text)


def integer(v):
    if -128 <= v < 128:
        return b"\x08" + struct.pack("<b", v)
    if -32768 <= v < 32768:
        return b"\x09" + struct.pack("<h", v)
    return b"\x0a" + struct.pack("<i", v)


INCLUDE = 228

seeds = {
    "ascii_frame": b"BEGINFILE 1\nZOTWORLD world\nDEFAULTPALETTEFILE \"palette.bmp\"\n"
                   b"INCLUDE \"b.wld\"\nUSERDATA 4 DEADBEEF\nENDWORLD world\n" + SEP + b"// empty\n",
    "ascii_tokens": b"// every kind of token\nREGIONTAG regiontag 2DSPRITEDEF -12 +7 1.5.3 0x12 "
                    b"1. .5 -.5 1e5 1.5E-3 \"a \\\"quoted\\\" string\" a,b TEXTURE1SCALEDAMBIENTGOURAUD2 "
                    b"USERDEFINED 3 TRANSPARENT DISTANCE MAXDISTANCE\n@ \xff ENDFILE tail",
    "ascii_userdata_string": b"INCLUDE \"b.wld\"\nUSERDATA \"text data\"\n" + PAD + SEP + PAD,
    "ascii_syntax_error": b"INCLUDE \"b.wld\"\nINCLUDE" + PAD + SEP + b"\n\n\n   ON\n",
    "binary_frame": SIGNATURE + kw(2) + integer(1) + kw(130) + name(b"world") + kw(179)
                    + string(b"palette.bmp") + kw(INCLUDE) + string(b"b.wld") + user_data(b"ud")
                    + kw(131) + name(b"world") + b"\x03" + SEP + b"// empty\n",
    "binary_operands": SIGNATURE + kw(INCLUDE) + string(b"b.wld") + integer(-1) + integer(32767)
                       + integer(-2147483648) + b"\x0c" + struct.pack("<f", 1.5) + b"\x6e"
                       + b"\x6f\x07\x01" + b"\x70\xf7\x05\x00\x00" + string(b"x" * 300)
                       + b"\x1c\x02\xaa\xbb" + kw(291) + kw(256) + b"\x81\x24" + SEP + PAD,
    "include_chain": b"ZOTWORLD w\nINCLUDE \"b.wld\"\n" + PAD + SEP
                     + SIGNATURE + integer(1) + kw(INCLUDE) + string(b"c.wld") + SEP
                     + b"INCLUDE \"d.wld\" // ascii again\n" + SEP + b"ENDFILE ignored",
    "token_overflow": b"INCLUDE \"b.wld\"\nINCLUDE \"c.wld\"" + PAD + SEP + b"n" * 1100 + SEP
                      + b"USERDATA 2 " + b"A" * 1030,
    "self_include": b"INCLUDE \"a.wld\"" + PAD,
    "fragment_header": b"\x02\x3dQZ" + struct.pack("<6i", 0x15400, 0, 0, 0, 0, 0),
}

os.makedirs(OUT, exist_ok=True)
for label, data in seeds.items():
    with open(os.path.join(OUT, label), "wb") as f:
        f.write(data)
print(f"wrote {len(seeds)} seeds to {OUT}")
