// The indirect texture unit over the decoded BP registers: the indirect stages' lookups (order and
// coordinate scales) and each TEV stage's indirect command (format, bias, matrix, wrap, add-previous, bump
// alpha), which turn a stage's regular coordinate and an indirect texel into the coordinate it samples
// at. Coordinates are in texels of the texture the stage samples (texel centres at halves), as the
// rasteriser scales them; offsets are integers until the matrix's power of two, so that they are exact.
#pragma once

#include "host/gx/gx_control.h"

#include <cstdint>

// Indirect stage `indStage` (0-3): the map and the coordinate its order (BP 0x27) names, and the scale of
// that coordinate (BP 0x25, 0x26): its texel coordinates in the map are the coordinate's times
// 2^−shift, shifts of 0 … 15.
struct GXHostIndirectLookup
{
    uint8_t map;
    uint8_t coord;
    float scaleS, scaleT;
};
GXHostIndirectLookup GXHostIndirectLookupOf(const GXHostState& state, int indStage);

// A TEV stage's indirect command (BP 0x10 + stage), taken once a draw.
struct GXHostIndirectStage
{
    bool active;      // it changes the coordinate or gives a bump alpha; else the coordinate passes as it is
    uint8_t indStage; // the indirect stage whose texel it reads (0-3)
    uint8_t format;   // offsets of 8, 5, 4 or 3 bits of each channel (0-3)
    uint8_t bias;     // bits 0-2 bias s, t, u: by −128 in the 8-bit format, by +1 in the others
    uint8_t alphaSel; // bump alpha from no offset (0), s, t or u (1-3)
    uint8_t matrix;   // 0 none; 1-3 static matrices 0-2; 5-7 dynamic s, 9-11 dynamic t (of matrices 0-2)
    uint8_t wrapS;    // the regular coordinate first: 0 as it is; 1-5 modulo 256, 128, 64, 32, 16 texels;
    uint8_t wrapT;    // 6 (and 7) zero
    bool utcLod;      // the level of detail from the regular coordinate, not from the one sampled at
    bool addPrev;     // the previous stage's coordinate added
    int32_t m[2][3];  // the static matrix: rows s and t over columns s, t, u; 10 fraction bits
    float scale;      // the matrix's power of two: 2^(exponent − 10) static, 2^(exponent − 8) dynamic
};
GXHostIndirectStage GXHostIndirectStageOf(const GXHostState& state, int stage);

// The offset the stage's matrix gives for regular coordinate (s, t) and its indirect texel (offsets s from
// alpha, t from blue, u from green, kept to the format's low bits and biased): a static matrix's rows over
// the offsets; a dynamic one's the regular coordinate times the s (or t) offset; each times the scale.
void GXHostIndirectMatrixOffset(const GXHostIndirectStage& stage, float s, float t, GXColor indirectTexel,
                                float* ds, float* dt);

// The coordinate stage samples at, `out`, from its regular coordinate (s, t), the texel its indirect stage
// read, and `prev`, the coordinate the stage before it gave (0, 0 before stage 0): the regular coordinate
// wrapped, plus the matrix's offset, plus `prev` with add-previous. Returns the bump alpha: the selected
// channel's bits above the offset's (its top five in the 8-bit and 3-bit formats, three in the 5-bit, four
// in the 4-bit), 0 without a selection. Every stage gives a coordinate, one without a texture too, for the
// stages after it.
uint8_t GXHostIndirectCoord(const GXHostIndirectStage& stage, float s, float t, GXColor indirectTexel,
                            const float prev[2], float out[2]);
