// Images, technique sets and vertex pools: writer-made zones load back with every field, the pointer
// codes resolve, the load hooks run and the GX texture objects hold the arguments they were built with.
#include "support/fastfile_support.h"

#include "core/kx_base.h"
#include "core/pmem.h"
#include "database/database.h"
#include "database/db_gfx.h"
#include "render_back/rb_db.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
// Builds images, technique sets and vertex pools in memory, writes them out as zone content, loads
// that back and compares the result with the source. Image and technique-set tests go through a
// whole zone load and then look the asset up by name, while the name table test calls the two
// set-up hooks directly. Pools have no asset to look up, so their fixture opens the stream itself,
// calls the pool loader and has to cancel the load and close the file afterwards. Damaged input is
// made from a bad source record or by altering the inflated content before it is wrapped again.
class ImageTest : public DatabaseTest
{
};

XAssetHeader Find(XAssetType type, const char* name)
{
    return DB_FindXAssetHeader(type, name, false, 0);
}

// The caller keeps ownership of name and pixels, so both must stay alive until the zone is
// written. Nearly all fields get a value that is neither zero nor shared with a neighbour, so a
// skipped or shifted field shows up in the comparison. The size is set twice because the texture
// and the image keep their own width and height, and bytes goes into the platform slot of
// cardMemory as the pixel byte count.
GfxImage MakeImage(const char* name, GXTexFmt format, uint16_t width, uint16_t height, uint8_t levels,
                   uint8_t* pixels, int bytes)
{
    GfxImage image = {};
    image.mapType = MAPTYPE_2D;
    image.texture.Width = width;
    image.texture.Height = height;
    image.texture.TexelFormat = (uint8_t)format;
    image.texture.Levels = levels;
    image.texture.Dummy = 0x1234;
    image.semantic = 2;
    image.cardMemory.platform = bytes;
    image.width = width;
    image.height = height;
    image.depth = 1;
    image.category = 3;
    image.delayLoadPixels = true;
    image.pixels = pixels;
    image.baseSize = 0x01020304;
    image.streamSlot = 65535;
    image.streaming = 7;
    image.name = name;
    return image;
}

// Gives 1, 8, 15 and so on, wrapped to a byte: index 36 gives 253 and index 37 gives 260, stored
// as 4. As 7 is odd, any 256 neighbouring bytes all differ, so pixels copied from a wrong offset
// fail the compare unless the shift is a multiple of 256.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (uint8_t)(i * 7 + 1);
    return v;
}

