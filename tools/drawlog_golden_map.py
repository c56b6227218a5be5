#!/usr/bin/env python3
"""Checks re-recorded draw-log goldens against their old form.

Each old line is turned into the line the queued-record reader prints for it, by the reader's known
changes: colours of pictures, quads, texts and glows as the record's bytes; a quad's four corners without
their texture coordinates (which must have been the whole image); angles in 0..360; a text's style from its
flags (3, 6 and 128 kept, any other 0); console-pool lines without ' at=N', with the rotation every text
record has, a plain console text reading 'text'; a typewriter string text without its glow; empty texts
without a cursor dropped; a null colour as opaque white and a null material as "$default". The mapped old file must equal the new one line for line; every line that does
not is printed with both forms.

    tools/drawlog_golden_map.py OLD NEW [OLD NEW ...]
    tools/drawlog_golden_map.py --git REV FILE...   (old forms from a git revision)
"""
import math
import re
import struct
import subprocess
import sys


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def byte(v):
    b = math.floor(f32(f32(f32(v) * 255.0) + 0.5))
    return max(0, min(255, int(b)))


COLOR = re.compile(r'(rgba|glow)\((-?[\d.]+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+)\)')


def bytes_of(m, scale=1.0):
    vals = [float(m.group(i)) for i in range(2, 6)]
    if scale != 1.0:
        vals = [vals[0] * scale, vals[1] * scale, vals[2] * scale, vals[3]]
    return '%s(%s)' % (m.group(1), ' '.join(str(byte(v)) for v in vals))


def colours(line, kind):
    # A null colour is stored as opaque white, a null material is drawn as the default one.
    line = line.replace('rgba(none)', 'rgba(255 255 255 255)').replace(' material=(none)', ' material=$default')

    def sub(m):
        if m.group(1) == 'glow':
            return bytes_of(m, 0.1)  # the writer stores a tenth of the glow's colour
        return bytes_of(m)
    return COLOR.sub(sub, line)


def angle(v):
    a = math.fmod(v, 360.0)
    if a < 0:
        a += 360.0
    return a


def num(v):
    return '%.6g' % v


def map_line(line):
    """The new form of an old line, or None when the record is no longer queued."""
    kind, _, rest = line.partition(' ')
    if kind == 'quad':
        head, _, tail = rest.partition(' rgba(')
        n = [float(x) for x in head.split()]
        if len(n) != 16:
            return line
        st = [(n[i * 4 + 2], n[i * 4 + 3]) for i in range(4)]
        if st != [(0, 0), (1, 0), (1, 1), (0, 1)]:
            return 'UNMAPPABLE quad texture corners ' + line
        xy = []
        for i in range(4):
            xy += [n[i * 4], n[i * 4 + 1]]
        return colours('quad ' + ' '.join(num(v) for v in xy) + ' rgba(' + tail, kind)
    if kind == 'picrotxy':
        head, _, tail = rest.partition(' rgba(')
        n = head.split()
        n[8] = num(angle(float(n[8])))
        return colours('picrotxy ' + ' '.join(n) + ' rgba(' + tail, kind)
    if kind in ('text', 'textcursor', 'textfx', 'context', 'contypewriter', 'consubtitle', 'conpulse'):
        m = re.match(r'(\S+) ("(?:[^"\\]|\\.)*")( at=\d+)? (font=\S+) (.*?) (rgba\(.*)$', line)
        if not m:
            return line
        kind, text, at, font, place, tail = m.groups()
        if text == '""' and kind != 'textcursor':
            return None
        nums = place.split()
        if kind.startswith('con'):
            nums.append('0')  # console text has no rotation of its own
            if kind == 'context':
                kind = 'text'
        else:
            nums[4] = num(angle(float(nums[4])))
        style = re.search(r' style=(-?\d+)', tail)
        if style and style.group(1) not in ('3', '6', '128'):
            tail = tail.replace(style.group(0), ' style=0', 1)
        if kind == 'textfx':
            tail = re.sub(r' glow\([^)]*\)', '', tail)
        return colours(' '.join([kind, text, font] + nums) + ' ' + tail, kind)
    return colours(line, kind)


def check(name, old, new):
    mapped = [m for m in (map_line(l) for l in old) if m is not None]
    bad = 0
    if len(mapped) != len(new):
        print('%s: %d mapped old lines, %d new lines' % (name, len(mapped), len(new)))
    for i, (a, b) in enumerate(zip(mapped, new)):
        if a != b:
            bad += 1
            print('%s:%d:\n  mapped %s\n  new    %s' % (name, i + 1, a, b))
    return bad + abs(len(mapped) - len(new))


def main(argv):
    total = 0
    if argv and argv[0] == '--git':
        rev = argv[1]
        for path in argv[2:]:
            old = subprocess.run(['git', 'show', '%s:%s' % (rev, path)], capture_output=True, text=True,
                                 check=True).stdout.splitlines()
            new = open(path).read().splitlines()
            total += check(path, old, new)
    else:
        for i in range(0, len(argv), 2):
            total += check(argv[i + 1], open(argv[i]).read().splitlines(), open(argv[i + 1]).read().splitlines())
    print('%d line(s) not explained' % total)
    return 1 if total else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
