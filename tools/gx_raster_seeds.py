#!/usr/bin/env python3
"""Writes the seed inputs of the rasteriser's fuzz target (fuzz/gx_raster_draw.cpp) into its corpus folder:
small scenes in the target's record format, each reaching a part of the rasteriser that random records
rarely put together.

Usage: tools/gx_raster_seeds.py [corpus folder]   (default: fuzz/corpus/gx_raster_draw)
"""
import math
import os
import struct
import sys

# Record kinds, in the order of the target's RecordKind.
(REC_BP, REC_BP_ANY, REC_XF, REC_CP, REC_ARRAY, REC_TEXTURE, REC_TLUT, REC_LIGHT, REC_HOST, REC_DRAW,
 REC_DRAW_AGAIN, REC_DISPLAY_COPY, REC_TEXTURE_COPY, REC_LIST) = range(14)

# Primitive kinds by their place among the draw commands 0x80-0xB8.
QUADS, TRIANGLES, STRIP, FAN, LINES, LINE_STRIP, POINTS = 0, 2, 3, 4, 5, 6, 7
# Texture formats by their index in the target's table.
I4, I8, IA4, IA8, RGB565, RGB5A3, RGBA8, CMPR, C8, A8, C4, C14X2 = range(12)

CP_ADDRESSES = [0x30, 0x40, 0x50, 0x60, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x80, 0x81, 0x82,
                0x83, 0x84, 0x85, 0x86, 0x87, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA0, 0xA4,
                0xB0, 0xB4]

CLAMP_BIT = 1 << 19
TEXC, RASC, KONST, ZERO = 8, 10, 14, 15
A_TEXA, A_RASA, A_ZERO = 4, 5, 7


def color_env(a, b, c, d):
    return d | c << 4 | b << 8 | a << 12 | CLAMP_BIT


def alpha_env(a, b, c, d):
    return d << 4 | c << 7 | b << 10 | a << 13 | CLAMP_BIT


def f32(v):
    return struct.pack('>f', v)


def f32_bits(v):
    return struct.unpack('>I', f32(v))[0]