TEST_F(ImageTest, ADirectImageLoadsEveryFieldAndBuildsItsTextureObject)
{
    std::vector<uint8_t> pixels = Pattern(256);
    // 64 x 32 texels of four bytes would take 8192 bytes, but the zone carries 256. The load goes
    // by the stated byte count and not by the dimensions, which keeps the test data small.
    GfxImage image = MakeImage("~test_rgba", GX_TF_RGBA8, 64, 32, 4, pixels.data(), 256);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_IMAGE, {.image = &image}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");

    GfxImage* g = Find(ASSET_TYPE_IMAGE, "~test_rgba").image;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "~test_rgba");
    EXPECT_EQ(g->mapType, MAPTYPE_2D);
    EXPECT_EQ(g->semantic, 2);
    EXPECT_EQ(g->cardMemory.platform, 256);
    EXPECT_EQ(g->width, 64);
    EXPECT_EQ(g->height, 32);
    EXPECT_EQ(g->depth, 1);
    EXPECT_EQ(g->category, 3);
    EXPECT_TRUE(g->delayLoadPixels);
    EXPECT_EQ(g->baseSize, 0x01020304u);
    EXPECT_EQ(g->streamSlot, 65535);
    EXPECT_EQ(g->streaming, 7);
    EXPECT_EQ(g->texture.Width, 64);
    EXPECT_EQ(g->texture.Height, 32);
    EXPECT_EQ(g->texture.TexelFormat, GX_TF_RGBA8);
    EXPECT_EQ(g->texture.Levels, 4);
    EXPECT_EQ(g->texture.Dummy, 0x1234);
    EXPECT_EQ(g->texture.Palette, nullptr);
    ASSERT_NE(g->pixels, nullptr);
    // GX takes texture data by 32-byte aligned address, so the loader must align the pixels in
    // their block whatever was placed before them.
    EXPECT_EQ((uintptr_t)g->pixels % 32, 0u);
    EXPECT_EQ(memcmp(g->pixels, pixels.data(), pixels.size()), 0);
    // Load_Texture: the texture's data is the loaded pixels.
    EXPECT_EQ(g->texture.Data, g->pixels);

    const GXTexObj& obj = g->texture.texObj;
    // An exact compare, not a bit test: it proves that the three set-up calls ran and also that
    // the colour-index variant of the init did not.
    EXPECT_EQ(obj.initFlags, GX_TEXOBJ_INIT | GX_TEXOBJ_LOD | GX_TEXOBJ_DATA);
    EXPECT_EQ(obj.image, g->pixels);
    EXPECT_EQ(obj.width, 64);
    EXPECT_EQ(obj.height, 32);
    EXPECT_EQ(obj.format, GX_TF_RGBA8);
    EXPECT_EQ(obj.wrapS, GX_CLAMP);
    EXPECT_EQ(obj.wrapT, GX_CLAMP);
    // Mipmapping follows from the 4 levels given above. It brings the trilinear minifying filter
    // and the bias clamp with it; the one-level images in the next test get plain linear and no
    // clamp.
    EXPECT_EQ(obj.mipmap, 1);
    EXPECT_EQ(obj.minFilt, GX_LIN_MIP_LIN);
    EXPECT_EQ(obj.magFilt, GX_LINEAR);
    EXPECT_EQ(obj.minLod, 0.0f);
    // log2 64 is 6 and log2 32 is 5. The limit comes from the size and not from Levels, as 4
    // levels would have given 3.
    EXPECT_EQ(obj.maxLod, 5.0f); // the smaller of log2 64 and log2 32
    EXPECT_EQ(obj.lodBias, 0.0f);
    EXPECT_EQ(obj.biasClamp, 1);
    EXPECT_EQ(obj.doEdgeLod, 1);
    EXPECT_EQ(obj.maxAniso, GX_ANISO_1);
}

// The palette has no bytes of its own in the zone: it lies behind the texels in the same pixel
// data, and the load has to point the palette record at it.
TEST_F(ImageTest, ColourIndexedImagesSetUpTheirPaletteAfterTheTexels)
{
    struct Case
    {
        GXTexFmt format;
        uint32_t entries;
    };
    // Entries are two bytes wide, so the 256 of C8 take 512 bytes and the 16 of C4 take 32.
    for (Case c : {Case{GX_TF_C8, 256}, Case{GX_TF_C4, 16}})
    {
        SCOPED_TRACE(c.format);
        // Both zones are loaded without a reset between them, so the format goes into the name.
        // With a shared name the second lookup could return the first case's image.
        std::string name = "~test_ci" + std::to_string(c.format);
        // 32 x 32 texels fill 1024 bytes in C8 and half of that in C4. One value serves both
        // because the palette's start is read from the record and not worked out from the format.
        const int texels = 1024;
        // The extra 512 bytes hold the larger of the two palettes; the C4 case uses the first 32
        // of them.
        std::vector<uint8_t> pixels = Pattern(texels + 512);
        vrxPalette palette = {};
        palette.PaletteSize = texels; // where the palette starts, until it is set up
        GfxImage image = MakeImage(name.c_str(), c.format, 32, 32, 1, pixels.data(), (int)pixels.size());
        image.texture.Palette = &palette;
        FFZone zone;
        zone.assets = {{ASSET_TYPE_IMAGE, {.image = &image}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), name.c_str());

        GfxImage* g = Find(ASSET_TYPE_IMAGE, name.c_str()).image;
        ASSERT_NE(g, nullptr);
        const GXTexObj& obj = g->texture.texObj;
        EXPECT_EQ(obj.initFlags, GX_TEXOBJ_INIT_CI | GX_TEXOBJ_LOD | GX_TEXOBJ_DATA);
        EXPECT_EQ(obj.format, c.format);
        EXPECT_EQ(obj.tlutName, 0u);
        EXPECT_EQ(obj.mipmap, 0);
        EXPECT_EQ(obj.minFilt, GX_LINEAR);
        EXPECT_EQ(obj.magFilt, GX_LINEAR);
        EXPECT_EQ(obj.maxLod, 0.0f);
        EXPECT_EQ(obj.biasClamp, 0);
        EXPECT_EQ(obj.doEdgeLod, 1);

        vrxPalette* p = g->texture.Palette;
        ASSERT_NE(p, nullptr);
        // The record has to be the zone's own copy. Getting the test's address back would mean the
        // pointer was carried over rather than loaded.
        EXPECT_NE(p, &palette);
        EXPECT_EQ(p->PaletteFormat, (uint32_t)VRXPAL_RGB5A3);
        // The field changes its meaning during the load: it goes in as the offset 1024 and comes
        // out as the palette's byte size, 512 for C8 and 32 for C4. The set-up must therefore take
        // the start from it before overwriting it.
        EXPECT_EQ(p->PaletteSize, 2 * c.entries);
        EXPECT_EQ(p->PaletteData, g->pixels + texels);
        EXPECT_TRUE(p->InPlace);
        EXPECT_TRUE(p->Dirty);
        EXPECT_EQ(p->TlutObj.lut, g->pixels + texels);
        EXPECT_EQ(p->TlutObj.format, (uint32_t)GX_TL_RGB5A3);
        EXPECT_EQ(p->TlutObj.numEntries, c.entries);
    }
}

