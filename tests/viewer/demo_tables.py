#!/usr/bin/env python3
"""Reads the demo game's sources (data/demo/tables/*.txt and lists.txt) on its
own and prints the tab captions that some data forms of the viewer must show
for the new game, and a few cells:

    demo_tables.py DEMO_SOURCES

Output: for each form a line "FORM name", then its captions, one per line, in
tab order; then lines "CELL form tab row-key column text" for single cells.
"""
import sys

root = sys.argv[1]


def table(name):
    """Records by number: dict of column -> text ("-" left out)."""
    records, header, count = {}, None, 0
    for line in open(f"{root}/tables/{name}.txt", encoding="utf-8"):
        line = line.split(";")[0].rstrip("\n")
        if not line.strip():
            continue
        if line.startswith("!"):
            count = int(line.split()[1])
            continue
        words = line.split()
        if header is None:
            header = words
            continue
        row = {k: v for k, v in zip(header, words) if v != "-"}
        records[int(row["编号"])] = row
    return records, count


def lists():
    sections, current = {}, None
    for line in open(f"{root}/lists.txt", encoding="utf-8"):
        line = line.split(";")[0].strip()
        if not line:
            continue
        if line.startswith("["):
            current = line.strip("[]")
            sections[current] = []
        else:
            sections[current].append(line.split())
    return sections


def num(record, column, default=0):
    return int(record.get(column, default)) if record else default


items, _ = table("items")
arts, art_count = table("arts")
roles, _ = table("roles")
sections = lists()


def art_kind(a):
    return num(arts.get(a), "技能类型")


def book_kind(item):
    a = num(item, "技能")
    return art_kind(a) if a > 0 and a < art_count else -1


def form(name, captions):
    print("FORM " + name)
    for caption in captions:
        print(caption)


books = [r for r in items.values() if num(r, "物品类型") == 2]
kinds = [book_kind(b) for b in books]
labels = [("全部武功秘籍", 9), ("拳掌", 1), ("剑术", 2), ("兵器", 3), ("指腿", 4), ("暗毒", 0), ("内功", 5),
          ("轻功", 6), ("其它", -1)]
form("TfrmMiJi", [f"{label}({sum(1 for k in kinds if f == 9 or k == f)})" for label, f in labels])

equipment = [r for r in items.values() if num(r, "物品类型") == 1]
slots = [num(r, "装备类型") for r in equipment]
suits = sections["list/suit.bin"]
form("TfrmZhuangBei", [f"全部神兵宝甲({len(slots)})", f"武器({slots.count(0)})", f"防具({slots.count(1)})",
                       f"骑宠({slots.count(2)})", f"套装({len(suits)})"])
form("TfrmAnQi", [f"伤人暗器({sum(1 for r in items.values() if num(r, '物品类型') == 4)})"])


def art_class(a):
    r = arts.get(a)
    if num(r, "引用事件") > 0:
        return -1
    if num(r, "伤害类型") not in (0, 1):
        return -2
    return num(r, "技能类型")


classes = [art_class(a) for a in range(1, art_count)]
labels = [("全部武功", 9), ("拳掌", 1), ("剑术", 2), ("兵器", 3), ("指腿", 4), ("暗毒", 0), ("内功", 5),
          ("轻功", 6), ("特技类", -1), ("回复类", -2)]
form("TfrmMagic", [f"{label}({sum(1 for c in classes if f == 9 or c == f)})" for label, f in labels])

weapons = [w for w in sections["list/match.bin"] if int(w[0]) > 0]
pairs = sections["list/Match2.bin"]
internal = sum(1 for p in pairs if int(p[0]) > 0 and art_kind(int(p[0])) == 5)
light = sum(1 for p in pairs if int(p[0]) > 0 and art_kind(int(p[0])) == 6)
form("TfrmMatch", [f"全部武功配合({len(weapons) + internal + light})", f"武器配合({len(weapons)})",
                   f"内功配合({internal})", f"轻功配合({light})"])

# Talents: the equipped internal and light arts, the talent, and the suit worn.
rows = 0
for number, role in roles.items():
    rows += sum(1 for column in ("装备内功", "装备轻功", "天赋") if num(role, column) > 0)
    worn = [num(role, c, -1) for c in ("武器", "防具", "坐骑")]
    for suit in suits:
        values = [int(v) for v in suit[:-1]] + [0] * 14
        if values[0:3] == worn:
            rows += sum(1 for f in (3, 4, 13) if values[f] > 0)
            break
print("CELLS")
print(f"TfrmTianFu rows {rows}")
# The steal target of the art of power 4000-5999 that some role learns first.
for number, role in sorted(roles.items()):
    first = int(role.get("所学技能", "0").split(",")[0])
    if 4000 <= num(arts.get(first), "威力") <= 5999:
        print(f"TfrmMagic steal {first} {role['名字']}")
