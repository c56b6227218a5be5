// Materials: the sort order of the material table and the template keys it writes, the built-in
// materials of the graphics defaults and a missing one's fatal text, registration by name, the scorch
// and sidebar images, and the texture and constant lookups.
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"

#include "core/com_print.h"
#include "database/database.h"
#include "render/r_draw2d.h"
#include "render/r_material.h"
#include "render/render.h"
#include "support/test_image.h"
#include "tools/ff_writer.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Material_ResetForTest runs on both sides of each test, and both times while the database fixture
// is up, so that no material state passes from one test to the next.
class MaterialTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Material_ResetForTest();
    }
    void TearDown() override
    {
        Material_ResetForTest();
        DatabaseTest::TearDown();
    }

    // A material built in the test: the fields the comparison reads.
    struct Built
    {
        MaterialVertexShader shader{};
        MaterialPass pass{};
        MaterialTechnique lit{}, emissive{}, prepass{};
        MaterialTechniqueSet set{};
        GfxStateBits stateBits{};
        Material material{};
    };
    // A deque, because Make() returns a pointer into an element and links the element's parts to
    // one another by address. emplace_back on a deque leaves earlier elements where they are,
    // while a growing vector would move them.
    std::deque<Built> built_;

    // The defaults describe a material that is neither lit nor emissive and whose prepass
    // technique has no flags, which gives prepass key 1, so a case names only what it changes.
    // Designated initialisers must follow the order of these fields.
    struct Spec
    {
        const char* name;
        bool lit = false;
        bool emissive = false;
        bool prepass = true; // with a depth-prepass technique
        uint16_t prepassFlags = 0;
        uint8_t sortKey = 0;
        uint8_t gameFlags = 0;
        uint8_t stateFlags = 0;
        const char* shader = "vs";
        const char* set = "set";
    };

    Material* Make(const Spec& s)
    {
        Built& b = built_.emplace_back();
        b.shader.name = s.shader;
        b.pass.vertexShader = &b.shader;
        // All three techniques are filled in, but only those hung in the set below count. They
        // share one pass and so one vertex shader.
        for (MaterialTechnique* t : {&b.lit, &b.emissive, &b.prepass})
        {
            t->name = "t";
            t->passCount = 1;
            t->passArray = &b.pass;
        }
        b.prepass.flags = s.prepassFlags;
        b.set.name = s.set;
        if (s.lit)
            b.set.techniques[TECHNIQUE_LIT] = &b.lit;
        if (s.emissive)
            b.set.techniques[TECHNIQUE_EMISSIVE] = &b.emissive;
        if (s.prepass)
            b.set.techniques[TECHNIQUE_DEPTH_PREPASS] = &b.prepass;
        b.material.info.name = s.name;
        b.material.info.sortKey = s.sortKey;
        b.material.info.gameFlags = s.gameFlags;
        b.material.stateFlags = s.stateFlags;
        b.material.techniqueSet = &b.set;
        // Every technique's one pass takes the one entry of state bits.
        b.material.stateBitsCount = 1;
        b.material.stateBitsTable = &b.stateBits;
        return &b.material;
    }
};

