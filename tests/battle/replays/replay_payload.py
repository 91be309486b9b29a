#!/usr/bin/env python3
"""An independent reader and writer of the replay payload (the bytes inside
the compressed document), written from the layout alone.

  replay_payload.py copy IN OUT      reads IN whole and writes it again to OUT
  replay_payload.py summary IN       prints one line of what IN holds
  replay_payload.py write OUT        writes a payload of its own making

Exit 1 (with a message) when IN is not a whole payload.
"""
import struct
import sys

STATE_BYTES = 5196
LIST_TABLE_BYTES = 30602
ROLE_BYTES, ITEM_BYTES, ART_BYTES = 322, 190, 176
IMAGE_BYTES = 57


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("payload ends at %d, %d bytes wanted" % (self.at, n))
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))

    def count(self):
        (n,) = self.unpack("i")
        if n < 0:
            raise ValueError("negative count at %d" % (self.at - 4))
        return n

    def text(self):
        return self.take(self.count())


def read_snapshot(r):
    image = r.take(IMAGE_BYTES)
    buffs = [r.unpack("dd") for _ in range(r.count())]
    return {"image": image, "buffs": buffs}


def read_list(r):
    return [read_snapshot(r) for _ in range(r.count())]


def read_payload(data):
    r = Reader(data)
    p = {"magic": r.text(), "version": r.text(), "build": r.text(), "state": r.take(STATE_BYTES)}
    if p["magic"] != b"MIRELReplayFile":
        raise ValueError("magic %r" % p["magic"])
    for name, fmt in (("itemsObtained", "h"), ("team", "h"), ("roles", "h"), ("teams", "B"),
                      ("npc", "B"), ("x", "h"), ("y", "h")):
        p[name] = [r.unpack(fmt)[0] for _ in range(r.count())]
    p["records"] = [r.take(ROLE_BYTES) for _ in range(r.count())]
    p["tables"] = None
    if p["state"][0] != 0:
        t = {"lists": r.take(LIST_TABLE_BYTES)}
        t["items"] = [(r.unpack("h")[0], r.take(ITEM_BYTES)) for _ in range(r.count())]
        t["arts"] = [(r.unpack("h")[0], r.take(ART_BYTES)) for _ in range(r.count())]
        for name in ("texts1", "texts2"):
            t[name] = [(r.unpack("h")[0], r.text()) for _ in range(r.count())]
        for name in ("internal", "light", "state", "teamState"):
            t[name] = [r.unpack("dd") for _ in range(r.count())]
        t["stateSkills"] = [r.unpack("hhHiii") for _ in range(r.count())]
        p["tables"] = t
    actions = []
    for _ in range(r.count()):
        actor, rnd, again = r.unpack("hhB")
        attacks = [r.take(50) for _ in range(r.count())]
        base = read_list(r)
        lists = [read_list(r) for _ in range(r.count())]
        actions.append({"actor": actor, "round": rnd, "again": again, "attacks": attacks,
                        "base": base, "lists": lists})
    p["actions"] = actions
    if r.at != len(data):
        raise ValueError("%d bytes after the payload" % (len(data) - r.at))
    return p


def write_payload(p):
    out = bytearray()

    def count(n):
        out.extend(struct.pack("<i", n))

    def text(b):
        count(len(b))
        out.extend(b)

    def snapshots(lst):
        count(len(lst))
        for s in lst:
            out.extend(s["image"])
            count(len(s["buffs"]))
            for k, v in s["buffs"]:
                out.extend(struct.pack("<dd", k, v))

    text(p["magic"])
    text(p["version"])
    text(p["build"])
    out.extend(p["state"])
    for name, fmt in (("itemsObtained", "h"), ("team", "h"), ("roles", "h"), ("teams", "B"),
                      ("npc", "B"), ("x", "h"), ("y", "h")):
        count(len(p[name]))
        for v in p[name]:
            out.extend(struct.pack("<" + fmt, v))
    count(len(p["records"]))
    for rec in p["records"]:
        out.extend(rec)
    t = p["tables"]
    if p["state"][0] != 0:
        out.extend(t["lists"])
        for name in ("items", "arts"):
            count(len(t[name]))
            for number, rec in t[name]:
                out.extend(struct.pack("<h", number))
                out.extend(rec)
        for name in ("texts1", "texts2"):
            count(len(t[name]))
            for key, b in t[name]:
                out.extend(struct.pack("<h", key))
                text(b)
        for name in ("internal", "light", "state", "teamState"):
            count(len(t[name]))
            for k, v in t[name]:
                out.extend(struct.pack("<dd", k, v))
        count(len(t["stateSkills"]))
        for entry in t["stateSkills"]:
            out.extend(struct.pack("<hhHiii", *entry))
    count(len(p["actions"]))
    for a in p["actions"]:
        out.extend(struct.pack("<hhB", a["actor"], a["round"], a["again"]))
        count(len(a["attacks"]))
        for slot in a["attacks"]:
            out.extend(slot)
        snapshots(a["base"])
        count(len(a["lists"]))
        for lst in a["lists"]:
            snapshots(lst)
    return bytes(out)


