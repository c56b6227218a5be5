// Materials and light definitions: writer-made zones load back with every field and their shared tables,
// and the loader refuses what the renderer would read past: counts past their tables and an atlas
// without rows or columns.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "database/db_fields.h"
#include "render/r_water_sim.h"
#include "render/render.h"
#include "support/test_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Fixture that holds one set of textures, constants, state bits and techniques, and makes
// materials that point into it. Each Make result refers to the same tables, so a zone with two of
// them shows whether the second shares what the first placed. The tables are members so that they
// outlive the writing of the zone.
class MaterialLoadTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Filled before its data pointer is handed to the image; a later assign could move the
        // bytes.
        pixels_.assign(64, 0x5A);
        image_ = TestImage4x4("~image", pixels_.data());
        // Both textures point at the one image, so the loaded pair can be checked for a shared
        // pointer. Their other fields differ, so entries read in the wrong order or at a wrong
        // offset show up.
        textures_[0] = {0x1234, 'c', 'p', 7, 2, {&image_}};
        textures_[1] = {0x5678, 'n', 'p', 8, 5, {&image_}};
        constants_[0] = {0x42, "colorTint", {1.0f, 0.5f, 0.25f, 2.0f}};
        stateBits_[0] = {{0x11223344, 0x55667788}};
        shader_ = {"vs_lit", nullptr};
        pass_ = {&shader_, 0, 0, 0, 0, nullptr};
        // The chain runs from set_ through technique slot 8 to technique_, its single pass and the
        // shader. The other slots stay null.
        technique_ = {"lit_technique", 0x4, 1, nullptr, nullptr, &pass_};
        set_.name = "~set";
        set_.techniques[8] = &technique_;
    }

    Material Make(const char* name)
    {
        // Cleared first, so a field not set below is zero in the written zone.
        Material m = {};
        m.info.name = name;
        m.info.gameFlags = 0x42;
        m.info.sortKey = 9;
        m.info.textureAtlasRowCount = 2;
        m.info.textureAtlasColumnCount = 3;
        // Eight different bytes, so a swap of bytes or of the two halves changes the value.
        m.info.drawSurf = 0x0102030405060708ull;
        m.info.surfaceTypeBits = 0x80000001;
        m.info.layeredSurfaceTypes = 0x20000002;
        // Slot 8, the only one with a technique, gets entry 0, the sole record in stateBits_. The
        // other slots hold 0xFF.
        for (int i = 0; i < TECHNIQUE_COUNT; ++i)
            m.stateBitsEntry[i] = (uint8_t)(i == 8 ? 0 : 0xFF);
        // These counts match the lengths of the fixture's arrays, 2, 1 and 1. A test that swaps in
        // a table of another length has to set the count with it.
        m.textureCount = 2;
        m.constantCount = 1;
        m.stateBitsCount = 1;
        m.stateFlags = 0x8;
        m.cameraRegion = 2;
        m.techniqueSet = &set_;
        m.textureTable = textures_;
        m.constantTable = constants_;
        m.stateBitsTable = stateBits_;
        // The copy returned carries pointers, not tables, so a caller can change its counts and
        // pointers without touching another material.
        return m;
    }

    std::vector<uint8_t> pixels_;
    GfxImage image_{};
    MaterialTextureDef textures_[2]{};
    MaterialConstantDef constants_[1]{};
    GfxStateBits stateBits_[1]{};
    MaterialVertexShader shader_{};
    MaterialPass pass_{};
    MaterialTechnique technique_{};
    MaterialTechniqueSet set_{};
};

