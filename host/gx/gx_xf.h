// The transform unit's work on a vertex past its position: the two colour channels (lit or not) and the
// texture coordinates its generations give, from the transform registers, the matrix memory and the
// lights. The rasteriser takes a draw's set-up once and then asks for each vertex; what it does with the
// position (projection, clipping, viewport) is its own.
//
// The registers as our library writes them (host/gx, src/vrx):
// - 0x1009 the number of colour channels; 0x100A-B ambient and 0x100C-D material colour of channels 0 and
//   1 (red in the top byte, alpha in the low one).
// - 0x100E-F colour control and 0x1010-11 alpha control of channels 0 and 1: bit 0 material from the
//   vertex, 1 lighting on, 2-5 lights 0-3, 6 ambient from the vertex, 7-8 diffuse function (0 none,
//   1 signed, 2 clamped), 9 attenuation on, 10 its kind (1 spot and distance, 0 specular), 11-14 lights
//   4-7.
// - 0x103F the number of generations; 0x1040-47 generation n: bit 1 a 3×4 (projective) matrix, else 2×4;
//   bit 2 three inputs (a, b, c, 1), else (a, b, 1, 1); 4-6 kind (0 a matrix's, 1 emboss, 2 and 3 from
//   the red and green of colour channel 0 or 1); 7-11 source row (0 position, 1 normal, 2 colours,
//   3 binormal, 4 tangent, 5-12 vertex coordinates 0-7); 12-14 an emboss's source generation; 15-17 its
//   light.
// - 0x1012 bit 0 turns the post-transform on; 0x1050-57 generation n's post-transform: bits 0-5 its
//   matrix (rows from 0x500), bit 8 the coordinate normalised before it. Our library writes 61 (the
//   identity) and never turns it on.
// - The matrix indices of each vertex (GXHostVertex: posMtx, texMtx) in rows of four words: position and
//   texture matrices from word 0, the normal matrix of position matrix p three words a row from 0x400
//   (p's low five bits, as the console indexes them), post-transform matrices from 0x500. Texture matrix
//   60 and post-transform matrix 61 read as the identity whatever the memory holds: the console library's
//   start-up loads the identity there, and ours loads nothing.
// - Lights as GXLoadLightObjImm sends them (GXHostState::lights): colour, angle coefficients a, distance
//   coefficients k, position and direction, all in view space.
//
// Lighting, per channel part (colour or alpha), as the console does it: unlit, the material alone; lit,
// material × clamp(ambient + Σ light colour × diffuse × attenuation, 0, 255) / 255 rounded to the
// nearest integer, over the lights of the part's mask in ascending order. With P the vertex's view-space
// position (position matrix × position), N its normal through the normal matrix (not renormalised: the
// pipe takes the matrix's scale with it), L = light position − P, d = |L| and l = L / d (0 when d is 0):
// - diffuse: 1 (none), N·l (signed) or max(N·l, 0) (clamped);
// - spot attenuation: max(a0 + a1·c + a2·c², 0) / (k0 + k1·d + k2·d²), c = −l·direction (the cosine
//   between the light's direction and the way to the vertex);
// - specular attenuation: the same with c = max(N·h, 0) in both polynomials, h the light's direction (the
//   half-angle), and c = 0 when N·l ≤ 0 (a surface facing away from the light takes no highlight);
// - a denominator that is not above 0 gives no light.
//
// Generations: a matrix's generation multiplies its input (a, b, c or 1, 1) from the source row, in the
// model's space as the vertex sent it, by the vertex's texture matrix: s and t from its first two rows,
// q from its third for a 3×4, else 1; then, with the post-transform on, (s, t, q) normalised if its bit
// says so and multiplied as (s, t, q, 1) by the post-transform matrix (s, t, q from its three rows). An
// emboss adds l·T and l·B (T, B the vertex's tangent and binormal through the normal matrix, l towards
// its light) to its source generation's s and t. A colour generation gives s = red / 255, t = green / 255
// of the channel's (lit) colour.
//
// Plain float arithmetic in a fixed order (no contraction, no reciprocal estimates; sqrtf is exact), so
// that every x86-64 gives the same values.
#pragma once

#include "host/gx/gx_control.h"

#include <cstdint>

enum GXHostXfGenKind : uint8_t
{
    GX_HOST_XF_GEN_NONE,   // gives (0, 0, 0): a source the kind cannot take
    GX_HOST_XF_GEN_MATRIX, // through the vertex's texture matrix
    GX_HOST_XF_GEN_EMBOSS,
    GX_HOST_XF_GEN_COLOR0,
    GX_HOST_XF_GEN_COLOR1,
};

struct GXHostXfGen
{
    uint8_t kind;     // GXHostXfGenKind
    uint8_t source;   // the source row (0-12); for an emboss, its source generation
    bool threeInputs; // (a, b, c, 1), else (a, b, 1, 1)
    bool projective;  // a 3×4 matrix: q from its third row
    uint8_t light;    // an emboss's light
    bool post;        // through a post-transform matrix
    bool normalize;   // (s, t, q) normalised before it
    uint8_t postMtx;  // its row from 0x500
};

// One part (colour or alpha) of a colour channel.
struct GXHostXfChannelPart
{
    bool lit;
    bool materialFromVertex;
    bool ambientFromVertex;
    uint8_t diffuse; // 0 none, 1 signed, 2 clamped
    uint8_t attn;    // 0 none, 1 spot and distance, 2 specular
    uint8_t numLights;
    uint8_t lights[8]; // the mask's lights, ascending
    float material[4]; // the registers' colours, 0-255
    float ambient[4];
};

// What one draw's vertices share; taken from the state at the draw's start, which must stay as it is
// until the draw's last vertex.
struct GXHostXfSetup
{
    const GXHostState* state;
    int numColors;
    int numTexGens;
    GXHostXfChannelPart color[2]; // red, green and blue of channels 0 and 1
    GXHostXfChannelPart alpha[2];
    bool needsEye;   // a lit part among the draw's channels, or an emboss: view-space position and normal
    bool needsBasis; // an emboss: the tangent and binormal too
    GXHostXfGen gens[8];
    // The XF address of a register whose setting the draw uses and this unit does not carry out (diffuse
    // function 3, a generation's kind that cannot take its source; the channels' before the generations',
    // each in address order), for the log of what the pipe left undone; 0 when it carries out everything.
    uint32_t unperformedRegister;
};

// One vertex's colours (0-255 per component, whole numbers held as floats so that they interpolate) and
// coordinates: s, t and q, q being 1 for a generation without a projective matrix. Coordinates past the
// draw's generations are zero.
struct GXHostXfOut
{
    float color[2][4];
    float tex[8][3];
};

void GXHostXfBeginDraw(const GXHostState& state, GXHostXfSetup* setup);
void GXHostXfVertex(const GXHostXfSetup& setup, const GXHostVertex& in, GXHostXfOut* out);