def state_block(tables):
    s = bytearray(STATE_BYTES)
    s[0] = 1 if tables else 0
    struct.pack_into("<i", s, 4, 1700000000)        # recorded at
    s[8] = 2                                        # half-real-time
    struct.pack_into("<iiii", s, 12, 2, 3, 230, 30)  # playthrough, difficulty, caps
    struct.pack_into("<hh", s, 28, 1, 0)            # battle 1 on map 0
    s[32] = 1                                       # adjust NPC
    struct.pack_into("<iii", s, 36, 2, 7, 1)        # roles, rounds, won
    for slot in range(968):
        struct.pack_into("<hh", s, 48 + 4 * slot, 5 if slot == 0 else -1, 3 if slot == 0 else 0)
    struct.pack_into("<hhh", s, 3920, 11, 12, 13)
    for field in range(435):
        struct.pack_into("<h", s, 3926 + 2 * field, field % 50 - 1)
    return bytes(s)


def snapshot(index, hp, buffs=()):
    image = bytearray(IMAGE_BYTES)
    struct.pack_into("<hh", image, 0, index, hp)
    return {"image": bytes(image), "buffs": list(buffs)}


def command(actor, code, art, hits):
    slot = bytearray(50)
    struct.pack_into("<hhhhhhhhhh", slot, 0, actor, 1 - actor, code, art, -1, 9, 3, 4, 5, 6)
    slot[34] = hits
    return bytes(slot)


def own_payload():
    """Two roles, tables with something in each, a round marker and a turn."""
    role = lambda n: bytes((n + i) % 256 for i in range(ROLE_BYTES))
    tables = {
        "lists": bytes(i % 251 for i in range(LIST_TABLE_BYTES - 2)) + struct.pack("<h", 4),
        "items": [(5, bytes([1]) * ITEM_BYTES), (9, bytes([2]) * ITEM_BYTES)],
        "arts": [(12, bytes([3]) * ART_BYTES)],
        "texts1": [], "texts2": [],
        "internal": [(3.0, 1.0), (1.0, 7.0)], "light": [(4.0, 2.0)], "state": [], "teamState": [(8.5, -1.0)],
        "stateSkills": [(12, 12, 0, 100, 0, 5)],
    }
    actions = [
        {"actor": -1, "round": 1, "again": 0, "attacks": [], "base": [snapshot(0, -5), snapshot(-1, 0), snapshot(1, 2)],
         "lists": []},
        {"actor": 1, "round": 1, "again": 0, "attacks": [command(1, 1, 12, 2), command(1, 0, -1, 0)],
         "base": [], "lists": [[], [snapshot(0, -30, [(0.0, 3.0), (12.0, 2.0)])]]},
    ]
    return {"magic": b"MIRELReplayFile", "version": b"V3.30", "build": b"Build20121125",
            "state": state_block(True), "itemsObtained": [2, 5, 9], "team": [0], "roles": [0, 7],
            "teams": [0, 1], "npc": [0, 1], "x": [10, 20], "y": [11, 21], "records": [role(0), role(7)],
            "tables": tables, "actions": actions}


def summary(p):
    state = p["state"]
    mode, = struct.unpack_from("<B", state, 8)
    roles, rounds, result = struct.unpack_from("<iii", state, 36)
    attacks = sum(len(a["attacks"]) for a in p["actions"])
    snapshots = sum(len(a["base"]) + sum(len(l) for l in a["lists"]) for a in p["actions"])
    buffs = sum(len(s["buffs"]) for a in p["actions"] for l in [a["base"]] + a["lists"] for s in l)
    items = len(p["tables"]["items"]) if p["tables"] else -1
    return ("version %s mode %d roles %d rounds %d result %d participants %d actions %d commands %d "
            "snapshots %d buffs %d items %d" % (p["version"].decode("latin-1"), mode, roles, rounds, result,
                                                  len(p["roles"]), len(p["actions"]), attacks, snapshots,
                                                  buffs, items))


def main(argv):
    try:
        if argv[1] == "copy":
            data = open(argv[2], "rb").read()
            open(argv[3], "wb").write(write_payload(read_payload(data)))
        elif argv[1] == "summary":
            print(summary(read_payload(open(argv[2], "rb").read())))
        elif argv[1] == "write":
            open(argv[2], "wb").write(write_payload(own_payload()))
        else:
            raise ValueError("unknown command " + argv[1])
    except (ValueError, struct.error, IndexError) as e:
        print("replay_payload: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