// An image with no pixels is still registered and can be found by name. Its texture object stays
// zeroed, so code that binds textures can meet one whose initFlags is 0.
TEST_F(ImageTest, AnImageWithoutPixelsBuildsNoTextureObject)
{
    GfxImage image = MakeImage("~test_empty", GX_TF_I8, 8, 8, 1, nullptr, 0);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_IMAGE, {.image = &image}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    GfxImage* g = Find(ASSET_TYPE_IMAGE, "~test_empty").image;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pixels, nullptr);
    EXPECT_EQ(g->texture.Data, nullptr);
    EXPECT_EQ(g->texture.texObj.initFlags, 0);
}

TEST_F(ImageTest, CorruptImagesEndTheLoad)
{
    std::vector<uint8_t> pixels = Pattern(600);
    vrxPalette palette = {};
    palette.PaletteSize = 200; // 200 + 512 bytes of palette do not fit in 600
    GfxImage image = MakeImage("~test_bad", GX_TF_C8, 16, 16, 1, pixels.data(), 600);
    image.texture.Palette = &palette;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_IMAGE, {.image = &image}}};
    EXPECT_CORRUPT_ZONE("z", "palette outside the image's pixels", FF_LoadZoneBytes(FF_WriteZone(zone), "z"));

    // More pixel bytes than block 6 holds.
    palette.PaletteSize = 0;
    // Makes the image valid again, with no palette and a format that needs none, so the block size
    // altered below is the one thing left to refuse.
    image.texture.Palette = nullptr;
    image.texture.TexelFormat = GX_TF_I8;
    std::vector<uint8_t> content = FF_WriteInflated(zone);
    // The XFile's size of block 6 (after the total and the reserved word).
    size_t at = 8 + 4 * XFILE_BLOCK_PHYSICAL;
    // Sizes are stored big-endian, so these are the two low bytes of the word. They now read
    // 0x0010, which leaves 16 bytes of block 6 for 600 bytes of pixels.
    content[at + 2] = 0;
    content[at + 3] = 0x10;
    EXPECT_CORRUPT_ZONE("z", "data past the end of its block", FF_LoadZoneBytes(FF_WrapFile(content), "z"));

    // A file cut short inside the pixels.
    content = FF_WriteInflated(zone);
    // The content was written afresh above, so its block sizes are right again and the missing 100
    // bytes are the single fault.
    content.resize(content.size() - 100);
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WrapFile(content), "z"); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message, "Fastfile for zone 'z' is corrupt or unreadable.");
}

// Rows are numbered from 1 so that 0 can stand for no match in the case table. Callers must rule
// out 0 first, as Row(0) would point in front of the array.
const tech_ent* Row(int row)
{
    return &techniques[row - 1];
}

