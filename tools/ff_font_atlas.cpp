// The sample disc's letters and the remote's buttons, drawn by hand on a 5 x 9 grid, and their rasterising
// into font atlases.
#include "tools/ff_font_atlas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace
{
constexpr int LETTER_COUNT = 96; // the letters 32 to 127
constexpr int BUTTON_COUNT = FF_FONT_GLYPH_COUNT - LETTER_COUNT;
constexpr int ATLAS_COLUMNS = FF_FONT_ATLAS_COLUMNS;
constexpr int ATLAS_ROWS = FF_FONT_ATLAS_ROWS;
constexpr int DRAWING_WIDTH = 5;
constexpr int DRAWING_HEIGHT = 9; // 7 above the letters' base line, 2 for descenders
// A cell is the drawing with one empty column on each side and one empty row above and below, so that
// the bilinear filter at a glyph's edge reads nothing of its neighbour's letter.
constexpr int GRID_WIDTH = DRAWING_WIDTH + 2;
constexpr int GRID_HEIGHT = DRAWING_HEIGHT + 2;
constexpr int BAND_LETTERS = 8;
constexpr int BAND_COUNT = LETTER_COUNT / BAND_LETTERS;

// Eight letters a band, side by side, one string a row of their drawings; '#' is a drawn pixel. The
// letters of each band are named above it.
constexpr const char* k_letterBands[BAND_COUNT][DRAWING_HEIGHT] = {
    // ' '   !     "     #     $     %     &     '
    {
        "..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#..",
        "..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#..",
        "..... ..#.. .#.#. ##### #.#.. ...#. #.#.. .#...",
        "..... ..#.. ..... .#.#. .###. ..#.. .#... .....",
        "..... ..#.. ..... ##### ..#.# .#... #.#.# .....",
        "..... ..... ..... .#.#. ####. #..## #..#. .....",
        "..... ..#.. ..... .#.#. ..#.. ...## .##.# .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // (     )     *     +     ,     -     .     /
    {
        "...#. .#... ..... ..... ..... ..... ..... .....",
        "..#.. ..#.. ..#.. ..#.. ..... ..... ..... ....#",
        ".#... ...#. #.#.# ..#.. ..... ..... ..... ...#.",
        ".#... ...#. .###. ##### ..... ##### ..... ..#..",
        ".#... ...#. #.#.# ..#.. ..... ..... ..... .#...",
        "..#.. ..#.. ..#.. ..#.. ..... ..... .##.. #....",
        "...#. .#... ..... ..... .##.. ..... .##.. .....",
        "..... ..... ..... ..... ..#.. ..... ..... .....",
        "..... ..... ..... ..... .#... ..... ..... .....",
    },
    // 0     1     2     3     4     5     6     7
    {
        ".###. ..#.. .###. ##### ...#. ##### ..##. #####",
        "#...# .##.. #...# ...#. ..##. #.... .#... ....#",
        "#..## ..#.. ....# ..#.. .#.#. ####. #.... ...#.",
        "#.#.# ..#.. ...#. ...#. #..#. ....# ####. ..#..",
        "##..# ..#.. ..#.. ....# ##### ....# #...# .#...",
        "#...# ..#.. .#... #...# ...#. #...# #...# .#...",
        ".###. .###. ##### .###. ...#. .###. .###. .#...",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // 8     9     :     ;     <     =     >     ?
    {
        ".###. .###. ..... ..... ...#. ..... .#... .###.",
        "#...# #...# .##.. .##.. ..#.. ..... ..#.. #...#",
        "#...# #...# .##.. .##.. .#... ##### ...#. ....#",
        ".###. .#### ..... ..... #.... ..... ....# ...#.",
        "#...# ....# .##.. .##.. .#... ##### ...#. ..#..",
        "#...# ...#. .##.. .##.. ..#.. ..... ..#.. .....",
        ".###. .##.. ..... ..#.. ...#. ..... .#... ..#..",
        "..... ..... ..... .#... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // @     A     B     C     D     E     F     G
    {
        ".###. .###. ####. .###. ###.. ##### ##### .###.",
        "#...# #...# #...# #...# #..#. #.... #.... #...#",
        "....# #...# #...# #.... #...# #.... #.... #....",
        ".##.# ##### ####. #.... #...# ####. ####. #.###",
        "#.#.# #...# #...# #.... #...# #.... #.... #...#",
        "#.#.# #...# #...# #...# #..#. #.... #.... #...#",
        ".###. #...# ####. .###. ###.. ##### #.... .####",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // H     I     J     K     L     M     N     O
    {
        "#...# .###. ..### #...# #.... #...# #...# .###.",
        "#...# ..#.. ...#. #..#. #.... ##.## #...# #...#",
        "#...# ..#.. ...#. #.#.. #.... #.#.# ##..# #...#",
        "##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#",
        "#...# ..#.. ...#. #.#.. #.... #...# #..## #...#",
        "#...# ..#.. #..#. #..#. #.... #...# #...# #...#",
        "#...# .###. .##.. #...# ##### #...# #...# .###.",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // P     Q     R     S     T     U     V     W
    {
        "####. .###. ####. .#### ##### #...# #...# #...#",
        "#...# #...# #...# #.... ..#.. #...# #...# #...#",
        "#...# #...# #...# #.... ..#.. #...# #...# #...#",
        "####. #...# ####. .###. ..#.. #...# #...# #.#.#",
        "#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.#",
        "#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.#",
        "#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#.",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
    },
    // X     Y     Z     [     \     ]     ^     _
    {
        "#...# #...# ##### .###. ..... .###. ..#.. .....",
        "#...# #...# ....# .#... #.... ...#. .#.#. .....",
        ".#.#. #...# ...#. .#... .#... ...#. #...# .....",
        "..#.. .#.#. ..#.. .#... ..#.. ...#. ..... .....",
        ".#.#. ..#.. .#... .#... ...#. ...#. ..... .....",
        "#...# ..#.. #.... .#... ....# ...#. ..... .....",
        "#...# ..#.. ##### .###. ..... .###. ..... .....",
        "..... ..... ..... ..... ..... ..... ..... .....",
        "..... ..... ..... ..... ..... ..... ..... #####",
    },
    // `     a     b     c     d     e     f     g
    {
        ".#... ..... #.... ..... ....# ..... ..##. .....",
        "..#.. ..... #.... ..... ....# ..... .#..# .....",
        "...#. .###. #.##. .###. .##.# .###. .#... .####",
        "..... ....# ##..# #.... #..## #...# ###.. #...#",
        "..... .#### #...# #.... #...# ##### .#... #...#",
        "..... #...# #...# #...# #...# #.... .#... #...#",
        "..... .#### ####. .###. .#### .###. .#... .####",
        "..... ..... ..... ..... ..... ..... ..... ....#",
        "..... ..... ..... ..... ..... ..... ..... .###.",
    },
    // h     i     j     k     l     m     n     o
    {
        "#.... ..#.. ...#. #.... .##.. ..... ..... .....",
        "#.... ..... ..... #.... ..#.. ..... ..... .....",
        "#.##. .##.. ..##. #..#. ..#.. ##.#. #.##. .###.",
        "##..# ..#.. ...#. #.#.. ..#.. #.#.# ##..# #...#",
        "#...# ..#.. ...#. ##... ..#.. #.#.# #...# #...#",
        "#...# ..#.. ...#. #.#.. ..#.. #...# #...# #...#",
        "#...# .###. ...#. #..#. .###. #...# #...# .###.",
        "..... ..... #..#. ..... ..... ..... ..... .....",
        "..... ..... .##.. ..... ..... ..... ..... .....",
    },
    // p     q     r     s     t     u     v     w
    {
        "..... ..... ..... ..... .#... ..... ..... .....",
        "..... ..... ..... ..... .#... ..... ..... .....",
        "####. .#### #.##. .#### ###.. #...# #...# #...#",
        "#...# #...# ##..# #.... .#... #...# #...# #...#",
        "#...# #...# #.... .###. .#... #...# #...# #.#.#",
        "#...# #...# #.... ....# .#..# #..## .#.#. #.#.#",
        "####. .#### #.... ####. ..##. .##.# ..#.. .#.#.",
        "#.... ....# ..... ..... ..... ..... ..... .....",
        "#.... ....# ..... ..... ..... ..... ..... .....",
    },
    // x     y     z     {     |     }     ~     DEL
    {
        "..... ..... ..... ...#. ..#.. .#... ..... #####",
        "..... ..... ..... ..#.. ..#.. ..#.. ..... #...#",
        "#...# #...# ##### ..#.. ..#.. ..#.. .#... #...#",
        ".#.#. #...# ...#. .#... ..#.. ...#. #.#.# #...#",
        "..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#. #...#",
        ".#.#. #...# .#... ..#.. ..#.. ..#.. ..... #...#",
        "#...# .#### ##### ...#. ..#.. .#... ..... #####",
        "..... ....# ..... ..... ..... ..... ..... .....",
        "..... .###. ..... ..... ..... ..... ..... .....",
    },
};

// The buttons, each a drawing of its own: the remote's and nunchuk's lettered buttons, the cross's
// directions as arrows and the nunchuk stick's as arrows, each lettered one a rounded block with its
// letter cut out so that it reads as a button among letters. They stand on the base line, as high as
// the capitals.
struct ButtonDrawing
{
    uint8_t letter;
    const char* rows[DRAWING_HEIGHT];
};
constexpr ButtonDrawing k_buttons[BUTTON_COUNT] = {
    // 1, K_BUTTON_A: the remote's A
    {1, {".###.", "##.##", "#.#.#", "#...#", "#.#.#", "#.#.#", ".###.", ".....", "....."}},
    // 2, K_BUTTON_B: the remote's minus
    {2, {".###.", "#####", "#####", "#...#", "#####", "#####", ".###.", ".....", "....."}},
    // 3, K_BUTTON_X: the remote's 2
    {3, {".###.", "#..##", "###.#", "##.##", "#.###", "#...#", ".###.", ".....", "....."}},
    // 4, K_BUTTON_Y: the remote's 1
    {4, {".###.", "##.##", "#..##", "##.##", "##.##", "#...#", ".###.", ".....", "....."}},
    // 5, K_BUTTON_LSHLDR: the left shoulder
    {5, {".###.", "#.###", "#.###", "#.###", "#.###", "#...#", ".###.", ".....", "....."}},
    // 6, K_BUTTON_RSHLDR: the right shoulder
    {6, {".###.", "#..##", "#.#.#", "#..##", "#.#.#", "#.#.#", ".###.", ".....", "....."}},
    // 14, K_BUTTON_START: the remote's plus
    {14, {".###.", "#####", "##.##", "#...#", "##.##", "#####", ".###.", ".....", "....."}},
    // 15, K_BUTTON_BACK: back
    {15, {".###.", "###.#", "##.##", "#.###", "##.##", "###.#", ".###.", ".....", "....."}},
    // 16, K_BUTTON_LSTICK: the stick pressed in
    {16, {".###.", "##.##", "#.#.#", "#.#.#", "#.#.#", "##.##", ".###.", ".....", "....."}},
    // 17, K_BUTTON_RSTICK: the nunchuk's C
    {17, {".###.", "##..#", "#.###", "#.###", "#.###", "##..#", ".###.", ".....", "....."}},
    // 18, K_BUTTON_LTRIG: the nunchuk's Z
    {18, {".###.", "#...#", "###.#", "##.##", "#.###", "#...#", ".###.", ".....", "....."}},
    // 19, K_BUTTON_RTRIG: the remote's B
    {19, {".###.", "#..##", "#.#.#", "#..##", "#.#.#", "#..##", ".###.", ".....", "....."}},
    // 20, K_DPAD_UP: the remote's cross, up
    {20, {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#..", ".....", "....."}},
    // 21, K_DPAD_DOWN
    {21, {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#..", ".....", "....."}},
    // 22, K_DPAD_LEFT
    {22, {".....", "..#..", ".#...", "#####", ".#...", "..#..", ".....", ".....", "....."}},
    // 23, K_DPAD_RIGHT
    {23, {".....", "..#..", "...#.", "#####", "...#.", "..#..", ".....", ".....", "....."}},
    // 28, K_APAD_UP: the nunchuk's stick pushed up
    {28, {".###.", "##.##", "#...#", "##.##", "##.##", "##.##", ".###.", ".....", "....."}},
    // 29, K_APAD_DOWN
    {29, {".###.", "##.##", "##.##", "##.##", "#...#", "##.##", ".###.", ".....", "....."}},
    // 30, K_APAD_LEFT
    {30, {".###.", "###.#", "##..#", "#...#", "##..#", "###.#", ".###.", ".....", "....."}},
    // 31, K_APAD_RIGHT
    {31, {".###.", "#.###", "#..##", "#...#", "#..##", "#.###", ".###.", ".....", "....."}},
};

constexpr bool ButtonsAreWholeAndInOrder()
{
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (k_buttons[i].letter != FF_FONT_BUTTON_LETTERS[i])
            return false;
        for (const char* row : k_buttons[i].rows)
            if (std::char_traits<char>::length(row) != DRAWING_WIDTH)
                return false;
    }
    return true;
}
static_assert(ButtonsAreWholeAndInOrder(), "a drawing of five columns for each button, in letter order");

constexpr bool RowsAreWhole()
{
    for (const auto& band : k_letterBands)
        for (const char* row : band)
            if (std::char_traits<char>::length(row) != BAND_LETTERS * (DRAWING_WIDTH + 1) - 1)
                return false;
    return true;
}
static_assert(RowsAreWhole(), "every row of a band holds eight drawings, a space between each two");

// Whether pixel (column, row) of glyph `letter`'s drawing is drawn: glyphs 0 to 95 are the letters, the
// rest the buttons.
bool LetterPixel(int letter, int column, int row)
{
    if (letter >= LETTER_COUNT)
        return k_buttons[letter - LETTER_COUNT].rows[row][column] == '#';
    const int band = letter / BAND_LETTERS, slot = letter % BAND_LETTERS;
    return k_letterBands[band][row][slot * (DRAWING_WIDTH + 1) + column] == '#';
}

// Whether grid pixel (column, row) of a cell is drawn: the drawing sits one pixel in from the cell's
// top-left corner.
bool GridPixel(int letter, int column, int row)
{
    if (column < 1 || column > DRAWING_WIDTH || row < 1 || row > DRAWING_HEIGHT)
        return false;
    return LetterPixel(letter, column - 1, row - 1);
}

// The share of texel (x, y) of a cell of cellWidth x cellHeight texels that drawn grid pixels cover, as
// an alpha byte. Lengths are counted in units of 1/GRID_WIDTH texel across and 1/GRID_HEIGHT down, in
// which a grid pixel is cellWidth by cellHeight: the sums are exact.
uint8_t CoverageAlpha(int letter, int cellWidth, int cellHeight, int x, int y)
{
    const int x0 = x * GRID_WIDTH, x1 = x0 + GRID_WIDTH;
    const int y0 = y * GRID_HEIGHT, y1 = y0 + GRID_HEIGHT;
    int covered = 0;
    for (int row = 0; row < GRID_HEIGHT; ++row)
    {
        const int overlapY = std::min(y1, (row + 1) * cellHeight) - std::max(y0, row * cellHeight);
        if (overlapY <= 0)
            continue;
        for (int column = 0; column < GRID_WIDTH; ++column)
        {
            const int overlapX = std::min(x1, (column + 1) * cellWidth) - std::max(x0, column * cellWidth);
            if (overlapX > 0 && GridPixel(letter, column, row))
                covered += overlapX * overlapY;
        }
    }
    constexpr int FULL = GRID_WIDTH * GRID_HEIGHT;
    return uint8_t((covered * 255 + FULL / 2) / FULL);
}

// The glow of texel (x, y): full on the letter, falling off evenly to nothing two grid pixels' widths
// away from it, at the point of the letter's own cell that the glow quad puts over the texel's centre.
// Plain float arithmetic and a square root: the same bytes on any machine.
uint8_t GlowAlpha(int letter, int cellWidth, int cellHeight, int x, int y)
{
    const float px = -0.375f * float(cellWidth) + 1.75f * (float(x) + 0.5f);
    const float py = -0.0625f * float(cellHeight) + 1.125f * (float(y) + 0.5f);
    const float pixelWidth = float(cellWidth) / float(GRID_WIDTH);
    const float pixelHeight = float(cellHeight) / float(GRID_HEIGHT);
    const float reach = 2.0f * pixelWidth;
    float nearest = reach;
    for (int row = 1; row <= DRAWING_HEIGHT; ++row)
        for (int column = 1; column <= DRAWING_WIDTH; ++column)
        {
            if (!GridPixel(letter, column, row))
                continue;
            const float left = float(column) * pixelWidth, top = float(row) * pixelHeight;
            const float dx = std::max(0.0f, std::max(left - px, px - (left + pixelWidth)));
            const float dy = std::max(0.0f, std::max(top - py, py - (top + pixelHeight)));
            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
        }
    return uint8_t(255.0f * (1.0f - nearest / reach) + 0.5f);
}

size_t TexelOffset(int width, int x, int y)
{
    const int tilesPerRow = (width + 3) / 4;
    return (size_t(y / 4) * size_t(tilesPerRow) + size_t(x / 4)) * 32 + size_t((y % 4) * 4 + x % 4) * 2;
}
} // namespace

void FF_MakeFontAtlas(FFFontAtlas* out, int pixelHeight, FFFontAtlasKind kind)
{
    if (pixelHeight < 1 || pixelHeight > 127)
        throw std::runtime_error("a font atlas needs a pixel height of 1 to 127");
    const int cellWidth = std::max(pixelHeight / 2, 1), cellHeight = pixelHeight;
    out->width = uint16_t(cellWidth * ATLAS_COLUMNS);
    out->height = uint16_t(cellHeight * ATLAS_ROWS);
    out->texels.assign(size_t((out->width + 3) / 4) * size_t((out->height + 3) / 4) * 32, 0);
    for (int letter = 0; letter < FF_FONT_GLYPH_COUNT; ++letter)
    {
        const int left = (letter % ATLAS_COLUMNS) * cellWidth, top = (letter / ATLAS_COLUMNS) * cellHeight;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
            {
                const uint8_t alpha = kind == FF_FONT_ATLAS_GLOW
                                          ? GlowAlpha(letter, cellWidth, cellHeight, x, y)
                                          : CoverageAlpha(letter, cellWidth, cellHeight, x, y);
                uint8_t* texel = out->texels.data() + TexelOffset(out->width, left + x, top + y);
                texel[0] = alpha;
                texel[1] = 255;
            }
    }
    // Texels of the last tiles past the atlas's edges stay clear.
}
