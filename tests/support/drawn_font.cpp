// The fixed-pitch test font with an image of its own.
#include "support/drawn_font.h"

#include "host/gx/gx.h"
#include "render_back/rb_db.h"
#include "render_back/rb_gx_state.h"

namespace
{
constexpr int FIRST_LETTER = 32;
constexpr int LETTERS = DRAWN_FONT_COLUMNS * DRAWN_FONT_ROWS;
constexpr int ATLAS_WIDTH = DRAWN_FONT_COLUMNS * DRAWN_FONT_CELL_WIDTH;
constexpr int ATLAS_HEIGHT = DRAWN_FONT_ROWS * DRAWN_FONT_CELL_HEIGHT;
static_assert(LETTERS == 96, "the direct glyphs of a font");
static_assert(ATLAS_WIDTH % 4 == 0 && ATLAS_HEIGHT % 4 == 0, "whole IA8 tiles");

// A colour map's semantic, which the 2-D path binds.
constexpr uint8_t COLOR_MAP_SEMANTIC = 2;

// Both faces, no alpha test, colour written; the blend of colour and alpha alike as given.
constexpr unsigned int StateWord0(unsigned int src, unsigned int dst)
{
    const unsigned int blend =
        src | dst << GFXS0_DSTBLEND_RGB_SHIFT | GFXS_BLENDOP_ADD << GFXS0_BLENDOP_RGB_SHIFT;
    return blend | blend << GFXS0_BLEND_ALPHA_SHIFT | GFXS0_ATEST_DISABLE |
           GFXS_CULL_NONE << GFXS0_CULL_SHIFT | GFXS0_COLORWRITE_RGB;
}

// Whether texel (x, y) of a cell is inked for the letter: the cell's inner 6 by 12 texels are two columns
// of four blocks of 3 by 3, block k (left to right, top to bottom) inked by bit k of the code and the eighth
// always, so that every letter but the space shows. The cell's border stays empty, so that bilinear
// sampling never reaches a neighbour.
bool Inked(unsigned letter, int x, int y)
{
    if (letter == ' ' || x < 1 || x > 6 || y < 2 || y > 13)
        return false;
    const int block = (y - 2) / 3 * 2 + (x - 1) / 3;
    return block == 7 || (letter >> block & 1) != 0;
}

// IA8 tiles of 4 by 4 texels, 32 bytes each, alpha then intensity per texel.
void FillAtlas(uint8_t* texels)
{
    for (int y = 0; y < ATLAS_HEIGHT; ++y)
        for (int x = 0; x < ATLAS_WIDTH; ++x)
        {
            const unsigned letter = unsigned(FIRST_LETTER + y / DRAWN_FONT_CELL_HEIGHT * DRAWN_FONT_COLUMNS +
                                             x / DRAWN_FONT_CELL_WIDTH);
            uint8_t* texel = texels + (y / 4 * (ATLAS_WIDTH / 4) + x / 4) * 32 + (y % 4 * 4 + x % 4) * 2;
            texel[0] = Inked(letter, x % DRAWN_FONT_CELL_WIDTH, y % DRAWN_FONT_CELL_HEIGHT) ? 255 : 0;
            texel[1] = 255;
        }
}

// RGBA8 tiles of 4 by 4 texels, 64 bytes each: alpha and red, then green and blue. A red arrow pointing
// right on a transparent ground: a shaft across the middle and a head whose last columns are yellow.
void FillIcon(uint8_t* texels)
{
    constexpr int N = DRAWN_FONT_ICON_SIZE;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
        {
            const int fromMiddle = y < N / 2 ? N / 2 - 1 - y : y - N / 2;
            const bool shaft = x >= 1 && x < 9 && fromMiddle < 2;
            const bool head = x >= 8 && x < 15 && fromMiddle <= 14 - x;
            const bool tip = head && x >= 12;
            uint8_t* tile = texels + (y / 4 * (N / 4) + x / 4) * 64;
            const int i = (y % 4 * 4 + x % 4) * 2;
            tile[i] = shaft || head ? 255 : 0;
            tile[i + 1] = shaft || head ? 255 : 0;
            tile[32 + i] = tip ? 255 : 0;
            tile[32 + i + 1] = 0;
        }
}

void InitImage(GfxImage* image, const char* name, uint8_t* texels, int width, int height, GXTexFmt format)
{
    image->mapType = MAPTYPE_2D;
    image->name = name;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->depth = 1;
    image->streamSlot = 65535;
    gpuTexture& texture = image->texture;
    texture.Width = uint16_t(width);
    texture.Height = uint16_t(height);
    texture.TexelFormat = uint8_t(format);
    texture.Levels = 1;
    texture.Data = texels;
    GXInitTexObj(&texture.texObj, texels, uint16_t(width), uint16_t(height), format, GX_REPEAT, GX_REPEAT, 0);
}

void InitMaterial(Material* material, const char* name, MaterialTechniqueSet* techniqueSet,
                  GfxStateBits* bits, MaterialTextureDef* texture)
{
    *material = Material{};
    material->info.name = name;
    material->info.textureAtlasRowCount = 1;
    material->info.textureAtlasColumnCount = 1;
    material->techniqueSet = techniqueSet;
    material->stateBitsEntry[TECHNIQUE_UNLIT] = 0;
    material->stateBitsCount = 1;
    material->stateBitsTable = bits;
    material->textureCount = 1;
    material->textureTable = texture;
}
} // namespace