// Covers two things at once: a technique used by two sets is stored and loaded once, and the load
// fills in the set-up functions and flag bits that the source records leave empty.
TEST_F(ImageTest, TechniqueSetsLoadWithSharedTechniquesBoundByName)
{
    MaterialTechnique lit = {"lp_r0c0sepa0_m_sm3", 0x20, 0, nullptr, nullptr, nullptr};
    MaterialTechnique missing = {"LM_r0c0_w_sm3", 0, 0, nullptr, nullptr, nullptr};
    MaterialTechnique sky = {"sky_sepa1", 0, 0, nullptr, nullptr, nullptr};
    MaterialTechniqueSet first = {};
    first.name = "mc/test";
    first.techniques[0] = &lit;
    first.techniques[5] = &missing;
    first.techniques[50] = &sky;
    MaterialTechniqueSet cinematic = {};
    cinematic.name = "cinematic";
    // Written as 0 and expected as 1 after the load, while mc/test stays at 0. The loader sets
    // this flag itself, so the stored value must not be relied on.
    cinematic.cinematic = 0;
    cinematic.techniques[8] = &lit; // the same technique: a reference to the first set's copy
    FFZone zone;
    zone.assets = {{ASSET_TYPE_TECHNIQUE_SET, {.techniqueSet = &first}},
                   {ASSET_TYPE_TECHNIQUE_SET, {.techniqueSet = &cinematic}}};
    std::vector<uint8_t> content = FF_WriteInflated(zone);
    std::string bytes(content.begin(), content.end());
    // The first and the last occurrence being the same place means the name, and with it the
    // technique, was written once for the two sets that use it.
    EXPECT_EQ(bytes.find("lp_r0c0sepa0_m_sm3"), bytes.rfind("lp_r0c0sepa0_m_sm3"));
    FF_LoadZoneBytes(FF_WrapFile(content), "z");

    MaterialTechniqueSet* a = Find(ASSET_TYPE_TECHNIQUE_SET, "mc/test").techniqueSet;
    MaterialTechniqueSet* b = Find(ASSET_TYPE_TECHNIQUE_SET, "cinematic").techniqueSet;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->cinematic, 0);
    EXPECT_EQ(b->cinematic, 1);
    // Walks the remaining slots, so a technique loaded into a wrong slot is caught as well as one
    // missing from its own.
    for (int i = 0; i < TECHNIQUE_COUNT; ++i)
    {
        if (i != 0 && i != 5 && i != 50)
        {
            EXPECT_EQ(a->techniques[i], nullptr) << i;
        }
        if (i != 8)
        {
            EXPECT_EQ(b->techniques[i], nullptr) << i;
        }
    }
    MaterialTechnique* t = a->techniques[0];
    ASSERT_NE(t, nullptr);
    // Compares addresses and not contents: the second set must share the first set's technique,
    // since the set-up functions and flags are written into that one copy.
    EXPECT_EQ(b->techniques[8], t);
    EXPECT_STREQ(t->name, "lp_r0c0sepa0_m_sm3"); // the name keeps its token
    // The bit for sepa0 is added to the stored flags, giving 0x820. A loader that assigned it
    // would lose the 0x20 from the file.
    EXPECT_EQ(t->flags, 0x20 | 0x800);
    EXPECT_EQ(t->passCount, 0);
    EXPECT_EQ(t->objSetup, Row(28)->objSetup);
    EXPECT_EQ(t->matSetup, Row(28)->matSetup);
    // Without this the check above would also pass if the row and the technique both held null.
    EXPECT_NE(t->matSetup, nullptr);

    MaterialTechnique* m = a->techniques[5];
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objSetup, missingTechObjSetup);
    EXPECT_EQ(m->matSetup, nullptr);

    MaterialTechnique* s = a->techniques[50];
    ASSERT_NE(s, nullptr);
    // The flag bit is set although no row matched, so flags come from the name alone and not from
    // the row it binds to.
    EXPECT_EQ(s->flags, 0x1000);
    EXPECT_EQ(s->objSetup, missingTechObjSetup);
}

