#!/usr/bin/env python3
"""Writes a message index of N records, alternately 2a and 2b, to a file."""
import sys


def main() -> None:
    path, count = sys.argv[1], int(sys.argv[2])
    board = bytes((i * 7) & 0xFF for i in range(108))
    tail = bytes(6)
    old = board + bytes([88, 1, 25, 14, 5, 0x5A]) + tail  # 2a: 01-25-88 14:05
    new = board + bytes([0x39, 0x10, 0xA0, 0x70, 0, 0]) + tail  # 2b: the same
    pair = old + new
    with open(path, "wb") as out:
        chunk = pair * 4096
        for _ in range(count // 8192):
            out.write(chunk)
        out.write(pair * ((count % 8192) // 2))
        if count % 2:
            out.write(old)


if __name__ == "__main__":
    main()
