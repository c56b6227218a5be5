#!/usr/bin/env python3
"""Writes the effects' random table into src/effects/fx_random.cpp, between its begin and end lines.

The table is data that saved games and sight-blocking smoke depend on: it was generated once and must never
change. Its first five entries are given; the rest come from SplitMix64 with a fixed seed, each draw taken
as a 53-bit fraction and rounded to the nearest single float (a draw that rounds to 1 is drawn again), so
every entry keeps a full random mantissa and the low 16 bits of its bit pattern are evenly spread too.

    tools/fx_random_table.py            rewrite the table in place
    tools/fx_random_table.py --check    exit 1 when the committed table differs from what this writes
"""
import os
import struct
import sys

COUNT = 507
FIRST = ['0.430051', '0.585866', '0.140157', '0.363889', '0.877671']
SEED = 0x46585F52414E44  # fixed for ever
MASK64 = (1 << 64) - 1
BEGIN = '    // ---- table begins (written by tools/fx_random_table.py) ----'
END = '    // ---- table ends ----'
PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'effects', 'fx_random.cpp')


def splitmix64(state):
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK64
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        yield z ^ (z >> 31)


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def entries():
    values = [f32(float(v)) for v in FIRST]
    draws = splitmix64(SEED)
    while len(values) < COUNT:
        v = f32((next(draws) >> 11) * 2.0 ** -53)
        if v < 1.0:
            values.append(v)
    return values


def literal(v):
    # The shortest decimal that reads back as the same float.
    text = next(t for t in ('%.*g' % (n, v) for n in range(6, 10)) if f32(float(t)) == v)
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text + 'f'


def table_lines():
    values = entries()
    lines = [BEGIN]
    for i in range(0, COUNT, 6):
        lines.append('    ' + ', '.join(literal(v) for v in values[i:i + 6]) + ',')
    lines.append(END)
    return lines


def main():
    with open(PATH) as f:
        old = f.read().split('\n')
    begin, end = old.index(BEGIN), old.index(END)
    new = old[:begin] + table_lines() + old[end + 1:]
    if '--check' in sys.argv[1:]:
        if new != old:
            print('fx_random.cpp: the random table differs from what tools/fx_random_table.py writes')
            return 1
        return 0
    with open(PATH, 'w') as f:
        f.write('\n'.join(new))
    return 0


if __name__ == '__main__':
    sys.exit(main())