TEST_F(MaterialTest, TheComparisonOrdersMaterialsByItsRulesInTurn)
{
    struct Case
    {
        const char* what;
        Spec first;  // sorts before
        Spec second; // sorts after
    };
    // In every row but the first the names run against the expected order, z before a, so the row
    // passes only if an earlier rule decides. The second row does the same with sort keys, 200
    // before 0, and the last with shaders: vs_b goes before vs_a there because only the set names
    // are compared.
    const Case cases[] = {
        {"names alone", {.name = "a"}, {.name = "b"}},
        {"lit before unlit whatever the sort keys",
         {.name = "z", .lit = true, .sortKey = 200},
         {.name = "a", .emissive = true, .sortKey = 0}},
        {"emissive among unlit even with a higher sort key",
         {.name = "z", .emissive = true, .sortKey = 50},
         {.name = "a", .sortKey = 1}},
        {"lit: the lower sort key",
         {.name = "z", .lit = true, .sortKey = 3},
         {.name = "a", .lit = true, .sortKey = 4}},
        {"lit: game flag 0x2 first",
         {.name = "z", .lit = true, .gameFlags = 0x2},
         {.name = "a", .lit = true}},
        {"unlit: the lower sort key", {.name = "z", .sortKey = 3}, {.name = "a", .sortKey = 4}},
        {"prepass key 0 before 1", {.name = "z", .prepassFlags = 0x4}, {.name = "a"}},
        {"without a prepass technique, key 3 after", {.name = "z"}, {.name = "a", .prepass = false}},
        {"state flag 0x4 makes key 3", {.name = "z"}, {.name = "a", .stateFlags = 0x4}},
        {"state flag 0x8 first", {.name = "z", .stateFlags = 0x8}, {.name = "a"}},
        {"lit: the vertex shader names",
         {.name = "z", .lit = true, .shader = "vs_a"},
         {.name = "a", .lit = true, .shader = "vs_b"}},
        {"emissive: the vertex shader names",
         {.name = "z", .emissive = true, .shader = "vs_a"},
         {.name = "a", .emissive = true, .shader = "vs_b"}},
        {"neither: shaders not compared, set names",
         {.name = "z", .shader = "vs_b", .set = "set_a"},
         {.name = "a", .shader = "vs_a", .set = "set_b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Material* first = Make(c.first);
        Material* second = Make(c.second);
        EXPECT_TRUE(Material_Compare(first, second));
        EXPECT_FALSE(Material_Compare(second, first));
    }
    // Two separate objects with equal fields: neither sorts before the other, so their addresses
    // play no part and the comparison stays a strict order, as a sort requires.
    Material* a = Make({.name = "same"});
    Material* b = Make({.name = "same"});
    EXPECT_FALSE(Material_Compare(a, b));
    EXPECT_FALSE(Material_Compare(b, a));
}

TEST_F(MaterialTest, ThePrepassKeyIsThreeWithoutTheTechniqueOrWithStateFlagFour)
{
    // The value 0x4 acts differently in the two flag words: on the material it gives key 3 even
    // though the prepass technique is there, on the technique it gives key 0. With the technique
    // and neither flag the key is 1.
    EXPECT_EQ(R_DrawSurfStandardPrepassSortKey(Make({.name = "m", .prepass = false})), 3);
    EXPECT_EQ(R_DrawSurfStandardPrepassSortKey(Make({.name = "m", .stateFlags = 0x4})), 3);
    EXPECT_EQ(R_DrawSurfStandardPrepassSortKey(Make({.name = "m", .prepassFlags = 0x4})), 0);
    EXPECT_EQ(R_DrawSurfStandardPrepassSortKey(Make({.name = "m"})), 1);
}

TEST_F(MaterialTest, ChangingTheSortKeyTo200Stores72InTheTemplateKey)
{
    Material* m = Make({.name = "m"});
    // The words start with all seven bits of the primary key set and with other bits around them,
    // so that a key merely ORed in, or a neighbour overwritten, would show.
    m->info.drawSurf = R_DrawSurfFromWords(0x7Fu << 25 | 0x3FFu << 10 | 0x5, 0x12345678);
    Material_ChangeSortKey(m, 200);
    // The material keeps the full 200, but the key in drawSurf has only seven bits for it, and 200
    // - 128 = 72.
    EXPECT_EQ(m->info.sortKey, 200);
    EXPECT_EQ(R_DrawSurfPrimarySortKey(m->info.drawSurf), 72u);
    // The rest of the key stays.
    EXPECT_EQ(R_DrawSurfHighWord(m->info.drawSurf), 72u << 25 | 0x3FFu << 10 | 0x5);
    EXPECT_EQ(R_DrawSurfLowWord(m->info.drawSurf), 0x12345678u);
}

TEST_F(MaterialTest, SortingLoadedMaterialsWritesEachTemplateKeyFromItsPosition)
{
    GfxDefaults_Add();
    // Three of the zone's own: the sun-shadow caster's custom index, the sort key's low seven bits.
    Material* caster =
        Make({.name = "~caster", .lit = true, .sortKey = 200, .gameFlags = 0x40, .set = "~set_lit"});
    // The leading ~ comes after the letters in ASCII, so the names alone would not bring these two
    // to the front of the table.
    Material* plain = Make({.name = "~plain", .sortKey = 5, .set = "~set_unlit"});
    FFZone zone;
    // This image comes from the graphics defaults, so they have to be added before the lookup.
    GfxImage* white = DB_FindXAssetHeader(ASSET_TYPE_IMAGE, "$white", false, 0).image;
    MaterialTextureDef texture = {};
    texture.u.image = white;
    for (Material* m : {caster, plain})
    {
        m->info.textureAtlasRowCount = m->info.textureAtlasColumnCount = 1;
        m->textureCount = 1;
        m->textureTable = &texture;
        zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = m}});
    }
    // The zone goes out to bytes and back, so the table holds loaded copies and not caster and
    // plain themselves; from here on the test goes by names.
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    Material_Sort();
    ASSERT_GT(rgm.materialCount, 2);
    for (int i = 0; i < rgm.materialCount; ++i)
    {
        const Material* m = rgm.sortedMaterials[i];
        SCOPED_TRACE(m->info.name);
        EXPECT_EQ(R_DrawSurfMaterialSortedIndex(m->info.drawSurf), (uint32_t)i);
        // The key keeps the low seven bits of the sort key: 200 becomes 72, while 5 stays 5.
        EXPECT_EQ(R_DrawSurfPrimarySortKey(m->info.drawSurf), m->info.sortKey & 0x7Fu);
        EXPECT_EQ(R_DrawSurfCustomIndex(m->info.drawSurf), (m->info.gameFlags & 0x40) ? 1u : 0u);
        if (i)
        {
            // Equal neighbours are allowed: only a material that sorts strictly before its
            // predecessor fails.
            EXPECT_FALSE(Material_Compare(m, rgm.sortedMaterials[i - 1]));
        }
    }
    // The lit material sorts first of all.
    EXPECT_STREQ(rgm.sortedMaterials[0]->info.name, "~caster");
    EXPECT_EQ(R_DrawSurfPrimarySortKey(rgm.sortedMaterials[0]->info.drawSurf), 72u);
}

