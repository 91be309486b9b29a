#!/usr/bin/env python3
"""Independent check of the game's LZMA blocks (5 property bytes, then the raw
stream, no size field) with Python's own lzma module.

  lzma_check.py decode BLOCK SIZE EXPECTED   decodes BLOCK to SIZE bytes; exit 0 when equal to EXPECTED
  lzma_check.py encode INPUT BLOCK           writes INPUT as a block (level 3, 1 MiB dictionary)
"""
import lzma
import struct
import sys


def decode(block_path, size, expected_path):
    block = open(block_path, "rb").read()
    # The .lzma ("alone") form is the block with the 8-byte size spliced in
    # after the properties.
    alone = block[:5] + struct.pack("<Q", size) + block[5:]
    data = lzma.decompress(alone, format=lzma.FORMAT_ALONE)
    expected = open(expected_path, "rb").read()
    if data != expected:
        print("decoded %d bytes, differ from the expected %d bytes" % (len(data), len(expected)))
        return 1
    return 0


def encode(input_path, block_path):
    data = open(input_path, "rb").read()
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 3, "dict_size": 1 << 20, "lc": 3, "lp": 0, "pb": 2}]
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE, filters=filters)
    open(block_path, "wb").write(alone[:5] + alone[13:])
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "decode":
        sys.exit(decode(sys.argv[2], int(sys.argv[3]), sys.argv[4]))
    if len(sys.argv) == 4 and sys.argv[1] == "encode":
        sys.exit(encode(sys.argv[2], sys.argv[3]))
    print(__doc__)
    sys.exit(2)
