#!/usr/bin/env python3
"""Writes a training plan of the simulator to standard output from its layout
alone: write_sim_plan.py ROLE LEVEL WASH_ART WASH_EXP.

  0   20   b"BrevalundKOVSIM" and five NULs
  20  20   the writer's version, NUL-padded
  40  4    int32 role number
  44  322  the role record (161 int16; field 15 the level)
  366 60   30 int16 wash-list arts
  426 60   30 int16 wash-list experiences
  486 16   8 int16 allocations (the last one 3 here)
  502 2    spare
"""
import struct
import sys

role, level, wash_art, wash_exp = (int(a) for a in sys.argv[1:5])
record = [0] * 161
record[15] = level
plan = b"BrevalundKOVSIM".ljust(20, b"\0") + b"py".ljust(20, b"\0")
plan += struct.pack("<i", role) + struct.pack("<161h", *record)
plan += struct.pack("<30h", wash_art, *([0] * 29)) + struct.pack("<30h", wash_exp, *([0] * 29))
plan += struct.pack("<8h", 0, 0, 0, 0, 0, 0, 0, 3) + b"\0\0"
assert len(plan) == 504
sys.stdout.buffer.write(plan)