TEST_F(MaterialLoadTest, AMaterialLoadsEveryFieldAndAnotherSharesItsTables)
{
    // Two materials alike but for their names: the first places the tables in the zone and the
    // second refers to them. The light refers to the same image.
    Material a = Make("~a");
    Material b = Make("~b");
    GfxLightDef light = {"~light", {&image_, 3}, 77};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &a}},
                   {ASSET_TYPE_MATERIAL, {.material = &b}},
                   {ASSET_TYPE_LIGHT_DEF, {.lightDef = &light}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");

    Material* m = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~a", false, 0).material;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->info.name, "~a");
    EXPECT_EQ(m->info.gameFlags, 0x42);
    EXPECT_EQ(m->info.sortKey, 9);
    EXPECT_EQ(m->info.textureAtlasRowCount, 2);
    EXPECT_EQ(m->info.textureAtlasColumnCount, 3);
    EXPECT_EQ(m->info.drawSurf, 0x0102030405060708ull);
    EXPECT_EQ(m->info.surfaceTypeBits, 0x80000001u);
    EXPECT_EQ(m->info.layeredSurfaceTypes, 0x20000002u);
    EXPECT_EQ(m->stateBitsEntry[8], 0);
    // Slot 50 stands for the slots without a technique.
    EXPECT_EQ(m->stateBitsEntry[50], 0xFF);
    EXPECT_EQ(m->textureCount, 2);
    EXPECT_EQ(m->constantCount, 1);
    EXPECT_EQ(m->stateBitsCount, 1);
    EXPECT_EQ(m->stateFlags, 0x8);
    EXPECT_EQ(m->cameraRegion, 2);
    // The asserts on pointers stop the test before a null table is read.
    ASSERT_NE(m->textureTable, nullptr);
    EXPECT_EQ(m->textureTable[1].nameHash, 0x5678u);
    EXPECT_EQ(m->textureTable[1].nameStart, 'n');
    EXPECT_EQ(m->textureTable[1].nameEnd, 'p');
    EXPECT_EQ(m->textureTable[1].samplerState, 8);
    EXPECT_EQ(m->textureTable[1].semantic, 5);
    ASSERT_NE(m->textureTable[0].u.image, nullptr);
    EXPECT_STREQ(m->textureTable[0].u.image->name, "~image");
    // One image asset, referenced again by the second texture.
    EXPECT_EQ(m->textureTable[1].u.image, m->textureTable[0].u.image);
    ASSERT_NE(m->constantTable, nullptr);
    EXPECT_EQ(m->constantTable[0].nameHash, 0x42u);
    EXPECT_STREQ(m->constantTable[0].name, "colorTint");
    EXPECT_EQ(m->constantTable[0].literal[3], 2.0f);
    ASSERT_NE(m->stateBitsTable, nullptr);
    EXPECT_EQ(m->stateBitsTable[0].loadBits[1], 0x55667788u);
    ASSERT_NE(m->techniqueSet, nullptr);
    EXPECT_STREQ(m->techniqueSet->name, "~set");
    ASSERT_NE(m->techniqueSet->techniques[8], nullptr);
    EXPECT_EQ(m->techniqueSet->techniques[8]->flags, 0x4);
    EXPECT_STREQ(m->techniqueSet->techniques[8]->passArray[0].vertexShader->name, "vs_lit");

    Material* other = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~b", false, 0).material;
    ASSERT_NE(other, nullptr);
    // Pointers are compared because duplicated tables with equal contents would pass a check of
    // values.
    EXPECT_EQ(other->textureTable, m->textureTable);
    EXPECT_EQ(other->constantTable, m->constantTable);
    EXPECT_EQ(other->stateBitsTable, m->stateBitsTable);
    EXPECT_EQ(other->techniqueSet, m->techniqueSet);

    GfxLightDef* def = DB_FindXAssetHeader(ASSET_TYPE_LIGHT_DEF, "~light", false, 0).lightDef;
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->name, "~light");
    // The light comes last in the zone, yet its image is the one the first material's texture
    // brought in.
    EXPECT_EQ(def->attenuation.image, m->textureTable[0].u.image);
    EXPECT_EQ(def->attenuation.samplerState, 3);
    EXPECT_EQ(def->lmapLookupStart, 77);
}

TEST_F(MaterialLoadTest, TheLoaderRefusesCountsPastTheirTablesAndAnAtlasWithoutRowsOrColumns)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and work only on the
        // material passed in.
        void (*change)(Material* second);
        const char* reason;
    };
    // The shared tables hold 2 textures and 1 constant, so counts of 3 and 2 are each one too
    // many. The cases with a null table keep a count of 1, as a count of 0 would need no table.
    // The atlas starts as 2 rows by 3 columns, and each case clears one of the two.
    const Case cases[] = {
        {"a texture count past the table it shares", [](Material* m) { m->textureCount = 3; },
         "count past the table it points into"},
        {"a constant count past the table it shares", [](Material* m) { m->constantCount = 2; },
         "count past the table it points into"},
        {"textures without a table",
         [](Material* m)
         {
             m->textureTable = nullptr;
             m->textureCount = 1;
         },
         "count past the table it points into"},
        {"constants without a table",
         [](Material* m)
         {
             m->constantTable = nullptr;
             m->constantCount = 1;
         },
         "count past the table it points into"},
        {"an atlas of no rows", [](Material* m) { m->info.textureAtlasRowCount = 0; },
         "texture atlas without rows or columns"},
        {"an atlas of no columns", [](Material* m) { m->info.textureAtlasColumnCount = 0; },
         "texture atlas without rows or columns"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case loads a zone named "z" with the same material names, so what the case before
        // left is cleared first.
        DB_ResetZonesForTest();
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
        // The first material places the tables; the second, changed, refers to them.
        Material first = Make("~first");
        Material second = Make("~second");
        // Only the second material is changed; the first stays valid, so the refusal must come
        // from the second.
        c.change(&second);
        FFZone zone;
        zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &first}},
                       {ASSET_TYPE_MATERIAL, {.material = &second}}};
        EXPECT_CORRUPT_ZONE("z", c.reason, FF_LoadZoneBytes(FF_WriteZone(zone), "z"));
    }
}

