// The 2-D icons of the sample disc (the HUD's and the menu pointer's), drawn from a small text
// description rather than stored as pictures. A description holds icons one after the other:
//
//   icon <name> <width> <height> <ia8|rgb5a3|rgba8>   starts an icon, every texel transparent black
//   colour <r> <g> <b> <a>                           the paint of the shapes after it (0 to 255; white
//                                                    opaque at each icon's start)
//   rect <x0> <y0> <x1> <y1>                         the shapes, in texels from the top left corner (any
//   disc <x> <y> <radius>                            number, fractions too): a box, a disc, a ring
//   ring <x> <y> <inner radius> <outer radius>       between two radii, a line of a width with square
//   line <x0> <y0> <x1> <y1> <width>                 ends, a triangle; each texel takes the paint over
//   tri <x0> <y0> <x1> <y1> <x2> <y2>                what it has by how much of it the shape covers
//   cut <shape> ...                                  a shape that takes away what it covers instead
//   pixels <columns> <rows>                          the next <rows> lines are a picture of characters
//                                                    (1 to 1024 each way) stretched over the icon: '#'
//                                                    the paint, '+' the paint at half its alpha, any
//                                                    other character (or none, past a row's end) none
//   end                                              ends the icon
//
// '#' starts a comment on every line but a picture's. Coverage is measured at 4 x 4 points a texel, so
// that edges are smooth, with plain arithmetic, so that every machine draws the same texels.
#pragma once

#include "tools/gx_texels.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct IconArt
{
    std::string name;
    uint8_t format = 0; // GXTexFmt
    GxPicture picture;
};

struct IconArtError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Every icon of a description; a line it cannot read throws, naming the file and line.
std::vector<IconArt> IconArt_Parse(const std::string& fileName, const std::string& text);
