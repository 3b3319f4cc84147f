#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_fragment: small fragment world files that
reach every handler (see engine/worldfile/fragment.h for the layout). Inputs
start with a byte that picks the source (odd: an archive member, even: a
disk file); each file is written once for each, except those that need the
bitmap "a.bmp" or the wave "s.wav" that the harness packs beside the file
(archive only). Run from
anywhere; writes tests/fuzz/corpus/fuzz_fragment/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "fuzz_fragment")
# Must match kFragmentScrambleKey in engine/worldfile/fragment.h.
KEY = bytes([0x3A, 0x91, 0x5E, 0xC4, 0x27, 0xB8, 0x6D, 0x13])


def scramble(data):
    return bytes(b ^ KEY[i % 8] for i, b in enumerate(data))


def w(*values):
    out = b""
    for v in values:
        out += struct.pack("<f", v) if isinstance(v, float) else struct.pack("<i" if v < 0 else "<I", v)
    return out


class File:
    def __init__(self):
        self.names = b"\0"
        self.frags = []

    def name(self, text):
        key = text.encode() + b"\0"
        at = self.names.find(b"\0" + key)
        if at < 0:
            at = len(self.names) - 1
            self.names += key
        return -(at + 1)

    def add(self, kind, body):
        self.frags.append((kind, body))
        return len(self.frags)

    def bytes(self):
        regions = sum(1 for k, _ in self.frags if 34 <= k <= 36)
        largest = max([len(b) for _, b in self.frags] + [0])
        out = b"\x02\x3dQZ" + w(0x15400, len(self.frags), regions, largest, len(self.names), 0)
        out += scramble(self.names)
        for kind, body in self.frags:
            out += w(len(body), kind) + body
        return out


PLAIN_RENDER = w(1, 0)


def lights(f):
    d = f.add(27, w(f.name("ambient"), 3, 2, 1, 50) + w(0.25, 0.75))
    return f.add(28, w(f.name("amb1"), d))


def room(f, light, sky=False):
    verts = [(0.0, 0.0, 0.0), (10.0, 0.0, 0.0), (0.0, 10.0, 0.0), (10.0, 10.0, 0.0),
             (0.0, 0.0, 10.0), (10.0, 0.0, 10.0), (0.0, 10.0, 10.0), (10.0, 10.0, 10.0)]
    body = w(f.name("room%d" % len(f.frags)), 0x0B, light, 8, 1, 8, 2, 8, 1, 1, 1)
    for v in verts:
        body += w(*v)
    body += w(0, 5.0)
    body += w(1, 4, 3, 1, 0, 2) + PLAIN_RENDER
    body += w(0, 4, 4, 5, 7, 6) + w(1, 0x47, 9, 0.5, 0.25)
    obstacles = [w(1, 0, 13, 0), w(0, 0, 10, 0, 1), w(0, 0, 11, 1, 1), w(0, 1, 12, 2, 3),
                 w(0, 0, 8, 4), w(0, 0, 9, 5), w(0, 0, 14, 4, 0, 1, 5, 4), w(4, 0, 18, 1) + w(3) + scramble(b"obs")]
    for o in obstacles:
        body += o
    body += w(0.0, 0.0, 0.0, 0.0, 1, 0, 0)
    body += struct.pack("<HH", 1, 0)
    body += w(5.0, 5.0, 5.0, 9.0) + w(0.5)
    body += w(4) + scramble(b"data")
    return f.add(34, body)


def sky_region(f, light):
    body = w(f.name("sky"), 7, light, 3, 2, 3, 1, 100.0, 0.0, 0.0, 0.0, 50.0)
    body += w(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0)
    body += w(2, 0.0, 100.0, 100.0, 1e30) + w(1, 0.0, 1e30)
    body += PLAIN_RENDER * 3 + w(0)
    return f.add(36, body)


def world_tree(f):
    return f.add(33, w(0, 3) + w(1.0, 0.0, 0.0, -10.0, 0, 3, 2) + w(0.0, 0.0, 0.0, 0.0, 1, 0, 0)
                 + w(0.0, 0.0, 0.0, 0.0, 1, 0, 0))


def sprites(f):
    body = w(f.name("tri"), 0x23, 3, 1, 0) + w(0.0, 0.0, 1.0) + w(2.0)
    body += w(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0)
    body += w(3, 0, 0, 0, 1, 2) + PLAIN_RENDER
    d3 = f.add(8, body)
    i3 = f.add(9, w(f.name("tri1"), d3))
    f.add(12, w(f.name("dots"), 0x40, 2, 0) + w(0.0, 0.0, 0.0, 1.0, 1.0, 1.0) + PLAIN_RENDER + b"\x07\x09")
    pi = f.add(13, w(0, f.name("dots")))
    d4 = f.add(10, w(f.name("flip"), 0x4C, 2, 0, 1, 100) + w(i3, pi))
    f.add(11, w(f.name("flip1"), d4))
    return i3