TEST_F(MaterialTest, TheBuiltInMaterialsLoadFromTheGraphicsDefaultsInTheirSlots)
{
    GfxDefaults_Add();
    Material_Init();
    // The initialiser copies the slot pointers as they are at this point, so Material_Init has to
    // run first.
    const struct
    {
        Material* slot;
        const char* name;
    } slots[] = {
        {rgm.defaultMaterial, "$default"},
        {rgm.whiteMaterial, "white"},
        {rgm.glareBlindMaterial, "$glare_blind"},
        {rgm.lightCoronaMaterial, "light_corona"},
        {rgm.shellShockBlurredMaterial, "shellshock"},
        {rgm.shellShockFlashedMaterial, "shellshock_flashed"},
        {rgm.cinematicMaterial, "cinematic"},
        {rgm.flameThrowerFXMaterial, "flamethrowerfx_color_distort_overlay_bloom"},
        {rgm.waterSheetingFXMaterial, "watersheeting_color_distort_blur"},
        {rgm.reviveFXMaterial, "revivefx"},
        {rgm.godRaysFilterMaterial, "glow_godrays"},
        {rgm.symmetricFilterMaterial[0], "filter_symmetric_1"},
        {rgm.symmetricFilterMaterial[7], "filter_symmetric_8"},
        {rgm.pixelCostColorCodeMaterial, "pixel_cost_color_code"},
        {rgm.poisonFXMaterial, "poison"},
        {rgm.ropeMaterial, "rope"},
    };
    for (const auto& s : slots)
    {
        ASSERT_NE(s.slot, nullptr) << s.name;
        EXPECT_STREQ(s.slot->info.name, s.name);
    }
    // Every built-in is a material of the zone, not the default cloned under its name.
    for (const char* name : g_builtInMaterialNames)
    {
        SCOPED_TRACE(name);
        // A missing name yields a clone that bears that name, so the name checks above would pass
        // for it; this one would not.
        EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_MATERIAL, name));
        Material* m = Material_RegisterHandle(name, 0);
        EXPECT_EQ(Material_IsDefault(m), !strcmp(name, "$default"));
    }
    EXPECT_EQ(rgm.cinematicMaterial->techniqueSet->cinematic, 1);
    EXPECT_EQ(rgm.whiteMaterial->techniqueSet->cinematic, 0);
}

