// The matrix library: 3 × 4 matrices for column vectors (the fourth column is the translation, the missing
// fourth row is 0, 0, 0, 1) and the 4 × 4 projection, in plain single-precision arithmetic, so that every
// x86-64 gives the same bits.
#pragma once

typedef float Mtx[3][4];
typedef float Mtx44[4][4];

struct Vec
{
    float x, y, z;
};

// An orthographic projection of the box left-right, top-bottom, near-far (distances along −z): left and
// right to x −1 and 1, top and bottom to y 1 and −1, z −near and −far to −1 and 0, as the pipe's
// orthographic projection takes it.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);
void PSMTXIdentity(Mtx m);
// A translation by (x, y, z).
void PSMTXTrans(Mtx m, float x, float y, float z);
// ab = a × b (b applied first); ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// dst = m × src with src a point (its w 1); dst may be src.
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);