TEST_F(MaterialLoadTest, TheTemplateKeyIsStoredAsTwoBigEndianWordsHighFirstAndLoadsAsOneInteger)
{
    // As big-endian words, high first, the key is 01020304 then 05060708, which gives the bytes 1
    // to 8 in order.
    const GfxDrawSurf key = 0x0102030405060708ull;
    const std::vector<uint8_t> stored = FF_WriteRecords(&db_type_GfxDrawSurf, &key, 1, XFILE_BLOCK_VIRTUAL);
    // Checked before the comparison, which would otherwise read past a record that came out too
    // short. The first DB_XFILE_BYTES bytes precede the record and are skipped.
    ASSERT_GE(stored.size(), (size_t)DB_XFILE_BYTES + 8);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(memcmp(stored.data() + DB_XFILE_BYTES, expected, 8), 0);
    // Stored and native sizes are both 8: the key is two 32-bit words in the zone and one 64-bit
    // integer in memory.
    EXPECT_EQ(db_type_GfxDrawSurf.storedSize, 8u);
    EXPECT_EQ(db_type_GfxDrawSurf.nativeSize, 8u);

    // The same bytes inside a material's information record, at its stored offset 8.
    Material m = Make("~key");
    MaterialInfo info = m.info;
    // The name is cleared in a copy, so the record is written without a string and m keeps its own
    // name.
    info.name = nullptr;
    const std::vector<uint8_t> record = FF_WriteRecords(&db_type_MaterialInfo, &info, 1, XFILE_BLOCK_VIRTUAL);
    ASSERT_GE(record.size(), (size_t)DB_XFILE_BYTES + 24);
    EXPECT_EQ(memcmp(record.data() + DB_XFILE_BYTES + 8, expected, 8), 0);
}