def actors(f):
    i3 = sprites(f)
    vol = f.add(22, w(0, 1.5))
    f.add(20, w(f.name("guard"), 0x43, f.name("SPRITECALLBACK"), 2, 3, vol, 1)
          + w(1.0, 2.0, 3.0, 128.0, 0.0, 0.0, 2)
          + w(2, 0.0, 100.0, 100.0, 1e30) + w(1, 0.0, 1e30) + w(i3, 0, 0) + w(2) + scramble(b"ud"))
    vol2 = f.add(22, w(0, 2.0))
    f.add(21, w(f.name("g1"), f.name("guard"), 0x2F, vol2, 1) + w(5.0, 5.0, 5.0, 0.0, 0.0, 0.0, 0)
          + w(2.0, 1.0) + w(0))
    f.add(21, w(0, f.name("guard"), 0x80, 0) + w(0))


def volumes(f):
    d = f.add(23, w(f.name("box"), 1, 4, 2, 1.0, 2.0) + w(0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)
              + w(3, 0, 1, 2) + w(3, 0, 2, 3))
    f.add(24, w(0, d, 1, 3.0))
    s = f.add(25, w(f.name("balls"), 1, 2, 1.0, 0.5) + w(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.5))
    f.add(26, w(f.name("balls1"), s, 1, 2.0))


def tracks(f):
    d = f.add(18, w(f.name("walk"), 0, 2) + w(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0)
              + w(1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0))
    f.add(19, w(f.name("walk1"), d, 7, 40))


def misc(f):
    f.add(1, struct.pack("<H", 11) + scramble(b"palette.bmp"))
    f.add(2, w(5) + scramble(b"world"))
    light = lights(f)
    f.add(29, w(f.name("torch"), light, 1.0, 2.0, 3.0, 30.0))


def sprite_defs(f, with_2d):
    """Composite and hierarchical sprite definitions and, when the archive
    holds the harness's bitmap "a.bmp", a 2D sprite definition."""
    i3 = sprites(f)
    if with_2d:
        bmp = f.add(3, w(f.name("bmp")) + struct.pack("<H", 6) + scramble(b"a.bmp\0"))
        body = w(f.name("flat"), 0x4F, 2, 1, 4.0, 6.0, 0) + w(1.0, 2.0, 3.0, 9.0) + w(1, 40)
        body += w(128, 2) + w(0, bmp, f.name("bmp")) + w(256, bmp, bmp) + PLAIN_RENDER
        d2 = f.add(6, body)
        f.add(7, w(f.name("flat1"), d2))
    vol = f.add(22, w(0, 2.0))
    body = w(f.name("combo"), 0x48, 2, 2, vol, 25) + w(i3, 0)
    for i in range(4):
        body += w(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, float(i), 0.0, 0.0, 1.0)
    dc = f.add(14, body)
    f.add(15, w(f.name("combo1"), dc))
    td = f.add(18, w(f.name("walk"), 0, 1) + w(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0))
    ti = f.add(19, w(f.name("walk1"), td, 0, 0))
    body = w(f.name("body"), 2, 3, 0, 5.0)
    body += w(f.name("root"), 0, ti, 0, 2, 2, 1)
    body += w(f.name("arm"), 0, ti, i3, 0)
    body += w(f.name("leg"), 0, 0, 0, 0)
    dh = f.add(16, body)
    f.add(17, w(f.name("body1"), dh))


def seeds():
    lamp = File()
    lights(lamp)
    yield "lamp", lamp.bytes()
    rooms = File()
    light = lights(rooms)
    room(rooms, light)
    room(rooms, light)
    world_tree(rooms)
    yield "rooms", rooms.bytes()
    sky = File()
    sky_region(sky, lights(sky))
    yield "sky", sky.bytes()
    act = File()
    actors(act)
    yield "actors", act.bytes()
    vol = File()
    volumes(vol)
    tracks(vol)
    misc(vol)
    yield "volumes_tracks_misc", vol.bytes()
    nested = File()
    sprite_defs(nested, False)
    yield "composite_hierarchical", nested.bytes()



def sounds(f):
    """A wave from the harness's "s.wav", a sound definition with a wet wave,
    voices, volume and end time, and an instance with a position, a base
    volume and every setting."""
    wave = f.add(30, w(f.name("humwave")) + struct.pack("<H", 6) + scramble(b"s.wav\0"))
    d = f.add(31, w(f.name("hum"), 0x80 | 0x100 | 0x4 | 0x20, 0x200, wave, wave, 2, 0.5, 100))
    f.add(32, w(f.name("hum1"), d, 0x1 | 0x4, 0x3FF, 0x202, 1.0, 2.0, 3.0, 0.75))


def archive_seeds():
    flat = File()
    sprite_defs(flat, True)
    yield "sprite2d_archive", flat.bytes()
    sound = File()
    sounds(sound)
    yield "sounds_archive", sound.bytes()


os.makedirs(OUT, exist_ok=True)
for name, data in seeds():
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(b"\x00" + data)
    with open(os.path.join(OUT, name + "_archive"), "wb") as out:
        out.write(b"\x01" + data)
for name, data in archive_seeds():
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(b"\x01" + data)
