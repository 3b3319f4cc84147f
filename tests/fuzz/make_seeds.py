#!/usr/bin/env python3
"""Writes the seed corpora of the archive and BMP harnesses (our own small
files, made from the formats' layouts). Run from anywhere; rewrites the seeds."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits=8, header=40, colors_used=0, table=None, pad=0xEE, seed=1):
    row_bytes = (width * bits + 7) // 8
    stride = (row_bytes + 3) // 4 * 4
    if table is None:
        table = colors_used if colors_used else (1 << bits if bits <= 8 else 0)
    entry = 3 if header == 12 else 4
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height, 1, bits)
    else:
        info = struct.pack('<IiiHHIIiiII', header, width, height, 1, bits, 0, stride * height,
                           2835, 2835, colors_used, 0)
        info = (info + bytes(max(0, header - len(info))))[:header]
    pal = b''.join(bytes([i & 255, 255 - (i & 255), (i // 2) & 255, 0][:entry]) for i in range(table))
    rows = b''
    for r in range(height):
        rows += bytes((x * 7 + r * 13 + seed) & 255 for x in range(row_bytes)) + bytes([pad]) * (stride - row_bytes)
    offset = 14 + len(info) + len(pal)
    return b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset) + info + pal + rows


def archive(members, end_name=b''):
    members = sorted(members, key=lambda m: m[0].lower())
    n = len(members) + 1
    offset = 4 + 17 * n
    out = struct.pack('<i', n)
    for name, data in members:
        out += struct.pack('<i', offset) + name.ljust(13, b'\0')
        offset += len(data)
    out += struct.pack('<i', offset) + end_name.ljust(13, b'\0')
    return out + b''.join(d for _, d in members)


def write(harness, name, data):
    folder = os.path.join(HERE, 'corpus', harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


bmps = {
    'texture8.bmp': bmp(8, 8),
    'odd_width.bmp': bmp(3, 5),
    'core12.bmp': bmp(6, 4, header=12),
    'core12_1bit.bmp': bmp(9, 3, bits=1, header=12),
    'colors16.bmp': bmp(5, 2, colors_used=16),
    'four_bit.bmp': bmp(7, 3, bits=4),
    'one_bit.bmp': bmp(17, 2, bits=1),
    'true_colour.bmp': bmp(3, 3, bits=24),
    'v4_header.bmp': bmp(4, 2, header=108),
    'header16.bmp': bmp(4, 2, header=16),
    'top_down.bmp': bmp(4, 2)[:22] + struct.pack('<i', -2) + bmp(4, 2)[26:],
    'truncated.bmp': bmp(8, 8)[:600],
}
for name, data in bmps.items():
    write('fuzz_bmp', name, data)

write('fuzz_archive', 'end_only.vxe', archive([], b'end'))
write('fuzz_archive', 'text.vxe', archive([(b'a.wld', b'WORLD 1\n'), (b'B.TXT', b'hello'),
                                           (b'empty', b''), (b'twelve_chars', b'x' * 12)]))
write('fuzz_archive', 'bitmaps.vxe', archive([(b'wall.bmp', bmps['texture8.bmp']),
                                              (b'core.BMP', bmps['core12.bmp']),
                                              (b'palette.bmp', bmp(16, 16))]))
write('fuzz_archive', 'unsorted.vxe', archive([(b'z', b'1'), (b'a', b'22')])[:4] +
      archive([(b'z', b'1'), (b'a', b'22')])[4 + 17:4 + 34] +
      archive([(b'z', b'1'), (b'a', b'22')])[4:4 + 17] +
      archive([(b'z', b'1'), (b'a', b'22')])[4 + 34:])
