// Images, techniques, vertex pools and fonts: the hooks their loaders call and the GX set-up of an image.
#include "database/db_gfx.h"

#include "database/db_fields.h"
#include "database/db_local.h"
#include "render/r_db.h"
#include "render/r_font.h"
#include "render_back/rb_db.h"
#include "render_back/rb_state.h"

namespace
{
constexpr int FONT_DIRECT_GLYPH_COUNT = 96;
// A code matrix argument fills consecutive slots from rows of a 4 x 4 matrix.
constexpr int CODE_MATRIX_ROWS = 4;

int DB_Log2ByHalving(unsigned int v)
{
    int n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}
} // namespace

void Load_InitGfxTexture(GfxImage* image)
{
    gpuTexture* texture = &image->texture;
    if (!texture->Data)
        return;
    int maxLod = 0;
    if (texture->Levels > 1)
    {
        int w = DB_Log2ByHalving(texture->Width);
        int h = DB_Log2ByHalving(texture->Height);
        maxLod = w < h ? w : h;
    }
    // The stored byte may name no format at all: it is compared as a number and handed on as one.
    unsigned format = texture->TexelFormat;
    bool indexed = format == GX_TF_C4 || format == GX_TF_C8;
    uint8_t mipmap = texture->Levels > 1;
    if (indexed)
        GXInitTexObjCI(&texture->texObj, nullptr, texture->Width, texture->Height, (GXTexFmt)format, GX_CLAMP,
                       GX_CLAMP, mipmap, 0);
    else
        GXInitTexObj(&texture->texObj, nullptr, texture->Width, texture->Height, (GXTexFmt)format, GX_CLAMP,
                     GX_CLAMP, mipmap);
    GXInitTexObjLOD(&texture->texObj, indexed ? GX_LINEAR : GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, (float)maxLod,
                    0.0f, indexed ? 0 : 1, 1, GX_ANISO_1);
    GXInitTexObjData(&texture->texObj, texture->Data);
    if (!indexed)
    {
        texture->Palette = nullptr;
        return;
    }
    vrxPalette* palette = texture->Palette;
    if (palette && !palette->PaletteData)
        vrxInitPalette(palette, VRXPAL_RGB5A3, format == GX_TF_C8 ? 256 : 16,
                       (uint8_t*)texture->Data + palette->PaletteSize);
}

void DB_GfxImageLoaded(uint8_t* native)
{
    GfxImage* image = (GfxImage*)native;
    Load_Texture(&image->texture, 0, image);
    // A palette placed after the texels must lie inside the pixels that were read.
    vrxPalette* palette = image->texture.Palette;
    unsigned format = image->texture.TexelFormat;
    if (palette && !palette->PaletteData && image->pixels && (format == GX_TF_C4 || format == GX_TF_C8))
    {
        uint64_t end = (uint64_t)palette->PaletteSize + 2u * (format == GX_TF_C8 ? 256u : 16u);
        if (image->cardMemory.platform < 0 || end > (uint64_t)image->cardMemory.platform)
            DB_CorruptZone("palette outside the image's pixels");
    }
}

void DB_MaterialTechniqueRead(uint8_t* native)
{
    // The passes follow the technique directly, read whatever the caller's flag; their pointees come
    // before the technique's name.
    MaterialTechnique* technique = (MaterialTechnique*)native;
    technique->passArray = nullptr;
    if (!technique->passCount)
        return;
    MaterialPass* passes = (MaterialPass*)DB_LoadPiece(&db_type_MaterialPass, technique->passCount);
    for (int i = 0; i < technique->passCount; ++i)
        DB_WalkStoredRecord((uint8_t*)&passes[i], &db_type_MaterialPass);
    technique->passArray = passes;
}

int64_t DB_MaterialPassArgCount(const void* native)
{
    const MaterialPass* pass = (const MaterialPass*)native;
    return (int64_t)pass->perPrimArgCount + pass->perObjArgCount + pass->stableArgCount;
}

void DB_MaterialPassLoaded(uint8_t* native)
{
    // Arguments of other types are never read, and their union is not a code constant.
    const MaterialPass* pass = (const MaterialPass*)native;
    if (!pass->args)
        return;
    const int64_t count = DB_MaterialPassArgCount(pass);
    for (int64_t i = 0; i < count; ++i)
    {
        const MaterialShaderArgument& arg = pass->args[i];
        if (arg.type != MTL_ARG_CODE_VERTEX_CONST)
            continue;
        const MaterialArgumentCodeConst& c = arg.u.codeConst;
        // A row count of 0 still fills the one slot (and reads the one row) it starts at.
        const int rows = c.rowCount ? c.rowCount : 1;
        if (arg.dest + rows > GFX_VERTEX_CONST_STATE_COUNT)
            DB_CorruptZone("shader argument past the last vertex constant");
        if (c.index >= CONST_SRC_TOTAL_COUNT)
            DB_CorruptZone("shader argument of a code constant past the last");
        if (c.index >= CONST_SRC_FIRST_CODE_MATRIX && c.firstRow + rows > CODE_MATRIX_ROWS)
            DB_CorruptZone("shader argument past its matrix's last row");
    }
}

