#!/usr/bin/env python3
"""An independent writer and reader of the game's save slots and profiles,
written from the stored layout alone (Python's own lzma and struct).

  save_layout.py write FOLDER SLOT COMPRESS
      writes FOLDER/save/mirel_save<SLOT>.zx with the values listed in
      SAMPLE, cut by FOLDER/resource/Ranger.idx (compressed when COMPRESS is 1)
  save_layout.py check FOLDER SLOT
      reads the slot, "save/profile" and "save/profile2" the engine wrote,
      checks their structure and prints what they hold, one "name=value" a line
"""
import array
import lzma
import struct
import sys

MAGIC = b"Brevalund" + "压缩文档".encode("gbk")
KEY, ROTATION = 0x6B39, 5
SCENE_EVENTS, SCENE_LAYERS = 880000, 9830400
RECORD_BYTES = [322, 190, 52, 176, 30]

def _words_table(inverse):
    table = []
    for w in range(65536):
        if inverse:
            r = ((w >> ROTATION) | (w << (16 - ROTATION))) & 0xFFFF
            table.append(r ^ KEY)
        else:
            x = w ^ KEY
            table.append(((x << ROTATION) | (x >> (16 - ROTATION))) & 0xFFFF)
    return table


_TABLES = {}


def scramble(data, inverse=False):
    if inverse not in _TABLES:
        _TABLES[inverse] = _words_table(inverse)
    table = _TABLES[inverse]
    even = len(data) & ~1
    words = array.array("H")
    words.frombytes(bytes(data[:even]))
    if sys.byteorder != "little":
        words.byteswap()
    out = array.array("H", map(table.__getitem__, words))
    if sys.byteorder != "little":
        out.byteswap()
    return out.tobytes() + bytes(data[even:])


def lzma_block(data):
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 3, "dict_size": 1 << 20, "lc": 3, "lp": 0, "pb": 2}]
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE, filters=filters)
    return alone[:5] + alone[13:]


def lzma_unblock(block, size):
    return lzma.decompress(block[:5] + struct.pack("<Q", size) + block[5:], format=lzma.FORMAT_ALONE)


def write_archive(path, entries, compress):
    head = bytes([1 if compress else 0, 1]) + struct.pack("<I", len(MAGIC)) + MAGIC
    head += struct.pack("<I", len(entries))
    for name, _ in entries:
        head += struct.pack("<I", len(name)) + name.encode("gbk")
    head += struct.pack("<I", len(entries))
    for _, data in entries:
        head += struct.pack("<I", len(data))
    block = struct.pack("<I", len(entries))
    for _, data in entries:
        block += struct.pack("<I", len(data)) + data
    image = head + (lzma_block(block) if compress else block)
    open(path, "wb").write(image[:2] + scramble(image[2:]))


def read_archive(path):
    raw = open(path, "rb").read()
    image = raw[:2] + scramble(raw[2:], inverse=True) if raw[1] else raw
    at = 2
    (length,) = struct.unpack_from("<I", image, at)
    assert image[at + 4:at + 4 + length] == MAGIC, "archive magic"
    at += 4 + length
    (count,) = struct.unpack_from("<I", image, at)
    at += 4
    names = []
    for _ in range(count):
        (n,) = struct.unpack_from("<I", image, at)
        names.append(image[at + 4:at + 4 + n].decode("gbk"))
        at += 4 + n
    (count2,) = struct.unpack_from("<I", image, at)
    sizes = struct.unpack_from("<%dI" % count2, image, at + 4)
    at += 4 + 4 * count2
    total = 4 + sum(4 + s for s in sizes)
    block = lzma_unblock(image[at:], total) if image[0] else image[at:]
    assert len(block) == total, "data block size"
    entries, at = {}, 4
    for name in names:
        (n,) = struct.unpack_from("<I", block, at)
        entries[name] = block[at + 4:at + 4 + n]
        at += 4 + n
    return image[0], entries


def read_document(path):
    raw = open(path, "rb").read()
    assert raw[:18] == MAGIC + b"\0", "document magic"
    compressed, scrambled = raw[18], raw[19]
    (size,) = struct.unpack_from("<I", raw, 20)
    payload = raw[24:]
    if scrambled:
        payload = scramble(payload, inverse=True)
    data = lzma_unblock(payload, size) if compressed else payload
    assert len(data) == size, "document size"
    return data


def sections(folder):
    ends = struct.unpack_from("<7i", open(folder + "/resource/Ranger.idx", "rb").read())
    assert ends[0] == 3932 and ends[6] == ends[5] + 60, "section index"
    return ends


def text(value):
    return value.encode("big5")