TEST_F(ImageTest, TechniquePassesLoadWithTheirShadersAndCountsWithoutAnArgumentArray)
{
    MaterialVertexShader shader = {"vs_simple", nullptr};
    // Both passes use one shader, so the second pointer has to resolve to a shader already in the
    // zone. The counts 1, 2, 3 and 4 differ so that swapped fields are noticed.
    MaterialPass passes[2] = {{&shader, 0, 0, 0, 0, nullptr}, {&shader, 1, 2, 3, 4, nullptr}};
    MaterialTechnique withPass = {"vertcol_simple", 0, 2, nullptr, nullptr, passes};
    MaterialTechniqueSet set = {};
    set.name = "passes";
    set.techniques[0] = &withPass;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_TECHNIQUE_SET, {.techniqueSet = &set}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    MaterialTechniqueSet* loaded = Find(ASSET_TYPE_TECHNIQUE_SET, "passes").techniqueSet;
    ASSERT_NE(loaded, nullptr);
    const MaterialTechnique* t = loaded->techniques[0];
    ASSERT_EQ(t->passCount, 2);
    ASSERT_NE(t->passArray, nullptr);
    EXPECT_STREQ(t->name, "vertcol_simple");
    EXPECT_STREQ(t->passArray[0].vertexShader->name, "vs_simple");
    ASSERT_NE(t->passArray[1].vertexShader, nullptr);
    EXPECT_STREQ(t->passArray[1].vertexShader->name, "vs_simple");
    EXPECT_EQ(t->passArray[1].perPrimArgCount, 1);
    EXPECT_EQ(t->passArray[1].perObjArgCount, 2);
    EXPECT_EQ(t->passArray[1].stableArgCount, 3);
    EXPECT_EQ(t->passArray[1].customSamplerFlags, 4);
    // Counts without an array: the pass set-up reads no argument of such a pass.
    EXPECT_EQ(t->passArray[1].args, nullptr);
}