// A texture of the water semantic holds its simulation record in place of an image: the record follows
// the texture table, its spectrum and dispersion term M x N values each and its image a reference. A
// material whose first texture is water has no first image.
TEST_F(MaterialLoadTest, AWaterTextureLoadsItsRecordInPlaceOfAnImage)
{
    // Six values each, for a grid of 2 x 3. The three rows of numbers differ, so swapped arrays
    // show: at index 2 they hold 1.0, -0.5 and 102.
    float h0x[6], h0y[6], w[6];
    for (int i = 0; i < 6; ++i)
    {
        h0x[i] = 0.5f * (float)i;
        h0y[i] = -0.25f * (float)i;
        w[i] = 100.0f + (float)i;
    }
    // The record only points at the local arrays and the fixture's image, so they must live until
    // the zone is written. M and N, 2 and 3, have to multiply to the arrays' length.
    water_t water = {
        {1.5f}, h0x, h0y, w, 2, 3, 64.0f, 32.0f, 9.8f, 4.0f, {0.6f, 0.8f}, 0.01f, {1.0f, 2.0f, 3.0f, 4.0f},
        &image_};
    Material m = Make("~water");
    // The second entry is a copy of the fixture's first texture and keeps its image pointer. The
    // first is given its water pointer on the next line, and its semantic says that the union
    // holds water.
    MaterialTextureDef textures[2] = {{0x99, 'w', 'r', 3, TS_WATER_MAP, {}}, textures_[0]};
    textures[0].u.water = &water;
    // The replacement has 2 entries as well, so the count set by Make still fits.
    m.textureTable = textures;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &m}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");

    const Material* loaded = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~water", false, 0).material;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->textureCount, 2);
    const MaterialTextureDef& def = loaded->textureTable[0];
    EXPECT_EQ(def.nameHash, 0x99u);
    EXPECT_EQ(def.samplerState, 3);
    EXPECT_EQ(def.semantic, TS_WATER_MAP);
    const water_t* lw = def.u.water;
    ASSERT_NE(lw, nullptr);
    EXPECT_EQ(lw->writable.floatTime, 1.5f);
    // M and N are asserted before the loop, which reads 2 x 3 = 6 values from each array.
    ASSERT_EQ(lw->M, 2);
    ASSERT_EQ(lw->N, 3);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(lw->H0X[i], h0x[i]) << i;
        EXPECT_EQ(lw->H0Y[i], h0y[i]) << i;
        EXPECT_EQ(lw->wTerm[i], w[i]) << i;
    }
    EXPECT_EQ(lw->Lx, 64.0f);
    EXPECT_EQ(lw->Lz, 32.0f);
    EXPECT_EQ(lw->gravity, 9.8f);
    EXPECT_EQ(lw->windvel, 4.0f);
    EXPECT_EQ(lw->winddir[1], 0.8f);
    EXPECT_EQ(lw->amplitude, 0.01f);
    EXPECT_EQ(lw->codeConstant[3], 4.0f);
    const GfxImage* image = DB_FindXAssetHeader(ASSET_TYPE_IMAGE, "~image", false, 0).image;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(lw->image, image);
    // The second texture, an image, is named through the alias the water's image left.
    EXPECT_EQ(loaded->textureTable[1].u.image, image);

    // Starts at -1, so a 0 afterwards proves that the call wrote it and did not just return null.
    int bytes = -1;
    EXPECT_EQ(Material_FirstImagePixels(loaded, &bytes), nullptr);
    EXPECT_EQ(bytes, 0);
}

// A water record's grid counts past what its block holds, or below 0, are refused as a corrupt zone.
TEST_F(MaterialLoadTest, AWaterGridOutOfRangeIsACorruptZone)
{
    struct Case
    {
        // Signed, so a case can ask for a count below 0.
        int m, n;
        const char* reason;
    };
    // 0x10000 x 0x10000 is 2^32, which wraps to 0 in 32 bits and would then pass for an empty
    // grid. 1000 x 1000 is a count in range, but its 4,000,000 bytes of floats are more than the
    // block holds, so it fails by the other reason.
    const Case cases[] = {{-1, 2, "element count out of range"},
                          {0x10000, 0x10000, "element count out of range"},
                          {1000, 1000, "data past the end of its block"}};
    float values[1] = {0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        // Written as a valid 1 x 1 grid to match the single value behind the three pointers. The
        // bad counts are put into the bytes afterwards, so the writer never has to follow them.
        water_t water = {{0.0f}, values, values, values, 1, 1, 0, 0, 0, 0, {0, 0}, 0, {0, 0, 0, 0}, nullptr};
        Material m = Make("~water");
        MaterialTextureDef textures[1] = {{0x99, 'w', 'r', 3, TS_WATER_MAP, {}}};
        textures[0].u.water = &water;
        m.textureTable = textures;
        m.textureCount = 1;
        FFZone zone;
        zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &m}}};
        // The content is taken before it is wrapped as a file, so that the counts can be found and
        // changed in plain bytes.
        std::vector<uint8_t> content = FF_WriteInflated(zone);
        // The record's grid as stored: M and N right after the dispersion term's code.
        const uint8_t grid[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 1};
        auto at = std::search(content.begin(), content.end(), grid, grid + 12);
        // Without a match the writes below would go past the end of content.
        ASSERT_NE(at, content.end());
        // Steps over the four 0xFF bytes, so at[0] to at[3] are M and at[4] to at[7] are N.
        at += 4;
        for (int b = 0; b < 4; ++b)
        {
            // Highest byte first: 1000 becomes 00 00 03 E8. The cast to unsigned turns -1 into
            // four 0xFF bytes.
            at[b] = (uint8_t)((uint32_t)c.m >> (24 - 8 * b));
            at[4 + b] = (uint8_t)((uint32_t)c.n >> (24 - 8 * b));
        }
        EXPECT_CORRUPT_ZONE("z", c.reason, FF_LoadZoneBytes(FF_WrapFile(content), "z"));
        // Clears the database after each case, since the next one loads a zone and a material with
        // the same names.
        DB_ResetDatabaseForTest();
    }
}
} // namespace