def write_slot(folder, slot, compress):
    ends = sections(folder)
    counts = [(ends[i + 1] - ends[i]) // RECORD_BYTES[i] for i in range(5)]
    words = [0] * 30
    words[1:8] = [1, 100, 200, 10, 20, 3, 1]   # place: scene; world (100, 200); scene (10, 20); facings
    words[10] = 1                              # current scene
    words[13] = 1                              # surname length
    header = bytearray(struct.pack("<30h", *words))
    header[34:43] = b"dnulaverb"
    header[43], header[44], header[45] = 0x11, 0x22, 0x33
    header[46:51] = b"V3.30"
    header[51] = 0
    header[52:60] = bytes(range(1, 9))
    bag = bytearray()
    for i in range(968):
        bag += struct.pack("<hh", 5, 3) if i == 0 else struct.pack("<hh", -1, 0)
    tables = [bytearray(c * RECORD_BYTES[i]) for i, c in enumerate(counts)]
    roles, items, scenes = tables[0], tables[1], tables[2]
    for n in range(counts[0]):
        struct.pack_into("<h", roles, n * 322 + 2 * 15, n)          # level
    roles[322 + 8:322 + 8 + 6] = text("葉歸舟")                       # role 1, name at field 4
    items[2 * 190:2 * 190 + 6] = text("青禾劍")                       # item 2, name at field 0
    scenes[52 + 2:52 + 2 + 4] = text("渡口")                         # scene 1, name at field 1
    struct.pack_into("<hh", scenes, 52 + 20, 30, 40)                # its entrance
    team = struct.pack("<30h", 0, 1, *([-1] * 28))
    tail = struct.pack("<8i", *range(1, 9)) + struct.pack("<Iii", 2, 1, 2)
    records = bytes(header) + bytes(bag) + b"".join(bytes(t) for t in tables) + team + tail
    assert len(records) == ends[6] + 44
    events = bytearray(SCENE_EVENTS)
    struct.pack_into("<h", events, (1 * 200 + 3) * 22 + 9 * 2, 7)
    layers = bytearray(SCENE_LAYERS)
    struct.pack_into("<h", layers, ((1 * 6 + 0) * 64 * 64 + 2 * 64 + 3) * 2, 1234)
    story = struct.pack("<I", 1) + struct.pack("<hI2h", 1, 2, 2, 3)
    for values in ([4], [1], [5, 6], [10]):
        story += struct.pack("<I%dh" % len(values), len(values), *values)
    write_archive("%s/save/mirel_save%d.zx" % (folder, slot),
                  [("save/R%d.grp" % slot, scramble(records)), ("save/D%d.grp" % slot, bytes(events)),
                   ("save/S%d.grp" % slot, scramble(layers)), ("save/j%d.grp" % slot, story)], compress)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return values

    def values(self, kind="h"):
        (n,) = self.take("<I")
        return list(self.take("<%d%s" % (n, kind)))


def check(folder, slot):
    ends = sections(folder)
    compressed, entries = read_archive("%s/save/mirel_save%d.zx" % (folder, slot))
    print("compressed=%d" % compressed)
    print("entries=%s" % ",".join(entries))
    records = scramble(entries["save/R%d.grp" % slot], inverse=True)
    assert len(records) == ends[6] + 44, "record set size"
    assert records[0:2] == b"\0\0" and records[34:43] == b"dnulaverb" and records[51] == 0, "header"
    print("version=%s" % records[46:51].decode())
    words = struct.unpack_from("<30h", records)
    print("place=%d scene=%d world=%d,%d" % (words[1], words[10], words[2], words[3]))
    role1 = records[3932 + 322:3932 + 644]
    print("role1=%s" % role1[8:18].split(b"\0")[0].decode("big5").encode("gbk").hex())
    print("team=%s" % ",".join(str(v) for v in struct.unpack_from("<30h", records, ends[5]) if v >= 0))
    print("tail=%s" % ",".join(str(v) for v in struct.unpack_from("<11i", records, ends[6])))
    assert len(entries["save/D%d.grp" % slot]) == SCENE_EVENTS and len(entries["save/S%d.grp" % slot]) == SCENE_LAYERS
    story = Reader(entries["save/j%d.grp" % slot])
    (keys,) = story.take("<I")
    relations = {}
    for _ in range(keys):
        (role,) = story.take("<h")
        relations[role] = sorted(story.values())
    lists = [story.values(), story.values(), story.values("H"), story.values()]
    assert story.at == len(story.data), "story state size"
    print("relations=%s" % ";".join("%d:%s" % (k, ",".join(map(str, v))) for k, v in sorted(relations.items())))
    print("story=%s" % "|".join(",".join(map(str, sorted(v) if i < 2 else v)) for i, v in enumerate(lists)))
    profile = Reader(read_document(folder + "/save/profile"))
    both = [sorted(profile.values()), sorted(profile.values())]
    assert profile.at == len(profile.data), "profile size"
    print("profile=%s" % "|".join(",".join(map(str, v)) for v in both))
    cycle = Reader(read_document(folder + "/save/profile2"))
    texts = []
    for _ in range(3):
        (n,) = cycle.take("<I")
        texts.append(cycle.data[cycle.at:cycle.at + n].decode())
        cycle.at += n
    (unlocked,) = cycle.take("<i")
    (n,) = cycle.take("<I")
    companions = [cycle.values() for _ in range(n)]
    (n,) = cycle.take("<I")
    snapshots = []
    for _ in range(n):
        (m,) = cycle.take("<I")
        snapshots.append(m)
        cycle.at += 322 * m
    (n,) = cycle.take("<I")
    best = list(cycle.take("<%dI" % n))
    met = [sorted(cycle.values()) for _ in range(5)]
    assert cycle.at == len(cycle.data), "cycle profile size"
    print("cycle=%s|%d|%s|%s|%s|%s" % (",".join(texts), unlocked, ";".join(",".join(map(str, c)) for c in companions),
                                       ",".join(map(str, snapshots)), ",".join(map(str, best)),
                                       ";".join(",".join(map(str, m)) for m in met)))


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "write":
        write_slot(sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1")
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        check(sys.argv[2], int(sys.argv[3]))
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
