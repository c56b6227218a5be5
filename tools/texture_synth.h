// The world's and the models' textures, made from a pattern and a colour rather than drawn: concrete,
// brick, wood, metal, grass, water, sky and the vehicles' camouflage, as RGB565 in the console's 4 x 4
// tiles with every level down to 1 x 1; and the effects' shapes (soft round sprites, flames, smoke puffs,
// sparks and beams) and the water's ripple masks, whose alpha carries the shape, as RGBA8 tiles with
// every level.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gx_texels.h"

enum class TexturePattern
{
    CONCRETE,
    BRICK,
    WOOD,
    METAL,
    GRASS,
    WATER,
    SKY,
    // The streamed images' patterns.
    RELIEF, // the concrete's relief: its normals, in the colour's place
    // The models' patterns.
    CAMOUFLAGE,
    // The shapes with alpha: the texel's alpha is the shape, its colour the given one (white toward a
    // flame's or a spark's core), so that an effect's vertex colour tints it.
    SPRITE, // a soft round blob, opaque at the centre and clear from the rim out
    FLAME,  // a tongue of fire, wide and white-hot low down, thinning to a flickering tip
    SMOKE,  // a puff: a round blob with a ragged, uneven edge and shaded lumps
    SPARK,  // a hot point with four thin rays along the axes
    BEAM,   // a streak along x, opaque down its middle row and clear at its top and bottom edges
    // A mask that tiles, for layers of water scrolled over each other: the crests of crossing ripples,
    // opaque, between clear troughs.
    RIPPLE,
};

// Whether the pattern is a shape whose alpha matters (built by TextureSynth_BuildShape).
bool TextureSynth_HasAlpha(TexturePattern pattern);

// The pattern of a name ("concrete", "brick" ...); false for none.
bool TextureSynth_PatternOf(const std::string& name, TexturePattern* pattern);

// The light of texel (x, y) of a square texture of the given side, 0 to 1 for each of red, green and
// blue: the pattern's shade of the colour. The same for the same arguments on every machine (integer
// hashing, no library noise).
std::array<float, 3> TextureSynth_Texel(TexturePattern pattern, int size, int x, int y,
                                        const std::array<float, 3>& colour);

// The alpha of texel (x, y) of a square texture of the side, 0 to 1: 1 for a pattern without alpha.
float TextureSynth_Alpha(TexturePattern pattern, int size, int x, int y);

// A square texture of the side (a power of two from 4 to 1024): level 0 the pattern's texels, each level
// after it the mean of the four texels under each of its own, every level stored as RGB565 tiles of 4 x 4
// texels (a level smaller than a tile fills one); levels is set to their count.
std::vector<uint8_t> TextureSynth_Build(TexturePattern pattern, int size, const std::array<float, 3>& colour,
                                        int* levels);

// A picture of the pattern, width by height texels (each 1 to 1024), opaque: the square pattern of the
// larger side, cut to the picture's size. For a streamed image, whose resident and full resolutions are
// pictures of the same pattern at two sizes.
GxPicture TextureSynth_Picture(TexturePattern pattern, int width, int height,
                               const std::array<float, 3>& colour);

// A shape's square texture of the side (as TextureSynth_Build's), every level stored as RGBA8 tiles of
// 4 x 4 texels: 32 bytes of alpha and red, then 32 of green and blue. Each level after the first is the
// mean of the four texels under each of its own, the colours weighted by their alpha, so that the clear
// rim's colour does not bleed into the shape.
std::vector<uint8_t> TextureSynth_BuildShape(TexturePattern pattern, int size,
                                             const std::array<float, 3>& colour, int* levels);