// Calls the two hooks on a technique that never was in a zone. They need its name and write the
// set-up pointers and the flags into it, so the checks cover the matching alone.
TEST_F(ImageTest, TechniqueNamesBindTheFirstMatchingRow)
{
    struct Case
    {
        const char* name;
        int row; // 0: no row
        uint16_t flags;
    };
    // The digit after sepa picks the flag: 0 gives 0x800, 1 gives 0x1000 and 2 gives 0x2000, and a
    // name with two tokens gets both, as in 0x2800 in the last case. A bare sepa sets none, as
    // sky_nc_sepa shows.
    const Case cases[] = {
        {"lm_r0c0_fade_nc_w_sm3_sls", 1, 0},
        {"lm_sm_sun_b0c0_w_sm3", 8, 0},
        {"lm_x0c0y1c1_nc_w_sm3", 10, 0},
        {"lp_skin_t0c0_m_sm3_sls_ambb", 19, 0},
        {"lp_t0c0_m_sm3_ambb_sls", 0, 0},
        {"lp_scroll_a0c0_m_sm3", 44, 0},
        {"lp_flag_r0c0_m_sm3", 48, 0},
        {"treecanopy_nc_m_fade", 57, 0},
        {"shadowcookie_caster_m", 72, 0},
        {"lp_r0c0sepa0_m_sm3", 28, 0x800},
        {"sky_sepa1", 0, 0x1000},
        {"sky_nc_sepa", 66, 0},
        {"vertcol_simple", 60, 0},
        {"effect_add_fog", 61, 0},
        {"effect_fog_sepa", 62, 0},
        {"particle_cloud_outdoor_add", 63, 0},
        {"vertcol_simple2d_sepa", 70, 0},
        {"LM_r0c0_w_sm3", 0, 0},
        {"lm_r0c0sepa0sepa2_w_sm3", 8, 0x800 | 0x2000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MaterialTechnique t = {c.name, 0, 0, nullptr, nullptr, nullptr};
        Load_MatSetupMaterialTechniqueWii(&t.matSetup, &t);
        Load_ObjSetupMaterialTechniqueWii(&t.objSetup, &t);
        EXPECT_EQ(t.flags, c.flags);
        EXPECT_STREQ(t.name, c.name);
        if (c.row)
        {
            EXPECT_EQ(t.objSetup, Row(c.row)->objSetup);
            EXPECT_EQ(t.matSetup, Row(c.row)->matSetup);
        }
        else
        {
            EXPECT_EQ(t.objSetup, missingTechObjSetup);
            EXPECT_EQ(t.matSetup, nullptr);
        }
    }
    // Rows 49 to 58 share the lit-model set-ups; 21 rows have a material set-up.
    EXPECT_EQ(Row(57)->objSetup, Row(22)->objSetup);
    // Being bound to a row does not promise a material set-up: row 13 has one, row 1 has null.
    // Callers have to test the pointer even for a known technique.
    EXPECT_EQ(Row(13)->matSetup == nullptr, false);
    EXPECT_EQ(Row(1)->matSetup, nullptr);
    // No backtracking after a star.
    EXPECT_TRUE(PatternMatch("axb", "a*b"));
    // The star stops at the first b, which here is the second character. The pattern is then used
    // up with "ab" still left in the name, and a match must cover the whole name.
    EXPECT_FALSE(PatternMatch("abab", "a*b"));
    EXPECT_FALSE(PatternMatch("abbb", "a*b"));
    // The bracket lists alternatives parted by a bar. The first one here is empty, so "ab" matches
    // with nothing between its letters.
    EXPECT_TRUE(PatternMatch("ab", "a[|x]b"));
    // A question mark needs one character to stand for, and the name has ended.
    EXPECT_FALSE(PatternMatch("a", "a?"));
}

// Pools are loaded straight from a stream: no asset type holds them yet.
class PoolTest : public DatabaseTest
{
  protected:
    // A member and not a local, because the memory file is opened over these bytes and records are
    // still read from them after Begin has returned.
    std::vector<uint8_t> file;
    XBlock blocks[DB_BLOCK_COUNT] = {};
    DBFile* f = nullptr;

    // Leaves the stream ready for a record loader to be called directly. The order matters: the
    // ring buffer and the zone's allocation scope must exist before the load starts, the header
    // comes first in the content and is read before any record, and the push then makes block 4
    // the one being filled.
    void Begin(const std::vector<uint8_t>& content)
    {
        file = FF_WrapFile(content);
        PMem_BeginAlloc("FileBuf", PHYS_ALLOC_HIGH, TRACK_FASTFILE);
        uint8_t* ring = (uint8_t*)PMem_AllocNamed(DB_RING_SIZE, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, "g_fileBuf",
                                                  TRACK_FASTFILE);
        PMem_BeginAlloc("zone", PHYS_ALLOC_LOW, TRACK_FASTFILE);
        f = DB_OpenMemoryFile(file.data(), (int64_t)file.size());
        DB_LoadXFile("", f, "zone", blocks, nullptr, ring, 0);
        DB_LoadXFileHeaderForTest();
        DB_PushStreamPos(XFILE_BLOCK_VIRTUAL);
    }

    // The load is never run to its end here, so it is cancelled while its file is still open. The
    // file is closed next, and the base fixture clears the database last.
    void TearDown() override
    {
        DB_CancelLoadXFile();
        DB_CloseFile(f);
        DatabaseTest::TearDown();
    }
};

TEST_F(PoolTest, SkinAndVertexPoolsLoadByTheirType)
{
    uint8_t weights[6] = {1, 2, 3, 4, 5, 6};
    uint16_t cmds[64];
    for (int i = 0; i < 64; ++i)
        cmds[i] = (uint16_t)(0x0100 + i);
    // One record type serves as skin pool or vertex pool, and its Type decides which pointers are
    // followed. Putting one of each in the array also shows that the loader decides this per
    // element.
    GfxPool pools[2] = {};
    GfxSkinPool& skin = pools[0].skin;
    skin.Type = 4;
    skin.NVerts = 10;
    skin.Weights = weights;
    skin.CmdList = cmds;
    skin.PosGQR = 0x00060006;
    skin.WgtGQR = 0x11223344;
    // Three weights at two bytes each make up the six bytes of the array above.
    skin.NWeights = 3;
    skin.DstPool = 2; // 2 x 64 bytes of commands
    skin.TotalVerts = 12;
    GfxVertexPool& vertex = pools[1].vertex;
    vertex.Type = GFX_POOL_TYPE_VERTEX;
    vertex.NVerts = 20;
    vertex.Ofs = 4;
    vertex.Stride = 24;
    vertex.NComps = 2;
    for (int i = 0; i < 8; ++i)
        vertex.Comps[i] = (uint16_t)(0x1000 * i + 1);
    Begin(FF_WriteRecords(&db_type_GfxPool, pools, 2, XFILE_BLOCK_VIRTUAL));

    GfxPool* loaded = Load_GfxPoolArray(true, nullptr, 2);
    const GfxSkinPool& s = loaded[0].skin;
    EXPECT_EQ(s.Type, 4);
    EXPECT_EQ(s.NVerts, 10);
    EXPECT_EQ(s.PosNorm, nullptr);
    ASSERT_NE(s.Weights, nullptr);
    EXPECT_EQ(memcmp(s.Weights, weights, 6), 0);
    ASSERT_NE(s.CmdList, nullptr);
    EXPECT_EQ(memcmp(s.CmdList, cmds, sizeof(cmds)), 0);
    EXPECT_EQ(s.PosGQR, 0x00060006u);
    EXPECT_EQ(s.WgtGQR, 0x11223344u);
    EXPECT_EQ(s.NWeights, 3);
    // In the file this field counts the 64-byte pieces of the command list, 2 for its 128 bytes.
    // The load replaces it with 255, so the list's size must be taken from it beforehand.
    EXPECT_EQ(s.DstPool, 255); // Load_DstPool
    EXPECT_EQ(s.TotalVerts, 12u);

    const GfxVertexPool& v = loaded[1].vertex;
    EXPECT_EQ(v.Type, GFX_POOL_TYPE_VERTEX);
    EXPECT_EQ(v.NVerts, 20);
    EXPECT_EQ(v.Ofs, 4);
    EXPECT_EQ(v.Stride, 24);
    EXPECT_EQ(v.NComps, 2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v.Comps[i], 0x1000 * i + 1);
    EXPECT_EQ(v.CompNames, nullptr);
    EXPECT_EQ(v.Base, nullptr);
}

// A vertex pool's component names are records of their own, a name and its hash for each component; a
// second pool may name the first's by reference, which must leave its own count of names there.
TEST_F(PoolTest, AVertexPoolsComponentNamesLoadWithTheirHashes)
{
    char position[] = "position", normal[] = "normal";
    ozmString names[2] = {{position, 0x11223344}, {normal, 0x55667788}};
    GfxPool pools[2] = {};
    for (GfxPool& pool : pools)
    {
        pool.vertex.Type = GFX_POOL_TYPE_VERTEX;
        pool.vertex.NComps = 2;
    }
    pools[0].vertex.CompNames = names;
    // Written once with a null name pointer in the second pool. The cases below each alter a copy,
    // so one case's changes do not reach the next.
    const std::vector<uint8_t> base = FF_WriteRecords(&db_type_GfxPool, pools, 2, XFILE_BLOCK_VIRTUAL);
    // Block 4 holds the two pools, then the first pool's names (at 64); the second pool's code is
    // made a reference to them.
    const size_t secondCode = DB_XFILE_BYTES + 32 + 24;
    struct Case
    {
        const char* what;
        uint8_t secondCount;
    };
    for (const Case& c : {Case{"two names", 2}, Case{"three names", 3}})
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> content = base;
        // A pool takes 32 bytes in the file, so two of them end at 64 and the first pool's names
        // start there.
        const uint32_t code = DB_MakeReferenceCode(XFILE_BLOCK_VIRTUAL, 64);
        // Stored big-endian: b = 0 writes the top byte with a shift of 24, and b = 3 writes the
        // lowest with no shift.
        for (int b = 0; b < 4; ++b)
            content[secondCode + b] = (uint8_t)(code >> (24 - 8 * b));
        // The low byte of the second pool's component count. With 2 the reference covers the first
        // pool's names exactly; with 3 it would read one name past them and must be refused.
        content[DB_XFILE_BYTES + 32 + 7] = c.secondCount;
        Begin(content);
        if (c.secondCount == 3)
        {
            EXPECT_CORRUPT_ZONE("zone", "count past the table it points into",
                                Load_GfxPoolArray(true, nullptr, 2));
            // The refused case has to stay last: the break skips the clean-up below and leaves the
            // cancelling and closing to TearDown.
            break;
        }
        GfxPool* loaded = Load_GfxPoolArray(true, nullptr, 2);
        const ozmString* first = loaded[0].vertex.CompNames;
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first[0].Text, "position");
        EXPECT_EQ(first[0].Hash, 0x11223344u);
        EXPECT_STREQ(first[1].Text, "normal");
        EXPECT_EQ(first[1].Hash, 0x55667788u);
        EXPECT_EQ(loaded[1].vertex.CompNames, first);
        // Repeats the steps of TearDown by hand, because Begin for the next case needs a fresh
        // database and would overwrite the file pointer.
        DB_CancelLoadXFile();
        DB_CloseFile(f);
        f = nullptr;
        DatabaseTest::TearDown();
        DatabaseTest::SetUp();
    }
}
} // namespace
