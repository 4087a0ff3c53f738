#!/usr/bin/env python3
"""Writes a message index of N records to a file: every byte random, except
that of each pair of records one, chosen at random, is in the 2a layout (its
mark nonzero) and the other in the 2b layout (its mark zero). Half the records
are thus 2a, spread over every batch. The same N gives the same bytes."""
import random
import sys

RECORD = 120
MARK = 112  # bytes 112 and 113: nonzero in the 2a layout, zero in the 2b


def main() -> None:
    path, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(2024)
    pairs_per_chunk = 4096
    with open(path, "wb") as out:
        left = count
        while left > 0:
            n = min(left, 2 * pairs_per_chunk)
            chunk = bytearray(rng.randbytes(n * RECORD))
            for r in range(0, n, 2):
                first_old = rng.getrandbits(1) == 1
                for k, old in ((r, first_old), (r + 1, not first_old)):
                    if k >= n:
                        break
                    at = k * RECORD + MARK
                    if old:
                        chunk[at + 1] |= 1  # 2a: the mark is never zero
                    else:
                        chunk[at] = chunk[at + 1] = 0
            out.write(chunk)
            left -= n


if __name__ == "__main__":
    main()