class Seed:
    def __init__(self, fmt, size, sampling, detail, memory=b''):
        self.out = bytearray([fmt, size, sampling, detail])
        self.out += struct.pack('>H', len(memory)) + memory

    def bp(self, addr, value):
        # Any address, so that the seed does not hang on the target's table of runs.
        self.out += bytes([REC_BP_ANY, addr]) + struct.pack('>I', (value & 0xFFFFFF) << 8)

    def cp(self, addr, value):
        self.out += bytes([REC_CP, CP_ADDRESSES.index(addr)]) + struct.pack('>I', value)

    def xf(self, addr, words):
        # Raw words; registers from 0x1000 carry bit 15.
        a = 0x8000 | (addr - 0x1000) if addr >= 0x1000 else addr
        for i in range(0, len(words), 16):
            chunk = words[i:i + 16]
            self.out += bytes([REC_XF]) + struct.pack('>HB', a + i, len(chunk) - 1)
            for w in chunk:
                self.out += struct.pack('>I', w)

    def array(self, index, offset, stride):
        self.out += bytes([REC_ARRAY, index]) + struct.pack('>HB', offset, stride)

    def texture(self, tex_map, fmt, size, sampling, detail, offset, tlut=0, min_lod=0, max_lod=0, bias=0):
        self.out += bytes([REC_TEXTURE, tex_map, fmt, size, sampling, detail]) + struct.pack('>H', offset)
        self.out += bytes([tlut, min_lod, max_lod, bias & 255])

    def light(self, index, color, a, k, pos, direction):
        self.out += bytes([REC_LIGHT, index]) + bytes(color)
        for v in list(a) + list(k) + list(pos) + list(direction):
            self.out += struct.pack('>e', v)

    def draw(self, prim, fmt, vertices, desc=0):
        self.out += bytes([REC_DRAW, prim | fmt << 3 | desc << 6, len(vertices)])
        for v in vertices:
            self.out += v

    def display_copy(self, clear=True):
        self.out += bytes([REC_DISPLAY_COPY, 1 if clear else 0, 0, 0, 0, 0])

    def texture_copy(self, fmt, left, top, w, h, offset, stride, clear=False):
        # The rectangle in steps of four pixels.
        self.out += bytes([REC_TEXTURE_COPY, fmt | (0x40 if clear else 0), left // 4, top // 4, w // 4 - 1,
                           h // 4 - 1]) + struct.pack('>HB', offset, stride)

    def list_call(self, offset, size):
        self.out += bytes([REC_LIST]) + struct.pack('>HH', offset, size)


def compact(x, y, z, n=(0, 0, 64), c=(255, 255, 255, 255), s=0.0, t=0.0):
    """A vertex of format 0: position in quarters, normal in 64ths, RGBA8, coordinate in 32nds."""
    return struct.pack('>bbbbbbBBBBbb', int(x * 4), int(y * 4), int(z * 4), *n, *c, int(s * 32), int(t * 32))


def floats(x, y, z, n=(0.0, 0.0, 1.0), c=(255, 255, 255, 255), s=0.0, t=0.0):
    """A vertex of format 1: floats but for the RGBA8 colour."""
    return f32(x) + f32(y) + f32(z) + b''.join(f32(v) for v in n) + bytes(c) + f32(s) + f32(t)


def checker_i8(w, h, cell=4):
    """An I8 image in its 8 × 4 tiles."""
    out = bytearray()
    for ty in range(0, h, 4):
        for tx in range(0, w, 8):
            for y in range(ty, ty + 4):
                for x in range(tx, tx + 8):
                    out.append(230 if ((x // cell) + (y // cell)) % 2 else 40)
    return bytes(out)


def rgb565_tiles(w, h, texel):
    out = bytearray()
    for ty in range(0, h, 4):
        for tx in range(0, w, 4):
            for y in range(ty, ty + 4):
                for x in range(tx, tx + 4):
                    out += struct.pack('>H', texel(x, y))
    return bytes(out)


def identity_matrix_3():
    """Position matrix 3, the identity, for scenes given in eye space."""
    return 3 | 60 << 6 | 60 << 12 | 60 << 18 | 60 << 24


SAMPLE_REPEAT = 1 | 1 << 2
BILINEAR = 1


def near_plane_triangle():
    # A textured floor triangle from 3 in front of the eye to 3 behind it, through the near plane.
    s = Seed(I8, 4 | 4 << 4, SAMPLE_REPEAT, BILINEAR, checker_i8(16, 16))
    s.cp(0x30, identity_matrix_3())
    s.draw(TRIANGLES, 1, [floats(-2, -0.5, -3, (0, 1, 0), (255, 80, 80, 255), 0, 0),
                          floats(2, -0.5, -3, (0, 1, 0), (80, 255, 80, 255), 4, 0),
                          floats(0, -0.5, 3, (0, 1, 0), (80, 80, 255, 255), 2, 6)])
    s.display_copy()
    return s


def lit_quad():
    # A quad facing the eye lit by two lights, one spot and distance attenuated, over an RGB565 gradient.
    image = rgb565_tiles(8, 8, lambda x, y: (x * 4) << 11 | (y * 8) << 5 | 16)
    s = Seed(RGB565, 3 | 3 << 4, SAMPLE_REPEAT | 1 << 4, BILINEAR, image)
    s.light(0, (255, 200, 120, 255), (1, 0, 0), (1, 0, 0), (-10, 8, -16), (0, 0, -1))
    s.light(1, (120, 160, 255, 255), (-2, 3, 0), (1, 0.02, 0), (10, -6, -20), (-0.5, 0.3, -0.8))
    # Colour 0 lit by lights 0 and 1 with spot attenuation; alpha lit by light 0 without.
    s.xf(0x100E, [1 | 1 << 1 | 3 << 2 | 2 << 7 | 1 << 9 | 1 << 10])
    s.xf(0x1010, [1 | 1 << 1 | 1 << 2 | 1 << 7])
    quad = [compact(-12, -10, 0, (-20, -20, 56), (255, 255, 255, 255), 0, 0),
            compact(12, -10, 0, (20, -20, 56), (255, 255, 255, 255), 1, 0),
            compact(12, 10, 0, (20, 20, 56), (255, 255, 255, 255), 1, 1),
            compact(-12, 10, 0, (-20, 20, 56), (255, 255, 255, 255), 0, 1)]
    s.draw(QUADS, 0, quad)
    s.display_copy()
    return s


def lines_and_points():
    # Lines and points of several widths, with the coordinate offsets on coordinate 0.
    s = Seed(I4, 3 | 3 << 4, SAMPLE_REPEAT, 0, bytes(range(0, 256, 8)))
    s.bp(0x22, 30 | 48 << 8 | 3 << 16 | 4 << 19)
    s.bp(0x30, 7 | 1 << 18 | 1 << 19)
    s.xf(0x100E, [1])  # unlit
    s.draw(LINES, 0, [compact(-20, -10, 4, c=(255, 0, 0, 255)), compact(20, 12, -4, c=(0, 255, 0, 255), s=1),
                      compact(-20, 14, 0, c=(255, 255, 0, 255)),
                      compact(-18, -14, 8, c=(0, 0, 255, 255), t=1)])
    s.draw(LINE_STRIP, 0, [compact(-8, -20, 0), compact(0, 20, 10, s=1), compact(8, -20, -10, t=1),
                           compact(16, 20, 0, s=1, t=1)])
    s.bp(0x22, 6 | 200 << 8 | 5 << 19)
    s.draw(POINTS, 0, [compact(x, y, z, c=(40 * i % 256, 255, 128, 255), s=0.5)
                       for i, (x, y, z) in enumerate([(-24, 0, 0), (-12, 4, 8), (0, -4, 16), (12, 8, -8),
                                                      (24, -8, 24)])])
    s.display_copy()
    return s


def fog_ramp():
    # A grey floor receding under exponential fog from distance 3 to 40, the range adjustment on.
    s = Seed(I8, 4 | 4 << 4, SAMPLE_REPEAT, BILINEAR, checker_i8(16, 16))
    s.cp(0x30, identity_matrix_3())
    near, far, start, end = 1.0, 100.0, 3.0, 40.0
    a = far * near / ((far - near) * (end - start))
    b = far / (far - near)
    e = 1
    while b > 1.0:
        b *= 0.5
        e += 1
    while 0.0 < b < 0.5:
        b *= 2.0
        e -= 1
    a = math.ldexp(a, -e)
    s.bp(0xEE, f32_bits(a) >> 12)
    s.bp(0xEF, int(8388638.0 * b))
    s.bp(0xF0, e)
    s.bp(0xF1, f32_bits(start / (end - start)) >> 12 | 4 << 21)
    s.bp(0xF2, 0xC0D0E0)
    s.bp(0xE8, 1 << 10 | (320 + 342))
    for k in range(5):
        s.bp(0xE9 + k, (256 + 8 * 2 * k) | (256 + 8 * (2 * k + 1)) << 12)
    grey = (150, 150, 150, 255)
    s.draw(QUADS, 1, [floats(-30, -1, -1.5, (0, 1, 0), grey, 0, 0),
                      floats(30, -1, -1.5, (0, 1, 0), grey, 16, 0),
                      floats(30, -1, -90, (0, 1, 0), grey, 16, 40),
                      floats(-30, -1, -90, (0, 1, 0), grey, 0, 40)])
    s.display_copy()
    return s


def copy_to_texture():
    # A coloured quad copied as RGB565 into the memory block's second half, which map 1 then shows on a
    # second quad, its stage reading map 1.
    memory = bytes(512) + bytes(2048)
    s = Seed(I8, 3 | 3 << 4, 0, 0, memory)
    s.xf(0x100E, [1])
    s.bp(0x28, 0 | 0 << 3 | 0 << 6)  # the first quad untextured
    s.bp(0xC0, color_env(ZERO, ZERO, ZERO, RASC))
    s.bp(0xC1, alpha_env(A_ZERO, A_ZERO, A_ZERO, A_RASA))
    s.draw(QUADS, 0, [compact(-30, 30, 20, c=(250, 60, 20, 255)), compact(30, 30, 20, c=(20, 250, 60, 255)),
                      compact(30, -30, 20, c=(60, 20, 250, 255)),
                      compact(-30, -30, 20, c=(250, 250, 250, 255))])
    s.texture_copy(4, 288, 208, 32, 32, 512, 8)  # RGB565: 8 tiles of 4 × 4 a row of 32 texels
    s.texture(1, RGB565, 5 | 5 << 4, 0, BILINEAR, 512)
    s.bp(0x28, 1 | 0 << 3 | 1 << 6)
    s.bp(0xC0, color_env(ZERO, ZERO, ZERO, TEXC))
    s.bp(0xC1, alpha_env(A_ZERO, A_ZERO, A_ZERO, A_TEXA))
    s.bp(0x30, 31)
    s.bp(0x31, 31)
    s.bp(0x40, 0)  # over the first quad, which is nearer
    s.draw(QUADS, 0, [compact(-28, 8, -4, s=0, t=0), compact(-4, 8, -4, s=1, t=0),
                      compact(-4, -16, -4, s=1, t=1), compact(-28, -16, -4, s=0, t=1)])
    s.display_copy()
    return s


def indirect_draw():
    # Map 0 (RGB565 noise) offsets the lookup of map 1 (an I8 checker) through static matrix 0, with the
    # bump alpha on, as two stages: the offset texture's stage and the regular one.
    noise = rgb565_tiles(8, 8, lambda x, y: ((x * 37 + y * 91) * 2654435761 >> 8) & 0xFFFF)
    checker = checker_i8(16, 16, 2)
    s = Seed(RGB565, 3 | 3 << 4, SAMPLE_REPEAT, BILINEAR, noise + checker)
    s.xf(0x100E, [1])
    s.texture(1, I8, 4 | 4 << 4, SAMPLE_REPEAT, BILINEAR, len(noise))
    # One coordinate, one channel, one stage, one indirect stage.
    s.bp(0x00, 1 | 1 << 4 | 0 << 10 | 1 << 16)
    s.bp(0x27, 0 | 0 << 3)  # indirect stage 0: map 0 at coordinate 0
    s.bp(0x25, 1 | 1 << 4)  # at half its scale
    # Matrix 0: s from alpha and blue, t from green, exponent 17 (a scale of one).
    s.bp(0x06, (0x200 & 0x7FF) | (0 & 0x7FF) << 11 | (17 & 3) << 22)
    s.bp(0x07, (0x100 & 0x7FF) | (0x080 & 0x7FF) << 11 | (17 >> 2 & 3) << 22)
    s.bp(0x08, (0 & 0x7FF) | (0x200 & 0x7FF) << 11 | (17 >> 4 & 3) << 22)
    # Stage 0's command: indirect stage 0, 8-bit offsets biased in s and t, bump alpha from s, matrix 0.
    s.bp(0x10, 0 | 0 << 2 | 3 << 4 | 1 << 7 | 1 << 9)
    s.bp(0x28, 1 | 0 << 3 | 1 << 6 | 5 << 7)  # map 1, the bump alpha as the rasterised colour
    s.bp(0xC0, color_env(ZERO, TEXC, RASC, ZERO))
    s.bp(0xC1, alpha_env(A_ZERO, A_ZERO, A_ZERO, A_TEXA))
    s.bp(0x30, 15)
    s.bp(0x31, 15)
    s.draw(QUADS, 0, [compact(-20, 16, 0, s=0, t=0), compact(20, 16, 0, s=2, t=0),
                      compact(20, -16, 0, s=2, t=2), compact(-20, -16, 0, s=0, t=2)])
    s.display_copy()
    return s


def indexed_list():
    # A fan through 8-bit indices into arrays in the memory block, then the same draw from a display list
    # there, blended by its alpha over a depth-tested strip, with a logic operation last.
    corners = (0, 0, 0, 20, 0, -4, 14, 14, 4, 0, 20, 8, -14, 14, 4, -20, 0, 0, -14, -14, -4, 0, -20, 0)
    positions = struct.pack('>24b', *[int(v * 4) for v in corners])
    normals = bytes([0, 0, 64] * 8)
    colors = bytes([255, 120, 40, 160, 40, 255, 120, 200, 120, 40, 255, 255, 255, 255, 40, 128] * 2)
    coords = bytes([0, 0, 32, 0, 32, 32, 0, 32] * 2)
    fan = bytes([0x80 | FAN << 3, 0, 9]) + b''.join(bytes([i % 8 + 0, i % 8, i % 8, i % 8])
                                                    for i in [0, 1, 2, 3, 4, 5, 6, 7, 1])
    memory = positions + normals + colors + coords + fan
    s = Seed(IA8, 2 | 2 << 4, SAMPLE_REPEAT, BILINEAR, memory)
    base_n, base_c, base_t = len(positions), len(positions) + 24, len(positions) + 56
    base_l = len(memory) - len(fan)
    s.array(0, 0, 3)
    s.array(1, base_n, 3)
    s.array(2, base_c, 4)
    s.array(4, base_t, 2)
    s.draw(STRIP, 0, [compact(-30, -30, -10, c=(200, 200, 200, 255)), compact(-30, 30, -10),
                      compact(30, -30, 10, c=(60, 60, 60, 255)), compact(30, 30, 10)])
    s.bp(0x41, 1 | 1 << 3 | 1 << 4 | 4 << 8 | 5 << 5)  # blend by the source's alpha
    s.draw(FAN, 0, [bytes([i, i, i, i]) for i in [0, 1, 2, 3, 4, 5, 6, 7, 1]], desc=2)
    s.bp(0x41, 1 << 1 | 1 << 3 | 6 << 12)  # xor
    s.cp(0x30, 0 | 60 << 6)
    s.list_call(base_l, len(fan))
    s.display_copy()
    return s


def ortho(s):
    """Pixels as the 2-D path places them (y down) at depth 0.5, through position matrix 3 (the identity)."""
    s.cp(0x30, identity_matrix_3())
    s.xf(0x1020, [f32_bits(2 / 640), f32_bits(-1), f32_bits(-2 / 480), f32_bits(1), 0, f32_bits(-0.5), 1])


def rect(x0, y0, x1, y1, c, z=0.0):
    return [floats(x0, y0, z, c=c, s=0, t=0), floats(x1, y0, z, c=c, s=1, t=0),
            floats(x1, y1, z, c=c, s=1, t=1), floats(x0, y1, z, c=c, s=0, t=1)]


def frame_modes():
    # Orthographic rectangles through the frame's modes: flat and textured 2-D draws, each blend kind and
    # logic operation, the constant alpha, destination alpha, the alpha compare, and depth tests into the
    # 16-bit depth formats.
    image = bytes((x * 16 + y * 4) & 255 for y in range(8) for x in range(8)) * 2
    s = Seed(IA4, 3 | 3 << 4, 0, 0, image)
    ortho(s)
    s.xf(0x100E, [1])
    s.bp(0x40, 0)
    s.bp(0x28, 0 | 0 << 3 | 0 << 6)  # untextured: flat rectangles
    s.bp(0xC0, color_env(ZERO, ZERO, ZERO, RASC))
    s.bp(0xC1, alpha_env(A_ZERO, A_ZERO, A_ZERO, A_RASA))
    s.bp(0x43, 1)  # RGBA6: the frame keeps alpha
    blends = [1 << 3 | 1 << 4,                                  # replace
              1 | 1 << 3 | 1 << 4 | 4 << 8 | 5 << 5,            # source alpha
              1 | 1 << 3 | 1 << 4 | 2 << 8 | 6 << 5,            # destination colour, destination alpha
              1 | 1 << 11 | 1 << 3 | 1 << 4,                    # subtract
              1 << 1 | 1 << 3 | 1 << 4 | 9 << 12,               # equivalence
              1 << 3]                                            # colour only
    for i, blend in enumerate(blends):
        s.bp(0x41, blend)
        s.bp(0x42, (1 << 8 | 96) if i == 2 else 0)
        s.draw(QUADS, 1, rect(20 + 100 * i, 20, 100 + 100 * i, 100, (200, 40 * i, 120, 64 + 30 * i)))
    s.bp(0x41, 1 << 3 | 1 << 4)
    s.bp(0x28, 0 | 0 << 3 | 1 << 6)  # textured, still flat colour: the 2-D path's textured rectangles
    s.bp(0xC0, color_env(ZERO, TEXC, RASC, ZERO))
    s.bp(0xC1, alpha_env(A_ZERO, A_TEXA, A_RASA, A_ZERO))
    s.bp(0xF3, 60 | 200 << 8 | 4 << 16 | 1 << 19 | 0 << 22)  # alpha above 60 and below 200
    s.draw(QUADS, 1, rect(20, 120, 180, 200, (255, 255, 255, 255)))
    s.bp(0xF3, 7 << 16 | 7 << 19)
    for fmt in range(4):
        s.bp(0x43, 2 | fmt << 3 | (fmt & 1) << 6)  # RGB565, 16-bit depth formats, depth before texturing
        s.bp(0x40, 1 | 3 << 1 | 1 << 4)
        s.draw(QUADS, 1, rect(200 + 100 * fmt, 120, 280 + 100 * fmt, 200, (255, 255, 255, 255), -0.25))
        s.draw(QUADS, 1, rect(230 + 100 * fmt, 150, 300 + 100 * fmt, 230, (90, 90, 255, 255), 0.4))
    s.display_copy()
    return s


def mip_projective():
    # A mip-mapped RGBA8 floor in perspective, blended between levels, then a projector: coordinate 0
    # generated from the position through texture matrix 30, a 3 × 4 one, so that each pixel divides by q.
    levels = []
    for size, c in [(16, (250, 30, 30)), (8, (30, 250, 30)), (4, (30, 30, 250)), (2, (250, 250, 30)),
                    (1, (250, 30, 250))]:
        tiles = bytearray()
        for ty in range(0, max(size, 4), 4):
            for tx in range(0, max(size, 4), 4):
                ar, gb = bytearray(), bytearray()
                for y in range(ty, ty + 4):
                    for x in range(tx, tx + 4):
                        k = 40 if (x + y) % 2 else 0
                        ar += bytes([255, max(c[0] - k, 0)])
                        gb += bytes([max(c[1] - k, 0), max(c[2] - k, 0)])
                tiles += ar + gb
        levels.append(bytes(tiles))
    image = b''.join(levels)
    # Mip maps with the linear blend between levels (minification filter 5), bilinear, edge level of
    # detail, maximum level of detail 4.
    s = Seed(RGBA8, 4 | 4 << 4, SAMPLE_REPEAT | 1 << 4 | 5 << 5, BILINEAR | 1 << 3 | 4 << 5, image)
    s.cp(0x30, identity_matrix_3())
    s.xf(0x100E, [1])
    s.draw(QUADS, 1, [floats(-4, -1, -1.2, c=(255, 255, 255, 255), s=0, t=0),
                      floats(4, -1, -1.2, c=(255, 255, 255, 255), s=8, t=0),
                      floats(4, -1, -60, c=(255, 255, 255, 255), s=8, t=60),
                      floats(-4, -1, -60, c=(255, 255, 255, 255), s=0, t=60)])
    # Texture matrix 30 (words 120-131): s = x + z/2, t = y, q = -z / 4.
    s.xf(120, [f32_bits(v) for v in (1, 0, 0.5, 0, 0, 1, 0, 0, 0, 0, -0.25, 0)])
    s.cp(0x30, 3 | 30 << 6)
    s.xf(0x1040, [1 << 1 | 1 << 2 | 0 << 7])  # a 3 × 4 matrix of (x, y, z, 1) from the position
    s.draw(TRIANGLES, 1, [floats(-3, 2, -4, c=(255, 200, 200, 255)), floats(3, 2, -8, c=(200, 255, 200, 255)),
                          floats(0, -2, -5, c=(200, 200, 255, 255))])
    s.display_copy()
    return s


def tev_stages():
    # Four stages over two maps, two coordinates and two colour channels: konst colours and selections, a
    # swap table, the colour registers, bias, scale, subtraction and a comparison.
    image = checker_i8(8, 8, 2)
    noise = rgb565_tiles(4, 4, lambda x, y: (x * 0x0841 * 5 + y * 0x1000) & 0xFFFF)
    s = Seed(I8, 3 | 3 << 4, SAMPLE_REPEAT, BILINEAR, image + noise)
    s.texture(1, RGB565, 2 | 2 << 4, SAMPLE_REPEAT, 0, len(image))
    s.xf(0x1009, [2])
    s.xf(0x100F, [1])  # channel 1's colour from the vertex, unlit
    s.xf(0x1011, [1])
    s.xf(0x103F, [2])
    s.xf(0x1041, [5 << 7 | 1 << 2 | 1 << 1])  # coordinate 1 from the vertex's again, through a 3 × 4
    s.bp(0x00, 2 | 2 << 4 | 3 << 10)  # two coordinates, two channels, four stages
    s.bp(0x31, 7)
    s.bp(0x32, 3)
    s.bp(0x33, 3)
    s.bp(0x28, (0 | 0 << 3 | 1 << 6 | 0 << 7) | (1 | 1 << 3 | 1 << 6 | 1 << 7) << 12)
    s.bp(0x29, (0 | 1 << 3 | 1 << 6 | 0 << 7) | (7 | 0 << 3 | 0 << 6 | 7 << 7) << 12)
    s.bp(0xE0, 1 << 23 | 200 | 255 << 12)   # konst 0: red, alpha
    s.bp(0xE1, 1 << 23 | 40 | 90 << 12)     # blue, green
    s.bp(0xE2, 60 | 0x7F0 << 12)            # colour register 0: red, alpha (signed)
    s.bp(0xE3, 0x700 | 30 << 12)            # blue, green
    s.bp(0xF6, 0 | 1 << 2 | 12 << 4 | 16 << 9 | (3 << 4 | 28 << 9) << 10)
    s.bp(0xF7, 2 | 3 << 2 | 14 << 4 | 6 << 9)
    s.bp(0xF8, 1 | 0 << 2)  # swap table 1: green, red
    s.bp(0xF9, 3 | 2 << 2)
    s.bp(0xC0, color_env(ZERO, TEXC, RASC, ZERO) | 1 << 22)
    s.bp(0xC1, alpha_env(A_ZERO, A_TEXA, A_RASA, A_ZERO))
    s.bp(0xC2, color_env(KONST, TEXC, 2, 0) | 1 << 16 | 1 << 20)
    s.bp(0xC3, alpha_env(6, A_TEXA, 1, 0) | 1 << 2 | 1 << 18)
    s.bp(0xC4, 2 | ZERO << 4 | 10 << 8 | 0 << 12 | 3 << 16 | 1 << 18 | 3 << 20)  # comparison of channels
    s.bp(0xC5, alpha_env(A_RASA, A_ZERO, 1, A_TEXA) | 3 << 16 | 3 << 20)
    s.bp(0xC6, color_env(0, TEXC, 13, 2) | 1 << 20)  # previous and texel halved, plus register 1, twice
    s.bp(0xC7, alpha_env(0, 6, 1, 2) | 3 << 20)
    s.draw(STRIP, 0, [compact(-10, -10, 0, c=(255, 0, 0, 255), s=0, t=0),
                      compact(-10, 10, 0, c=(0, 255, 0, 128), s=0, t=1),
                      compact(10, -10, 0, c=(0, 0, 255, 64), s=1, t=0),
                      compact(10, 10, 0, c=(255, 255, 255, 255), s=1, t=1)])
    s.display_copy()
    return s


SEEDS = {
    'near_plane_triangle': near_plane_triangle,
    'lit_quad': lit_quad,
    'lines_and_points': lines_and_points,
    'fog_ramp': fog_ramp,
    'copy_to_texture': copy_to_texture,
    'indirect_draw': indirect_draw,
    'indexed_list': indexed_list,
    'frame_modes': frame_modes,
    'mip_projective': mip_projective,
    'tev_stages': tev_stages,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'fuzz',
                                                                 'corpus', 'gx_raster_draw')
    os.makedirs(folder, exist_ok=True)
    for name, make in SEEDS.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(make().out)


if __name__ == '__main__':
    main()