void DB_MaterialTextureDefWaterLoaded(uint8_t* native)
{
    MaterialTextureDef* def = (MaterialTextureDef*)native;
    if (def->u.water)
        Load_PicmipWater(&def->u.water);
}

const DBStoredType* DB_MaterialTextureDefMember(const uint8_t* record, bool)
{
    // The semantic is the eighth byte of the stored record and of the native one.
    static_assert(offsetof(MaterialTextureDef, semantic) == 7);
    return record[offsetof(MaterialTextureDef, semantic)] == TS_WATER_MAP ? &db_type_MaterialTextureDefWater
                                                                          : &db_type_MaterialTextureDefImage;
}

void DB_MaterialLoaded(uint8_t* native)
{
    // The renderer scans every counted entry and divides by the atlas grid.
    const Material* material = (const Material*)native;
    if ((material->textureCount && !material->textureTable) ||
        (material->constantCount && !material->constantTable) ||
        (material->stateBitsCount && !material->stateBitsTable))
        DB_CorruptZone("count past the table it points into");
    if (!material->info.textureAtlasRowCount || !material->info.textureAtlasColumnCount)
        DB_CorruptZone("texture atlas without rows or columns");
    // The techniques bind the textures to the pipe's maps in table order.
    if (material->textureCount > GX_MAX_TEXMAP)
        DB_CorruptZone("material with more textures than the pipe has maps");
    // Pass i of a technique takes its state bits from entry stateBitsEntry[type] + i; the 2-D path reads
    // the unlit technique's entry whatever its passes.
    const MaterialTechniqueSet* set = material->techniqueSet;
    if (!set)
        return;
    for (int type = 0; type < TECHNIQUE_COUNT; ++type)
    {
        const MaterialTechnique* technique = set->techniques[type];
        if (!technique)
            continue;
        int passes = technique->passCount;
        if (type == TECHNIQUE_UNLIT && !passes)
            passes = 1;
        if (passes && material->stateBitsEntry[type] + passes > material->stateBitsCount)
            DB_CorruptZone("state bits entry past the material's state bits");
    }
}

void DB_MaterialTechniqueLoaded(uint8_t* native)
{
    MaterialTechnique* technique = (MaterialTechnique*)native;
    Load_MatSetupMaterialTechniqueWii(&technique->matSetup, technique);
    Load_ObjSetupMaterialTechniqueWii(&technique->objSetup, technique);
}

void DB_GfxSkinPoolLoaded(uint8_t* native)
{
    GfxSkinPool* pool = (GfxSkinPool*)native;
    pool->CmdBlocks = pool->DstPool;
    Load_DstPool(&pool->DstPool, pool);
}

const DBStoredType* DB_GfxPoolMember(uint16_t type)
{
    return type == GFX_POOL_TYPE_VERTEX ? &db_type_GfxVertexPool : &db_type_GfxSkinPool;
}

void DB_FontLoaded(uint8_t* native)
{
    const Font_s* font = (const Font_s*)native;
    // The renderer reads glyphs 0 to 95 by letter without a check, glyph 14 as the fallback and the
    // rest by a binary search, and divides by the pixel height.
    if (!font->glyphs || font->glyphCount < FONT_DIRECT_GLYPH_COUNT)
        DB_CorruptZone("font with fewer than 96 glyphs");
    if (!font->pixelHeight)
        DB_CorruptZone("font with a pixel height of 0");
    for (int i = FONT_DIRECT_GLYPH_COUNT + 1; i < font->glyphCount; ++i)
        if (font->glyphs[i].letter < font->glyphs[i - 1].letter)
            DB_CorruptZone("font glyphs out of letter order");
}

GfxPool* Load_GfxPoolArray(bool atStreamStart, GfxPool* pools, int count)
{
    if (count < 0)
        DB_CorruptZone("element count out of range");
    if (atStreamStart)
        pools = (GfxPool*)DB_LoadPiece(&db_type_GfxPool, (uint32_t)count);
    for (int i = 0; i < count; ++i)
        DB_WalkStoredRecord((uint8_t*)&pools[i], &db_type_GfxPool);
    return pools;
}