// The database gives its default for a missing name, so only a lookup that finds nothing at all (the
// hook's) reaches the renderer's own check.
Material* FindAllButShellShock(const char* name)
{
    // The match is exact, so shellshock_flashed would still be found; its slot is null in the test
    // below because Material_Init has stopped by then.
    if (!strcmp(name, "shellshock"))
        return nullptr;
    return DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, true, -1).material;
}

TEST_F(MaterialTest, AMissingBuiltInMaterialIsFatalWithItsName)
{
    GfxDefaults_Add();
    material_registerHook = FindAllButShellShock;
    CaughtComError caught = CatchComError([] { Material_Init(); });
    // Cleared before the first ASSERT, which may leave the test early, so the hook cannot reach
    // later tests.
    material_registerHook = nullptr;
    ASSERT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_FATAL);
    EXPECT_EQ(caught.message, "Could not find material 'shellshock'");
    // The rows before it were loaded in order; the ones after it were not reached.
    ASSERT_NE(rgm.floatZDisplayMaterial, nullptr);
    EXPECT_STREQ(rgm.floatZDisplayMaterial->info.name, "floatz_display");
    EXPECT_EQ(rgm.shellShockBlurredMaterial, nullptr);
    EXPECT_EQ(rgm.shellShockFlashedMaterial, nullptr);
}

TEST_F(MaterialTest, NamesNoZoneHoldsAreTheDefaultClonedUnderTheirNames)
{
    GfxDefaults_Add();
    Material_Init();
    Material* missing = Material_RegisterHandle("~no_such_material", 7);
    ASSERT_NE(missing, nullptr);
    // The clone is an object of its own with its own name, yet Material_IsDefault still reports
    // it, so comparing with rgm.defaultMaterial is not enough to detect a missing material.
    EXPECT_NE(missing, rgm.defaultMaterial);
    EXPECT_STREQ(R_MaterialName(missing), "~no_such_material");
    EXPECT_TRUE(Material_IsDefault(missing));
    // The second argument differs between the two registrations, 7 and then 0, yet the pointer is
    // the same: the clone is found again by its name.
    EXPECT_EQ(Material_RegisterHandle("~no_such_material", 0), missing);
    // An empty name is the renderer's default material itself.
    EXPECT_EQ(Material_RegisterHandle("", 0), rgm.defaultMaterial);
    EXPECT_EQ(Material_RegisterHandle(nullptr, 0), rgm.defaultMaterial);
    EXPECT_STREQ(R_MaterialName(nullptr), "(none)");
    EXPECT_EQ(Material_RegisterRawImage("raw", 0), rgm.defaultMaterial);
    EXPECT_EQ(Material_LoadRawImage("raw", 0), rgm.defaultMaterial);
    // A material of the zone is not the default.
    EXPECT_FALSE(Material_IsDefault(Material_RegisterHandle("console", 0)));
}

TEST_F(MaterialTest, ScorchSlotsTakeTheirOwnImageButNotOneNamedDefaultNorAMaterialWithoutTextures)
{
    // A zone of three scorch materials of its own, loaded before the graphics defaults (whose materials of
    // the same names it then shadows): an image named "DeFault", no textures at all, and an image of its
    // own name.
    std::vector<uint8_t> pixels(64, 0x80);
    GfxImage named = TestImage4x4("DeFault", pixels.data()),
             own = TestImage4x4("~scorch_rock", pixels.data());
    MaterialTextureDef namedTexture = {}, ownTexture = {};
    namedTexture.u.image = &named;
    ownTexture.u.image = &own;
    Material* bark = Make({.name = "terrain_scorch_bark"});
    bark->textureCount = 1;
    bark->textureTable = &namedTexture;
    // Keeps the texture count of 0 that Make() leaves; its slot must then fall back to the
    // terrain_scorch image instead of reading a first texture.
    Material* brick = Make({.name = "terrain_scorch_brick"});
    Material* rock = Make({.name = "terrain_scorch_rock"});
    rock->textureCount = 1;
    rock->textureTable = &ownTexture;
    FFZone zone;
    for (Material* m : {bark, brick, rock})
    {
        m->info.textureAtlasRowCount = m->info.textureAtlasColumnCount = 1;
        m->techniqueSet = nullptr;
        zone.assets.push_back({ASSET_TYPE_MATERIAL, {.material = m}});
    }
    FF_LoadZoneBytes(FF_WriteZone(zone), "z", 1);
    GfxDefaults_Add();
    GfxImage* scorch = DB_FindXAssetHeader(ASSET_TYPE_IMAGE, "terrain_scorch", false, 0).image;
    ASSERT_NE(scorch, nullptr);
    R_InitTerrainScorchTextures();
    EXPECT_EQ(rgm.terrain_scorch_images[0], scorch);
    // Slots 1, 2 and 17 belong to bark, brick and rock. The name check ignores case, so DeFault
    // counts as default and slot 1 gets the fallback.
    EXPECT_EQ(rgm.terrain_scorch_images[1], scorch) << "an image named default in any case";
    EXPECT_EQ(rgm.terrain_scorch_images[2], scorch) << "a material without textures";
    ASSERT_NE(rgm.terrain_scorch_images[17], nullptr);
    // Compared by name, since the loaded image is a copy and not own itself.
    EXPECT_STREQ(rgm.terrain_scorch_images[17]->name, "~scorch_rock");
    // The disc's own scorch materials show the default scorch image.
    EXPECT_EQ(rgm.terrain_scorch_images[30], scorch);
}

