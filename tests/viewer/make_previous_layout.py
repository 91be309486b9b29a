#!/usr/bin/env python3
"""Writes a game folder in the previous version's layout, from the layout alone.

    make_previous_layout.py FOLDER [--slots 0,3,11] [--scrambled 3,...]

Files: save/Ranger.idx (seven int32 offsets into a save's record block),
save/Ranger.grp (slot 0) and save/R<N>.grp (slot N), and the loose list files
list/leave.bin, list/suit.bin, list/match.bin, list/Match2.bin,
list/match3.bin, list/comprehend.bin.  Records are little-endian int16 fields;
text fields are Big5.  A save named in --scrambled is stored scrambled: every
16-bit word w as rotl16(w ^ 0x6B39, 5).

Each save holds three roles, two items, one scene, two arts, one shop and the
party block; role 0's level is 20 + the slot number, so a reader can tell the
slots apart.
"""
import os
import struct
import sys

ROLE, ITEM, SCENE, ART, SHOP = 322, 190, 52, 176, 30
HEADER = 60 + 968 * 4  # state words and the bag


def record(size, fields=None, texts=None):
    data = bytearray(size)
    for index, value in (fields or {}).items():
        struct.pack_into("<h", data, 2 * index, value)
    for index, (width, text) in (texts or {}).items():
        encoded = text.encode("big5")[:width]
        data[2 * index:2 * index + len(encoded)] = encoded
    return bytes(data)


def record_set(slot):
    roles = b"".join([
        record(ROLE, {15: 20 + slot, 23: -1, 24: -1, 25: -1}, {4: (10, "舊葉")}),
        record(ROLE, {15: 5}, {4: (10, "舊賀伯")}),
        record(ROLE, {15: 7}, {4: (10, "舊林")}),
    ])
    items = record(ITEM, {30: 0, 57: -1, 91: -1}, {0: (20, "舊銀兩")}) + record(ITEM, {30: 2, 25: 1}, {0: (20, "舊拳經")})
    scenes = record(SCENE)
    arts = record(ART) + record(ART, {32: 1}, {0: (10, "舊長拳")})
    shops = record(SHOP, {0: 1, 5: 2, 10: 100})
    party = struct.pack("<30h", 0, 2, *([-1] * 28))
    return bytes(HEADER) + roles + items + scenes + arts + shops + party


def offsets():
    ends = [HEADER]
    for size in (3 * ROLE, 2 * ITEM, SCENE, 2 * ART, SHOP, 60):
        ends.append(ends[-1] + size)
    return struct.pack("<7i", *ends)


def scramble(data):
    out = bytearray(data)
    for at in range(0, len(out) - 1, 2):
        word = (out[at] | out[at + 1] << 8) ^ 0x6B39
        word = ((word << 5) | (word >> 11)) & 0xFFFF
        out[at], out[at + 1] = word & 0xFF, word >> 8
    return bytes(out)


def write(folder, relative, data):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def main(argv):
    folder = argv[1]
    slots, scrambled = [0], set()
    args = argv[2:]
    while args:
        option, value = args[0], args[1]
        numbers = [int(n) for n in value.split(",") if n]
        if option == "--slots":
            slots = numbers
        elif option == "--scrambled":
            scrambled = set(numbers)
        else:
            raise SystemExit("unknown option " + option)
        args = args[2:]

    write(folder, "save/Ranger.idx", offsets())
    for slot in slots:
        data = record_set(slot)
        if slot in scrambled:
            data = scramble(data)
        write(folder, "save/Ranger.grp" if slot == 0 else "save/R%d.grp" % slot, data)

    suit = record(48, {0: 1, 1: -1, 2: -1}, {14: (20, "舊套裝")})
    write(folder, "list/leave.bin", struct.pack("<3h", 1, 2, 0))
    write(folder, "list/suit.bin", suit)
    write(folder, "list/match.bin", struct.pack("<3h", 1, 1, 15))
    write(folder, "list/Match2.bin", struct.pack("<6h", 1, 1, 10, 1, 1, 5))
    write(folder, "list/match3.bin", record(34, {0: 0, 1: 1}))
    write(folder, "list/comprehend.bin", struct.pack("<4h", 1, 1, 1, 1))


if __name__ == "__main__":
    main(sys.argv)
