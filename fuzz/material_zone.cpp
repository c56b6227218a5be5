// A writer-made zone of images, a technique set with passes and shader arguments, two materials sharing
// their tables and a light definition, its inflated content spoiled by the input (a 16-bit position and a
// byte to store there, per change): the loader must refuse or accept without reading outside the records,
// and accepted materials are read the way the renderer reads them: sorted, their tables scanned to their
// counts, each pass's state bits and arguments taken.
#include "core/com_print.h"
#include "database/database.h"
#include "database/db_local.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_material.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <vector>

namespace
{
struct BaseAssets
{
    uint8_t pixels[64] = {};
    GfxImage image{};
    MaterialVertexShader shader = {"vs_lit", nullptr};
    // Per-primitive code constants (a matrix's four rows and a constant), a per-object matrix's last
    // three rows and a stable argument of another type; the second pass's one argument.
    MaterialShaderArgument args[4] = {
        {3, 0, {{112, 0, 4}}}, {3, 4, {{5, 0, 1}}}, {3, 8, {{103, 1, 3}}}, {7, 0, {{0x1234, 0, 0}}}};
    MaterialShaderArgument moreArgs[1] = {{3, 252, {{116, 0, 4}}}};
    MaterialPass passes[2] = {{&shader, 2, 1, 1, 0, args}, {&shader, 1, 0, 0, 0, moreArgs}};
    MaterialTechnique lit = {"lit", 0x4, 2, nullptr, nullptr, passes};
    MaterialTechnique emissive = {"emissive", 0, 1, nullptr, nullptr, passes};
    MaterialTechnique prepass = {"prepass", 0x4, 0, nullptr, nullptr, nullptr};
    MaterialTechniqueSet set{};
    MaterialTextureDef textures[2]{};
    MaterialConstantDef constants[2] = {{1, "a", {1, 2, 3, 4}}, {2, "b", {5, 6, 7, 8}}};
    GfxStateBits stateBits[2] = {{{1, 2}}, {{3, 4}}};
    Material materials[2]{};
    GfxLightDef light{};
};

std::vector<uint8_t> BaseContent(BaseAssets* a)
{
    GfxImage& i = a->image;
    i.mapType = MAPTYPE_2D;
    i.texture.Width = i.texture.Height = 4;
    i.texture.TexelFormat = GX_TF_RGBA8;
    i.texture.Levels = 1;
    i.cardMemory.platform = 64;
    i.width = i.height = 4;
    i.depth = 1;
    i.pixels = a->pixels;
    i.streamSlot = 65535;
    i.name = "$white";
    a->set.name = "lit_set";
    a->set.techniques[TECHNIQUE_DEPTH_PREPASS] = &a->prepass;
    a->set.techniques[TECHNIQUE_EMISSIVE] = &a->emissive;
    a->set.techniques[TECHNIQUE_LIT] = &a->lit;
    a->textures[0] = {0x10, 'c', 'p', 1, 2, {&i}};
    a->textures[1] = {0x20, 'n', 'p', 1, 5, {&i}};
    const char* names[2] = {"$default", "white"};
    for (int m = 0; m < 2; ++m)
    {
        Material& mat = a->materials[m];
        mat.info.name = names[m];
        mat.info.sortKey = (uint8_t)(10 * m);
        mat.info.textureAtlasRowCount = 2;
        mat.info.textureAtlasColumnCount = 2;
        memset(mat.stateBitsEntry, 0xFF, sizeof(mat.stateBitsEntry));
        mat.stateBitsEntry[TECHNIQUE_EMISSIVE] = 1;
        mat.stateBitsEntry[TECHNIQUE_LIT] = 0;
        mat.textureCount = 2;
        mat.constantCount = 2;
        mat.stateBitsCount = 2;
        mat.techniqueSet = &a->set;
        mat.textureTable = a->textures;
        mat.constantTable = a->constants;
        mat.stateBitsTable = a->stateBits;
    }
    a->light = {"light_dynamic", {&i, 0}, 0};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &a->materials[0]}},
                   {ASSET_TYPE_MATERIAL, {.material = &a->materials[1]}},
                   {ASSET_TYPE_LIGHT_DEF, {.lightDef = &a->light}}};
    return FF_WriteInflated(zone);
}

volatile float g_sink;

void UseMaterials()
{
    XAssetHeader headers[16];
    int count = DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_MATERIAL, headers, 16);
    if (count > 16)
        count = 16;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Material* m = headers[i].material;
        sum += (float)R_DrawSurfStandardPrepassSortKey(m);
        for (int j = 0; j < count; ++j)
            sum += Material_Compare(m, headers[j].material) ? 1.0f : 0.0f;
        int index;
        sum += Material_GetTextureIndex(m, 0x20, &index) ? (float)index : 0.0f;
        float value[4] = {};
        if (Material_GetConstantValue(m, 2, value))
            sum += value[0];
        for (int t = 0; t < m->textureCount; ++t)
            if (m->textureTable[t].u.image && m->textureTable[t].u.image->name)
                sum += (float)strlen(m->textureTable[t].u.image->name);
        sum += 1.0f / (float)m->info.textureAtlasRowCount + 1.0f / (float)m->info.textureAtlasColumnCount;
        // Each pass's state bits and arguments, as the pass set-up takes them.
        for (int type = 0; m->techniqueSet && type < TECHNIQUE_COUNT; ++type)
        {
            const MaterialTechnique* t = m->techniqueSet->techniques[type];
            for (int p = 0; t && p < t->passCount; ++p)
            {
                const MaterialPass& pass = t->passArray[p];
                sum += (float)m->stateBitsTable[m->stateBitsEntry[type] + p].loadBits[0];
                const int argCount = pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount;
                for (int a = 0; pass.args && a < argCount; ++a)
                    sum += (float)(pass.args[a].dest + pass.args[a].u.codeConst.index +
                                   pass.args[a].u.codeConst.firstRow + pass.args[a].u.codeConst.rowCount);
            }
        }
    }
    XAssetEntry* light = DB_FindXAssetEntry(ASSET_TYPE_LIGHT_DEF, "light_dynamic");
    if (light && light->zoneIndex && light->asset.header.lightDef->attenuation.image)
        sum += (float)light->asset.header.lightDef->attenuation.image->width;
    g_sink = sum;
}

void SpoilContent(FFStoredFile* file, const uint8_t* data, size_t size)
{
    file->Restore();
    for (size_t i = 0; i + 3 <= size; i += 3)
        file->Set(((size_t)data[i] << 8 | data[i + 1]) % file->BaseSize(), data[i + 2]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool inited;
    static BaseAssets assets;
    static FFStoredFile* file;
    if (!inited)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        file = new FFStoredFile(BaseContent(&assets), "ZYffu100", 411);
        inited = true;
    }
    Material_ResetForTest();
    DB_ResetDatabaseForTest();
    Fuzz_ResetServerStrings();
    DB_MemSetLimitForTest(4u << 20);
    SpoilContent(file, data, size);
    if (DB_LoadZoneBytesForTest(file->Data(), file->Size(), "fuzz", 1))
        UseMaterials();
    return 0;
}