void MakeDrawnFont(DrawnFont* out, const char* name, int pixelHeight)
{
    uint8_t* atlasTexels = out->pixels;
    uint8_t* iconTexels = out->pixels + DrawnFont::ATLAS_BYTES;
    FillAtlas(atlasTexels);
    FillIcon(iconTexels);
    GXHostRegisterGpuRange(out->pixels, sizeof(out->pixels), "drawn font");
    InitImage(&out->atlas, "drawn_font", atlasTexels, ATLAS_WIDTH, ATLAS_HEIGHT, GX_TF_IA8);
    InitImage(&out->icon, "drawn_icon", iconTexels, DRAWN_FONT_ICON_SIZE, DRAWN_FONT_ICON_SIZE, GX_TF_RGBA8);

    // The unlit technique of the 2-D path, bound by its name as a loaded one is.
    out->pass = MaterialPass{};
    out->pass.vertexShader = &out->shader;
    out->technique = MaterialTechnique{};
    out->technique.name = "vertcol_simple2d";
    out->technique.passCount = 1;
    out->technique.passArray = &out->pass;
    Load_ObjSetupMaterialTechniqueWii(&out->technique.objSetup, &out->technique);
    out->techniqueSet = MaterialTechniqueSet{};
    out->techniqueSet.name = "drawn_2d";
    out->techniqueSet.techniques[TECHNIQUE_UNLIT] = &out->technique;

    out->blendBits = {{StateWord0(GFXS_BLEND_SRCALPHA, GFXS_BLEND_INVSRCALPHA), GFXS1_DEPTHTEST_DISABLE}};
    out->addBits = {{StateWord0(GFXS_BLEND_SRCALPHA, GFXS_BLEND_ONE), GFXS1_DEPTHTEST_DISABLE}};
    out->atlasTexture = MaterialTextureDef{};
    out->atlasTexture.semantic = COLOR_MAP_SEMANTIC;
    out->atlasTexture.u.image = &out->atlas;
    out->iconTexture = out->atlasTexture;
    out->iconTexture.u.image = &out->icon;
    InitMaterial(&out->fontMaterial, "drawn_font", &out->techniqueSet, &out->blendBits, &out->atlasTexture);
    InitMaterial(&out->glowMaterial, "drawn_font_glow", &out->techniqueSet, &out->addBits,
                 &out->atlasTexture);
    InitMaterial(&out->iconMaterial, "drawn_icon", &out->techniqueSet, &out->blendBits, &out->iconTexture);

    const int advance = pixelHeight / 2 > 0 ? pixelHeight / 2 : 1;
    out->name = name;
    out->glyphs.assign(LETTERS, Glyph{});
    for (int i = 0; i < LETTERS; ++i)
    {
        Glyph& g = out->glyphs[size_t(i)];
        g.letter = static_cast<unsigned short>(FIRST_LETTER + i);
        g.x0 = 0;
        g.y0 = static_cast<signed char>(-pixelHeight);
        g.dx = static_cast<unsigned char>(advance);
        g.pixelWidth = static_cast<unsigned char>(advance);
        g.pixelHeight = static_cast<unsigned char>(pixelHeight);
        g.s0 = float(i % DRAWN_FONT_COLUMNS) / DRAWN_FONT_COLUMNS;
        g.t0 = float(i / DRAWN_FONT_COLUMNS) / DRAWN_FONT_ROWS;
        g.s1 = float(i % DRAWN_FONT_COLUMNS + 1) / DRAWN_FONT_COLUMNS;
        g.t1 = float(i / DRAWN_FONT_COLUMNS + 1) / DRAWN_FONT_ROWS;
    }
    out->font = Font_s{};
    out->font.fontName = out->name.c_str();
    out->font.pixelHeight = pixelHeight;
    out->font.glyphCount = LETTERS;
    out->font.glyphs = out->glyphs.data();
    out->font.material = &out->fontMaterial;
    out->font.glowMaterial = &out->glowMaterial;
}

void DrawnFont_Dress(Font_s* target, const DrawnFont& font)
{
    const char* name = target->fontName;
    *target = font.font;
    target->fontName = name;
}