TEST_F(MaterialTest, TheSidebarIsTheImageOfTheWideOrNarrowSidebarMaterial)
{
    GfxDefaults_Add();
    R_InitSidebarTextures();
    ASSERT_NE(rgm.splitscreen_sidebars, nullptr);
    EXPECT_STREQ(rgm.splitscreen_sidebars->name, "splitscreen_sidebars");
}

TEST_F(MaterialTest, TheDynamicLightsDefinitionIsTheGraphicsDefaultsLightDynamic)
{
    GfxDefaults_Add();
    R_InitLightDefs();
    ASSERT_NE(rgm.dlightDef, nullptr);
    EXPECT_STREQ(rgm.dlightDef->name, "light_dynamic");
    // A missing definition would also come back under the name asked for, as the end of this test
    // shows, so the name alone does not prove that light_dynamic was loaded.
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_LIGHT_DEF, "light_dynamic"));
    ASSERT_NE(rgm.dlightDef->attenuation.image, nullptr);
    EXPECT_STREQ(rgm.dlightDef->attenuation.image->name, "$white");
    // A name no zone holds is the default definition under that name.
    GfxLightDef* missing = R_RegisterLightDef("~no_such_light");
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->name, "~no_such_light");
    // The default definition given for a missing name has the same attenuation image as
    // light_dynamic, so a light that uses it still has one.
    EXPECT_EQ(missing->attenuation.image, rgm.dlightDef->attenuation.image);
    R_ShutdownLightDefs();
}

TEST_F(MaterialTest, TextureAndConstantLookupsScanTheirTablesInOrder)
{
    MaterialTextureDef textures[3] = {};
    // Two entries carry hash 9, and the one with the lower index, 1, must win.
    textures[0].nameHash = 7;
    textures[1].nameHash = 9;
    textures[2].nameHash = 9;
    MaterialConstantDef constants[2] = {{5, "a", {1, 2, 3, 4}}, {6, "b", {5, 6, 7, 8}}};
    Material* m = Make({.name = "m"});
    m->textureCount = 3;
    m->textureTable = textures;
    m->constantCount = 2;
    m->constantTable = constants;
    // 99 is neither the hit expected below nor the -1 of a miss, so both writes can be seen.
    int index = 99;
    EXPECT_TRUE(Material_GetTextureIndex(m, 9, &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(Material_GetTextureIndex(m, 8, &index));
    EXPECT_EQ(index, -1);
    // On a miss the index pointer may be null; the result alone tells the caller.
    EXPECT_FALSE(Material_GetTextureIndex(m, 8, nullptr));
    float value[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(Material_GetConstantValue(m, 6, value));
    EXPECT_EQ(value[0], 5.0f);
    EXPECT_EQ(value[3], 8.0f);
    // A miss leaves the output alone here, whereas the texture lookup overwrites its index with
    // -1; a caller of this one must set its own default first.
    float untouched[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(Material_GetConstantValue(m, 4, untouched));
    EXPECT_EQ(untouched[0], -1.0f);
    char name[4];
    // Make() was last called for m, so built_.back() is its record. Four bytes are enough for "vs"
    // and its terminator.
    Material_GetVertexShaderName(name, &built_.back().pass, sizeof(name));
    EXPECT_STREQ(name, "vs");
}
} // namespace
