// Technique passes and their shader arguments: writer-made zones load back with every pass, argument and
// state-bits entry; the loader refuses stored indices the pass set-up and the techniques would take past
// what they index; and the builder's name hashes are the renderer's, bytes above 0x7F included.
#include "support/fastfile_support.h"

#include "database/database.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "support/test_image.h"

#include <cstring>

namespace
{
MaterialShaderArgument CodeArg(uint16_t dest, uint16_t index, uint8_t firstRow, uint8_t rowCount,
                               uint16_t type = MTL_ARG_CODE_VERTEX_CONST)
{
    MaterialShaderArgument arg{};
    arg.type = type;
    arg.dest = dest;
    arg.u.codeConst = {index, firstRow, rowCount};
    return arg;
}

// A technique set of a lit technique of two passes (the first with per-primitive, per-object and
// stable arguments) and an unlit one of one pass, and a material of the set with a state-bits entry a
// pass.
class TechniqueLoadTest : public DatabaseTest
{
  public:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Build();
    }

    void Build()
    {
        pixels_.assign(64, 0x5A);
        image_ = TestImage4x4("~image", pixels_.data());
        for (MaterialTextureDef& def : textures_)
            def = {0x1234, 'c', 'p', 0x12, 2, {&image_}};

        shader_ = {"vs_lit", nullptr};
        // The index's two bytes and the rows all differ, so a union swapped as one word shows.
        args_[0] = CodeArg(4, 0x0072, 1, 3);
        args_[1] = CodeArg(8, 0x0005, 0, 1);
        args_[2] = CodeArg(0x0102, 0x0304, 0x05, 0x06, 7); // a type the loader does not check
        args_[3] = CodeArg(255, 138, 0, 1);
        args_[4] = CodeArg(12, 103, 0, 4);
        litPasses_[0] = {&shader_, 2, 1, 2, 0x9, args_};
        litPasses_[1] = {&shader_, 0, 0, 0, 0, nullptr};
        unlitPass_ = {&shader_, 0, 0, 0, 0, nullptr};
        lit_ = {"lp_r0c0_m_sm3", 0, 2, nullptr, nullptr, litPasses_};
        unlit_ = {"vertcol_simple2d", 0, 1, nullptr, nullptr, &unlitPass_};
        set_.name = "~set";
        set_.techniques[TECHNIQUE_LIT] = &lit_;
        set_.techniques[TECHNIQUE_UNLIT] = &unlit_;
        stateBits_[0] = {{0x11, 0x12}};
        stateBits_[1] = {{0x21, 0x22}};
        stateBits_[2] = {{0x31, 0x32}};

        material_.info.name = "~material";
        material_.info.textureAtlasRowCount = 1;
        material_.info.textureAtlasColumnCount = 1;
        memset(material_.stateBitsEntry, 0xFF, sizeof(material_.stateBitsEntry));
        material_.stateBitsEntry[TECHNIQUE_UNLIT] = 0;
        material_.stateBitsEntry[TECHNIQUE_LIT] = 1;
        material_.stateBitsCount = 3;
        material_.stateBitsTable = stateBits_;
        material_.textureCount = 1;
        material_.textureTable = textures_;
        material_.techniqueSet = &set_;
    }

    void Load()
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_MATERIAL, {.material = &material_}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    }

    std::vector<uint8_t> pixels_;
    GfxImage image_{};
    MaterialTextureDef textures_[9]{};
    MaterialVertexShader shader_{};
    MaterialShaderArgument args_[5]{};
    MaterialPass litPasses_[2]{};
    MaterialPass unlitPass_{};
    MaterialTechnique lit_{}, unlit_{};
    MaterialTechniqueSet set_{};
    GfxStateBits stateBits_[3]{};
    Material material_{};
};

TEST_F(TechniqueLoadTest, PassesLoadWithTheirArgumentsMemberByMemberAndTheMaterialsStateBits)
{
    Load();
    const Material* m = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~material", false, 0).material;
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->techniqueSet, nullptr);
    const MaterialTechnique* t = m->techniqueSet->techniques[TECHNIQUE_LIT];
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->passCount, 2);
    const MaterialPass& pass = t->passArray[0];
    EXPECT_STREQ(pass.vertexShader->name, "vs_lit");
    EXPECT_EQ(pass.perPrimArgCount, 2);
    EXPECT_EQ(pass.perObjArgCount, 1);
    EXPECT_EQ(pass.stableArgCount, 2);
    EXPECT_EQ(pass.customSamplerFlags, 0x9);
    ASSERT_NE(pass.args, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const MaterialShaderArgument& arg = pass.args[i];
        EXPECT_EQ(arg.type, args_[i].type);
        EXPECT_EQ(arg.dest, args_[i].dest);
        EXPECT_EQ(arg.u.codeConst.index, args_[i].u.codeConst.index);
        EXPECT_EQ(arg.u.codeConst.firstRow, args_[i].u.codeConst.firstRow);
        EXPECT_EQ(arg.u.codeConst.rowCount, args_[i].u.codeConst.rowCount);
    }
    EXPECT_EQ(t->passArray[1].args, nullptr);

    // The stored argument is big-endian member by member: type, dest, index, then the two row bytes.
    const std::vector<uint8_t> stored =
        FF_WriteRecords(&db_type_MaterialShaderArgument, &args_[2], 1, XFILE_BLOCK_VIRTUAL);
    ASSERT_GE(stored.size(), (size_t)DB_XFILE_BYTES + 8);
    const uint8_t expected[8] = {0, 7, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(stored.data() + DB_XFILE_BYTES, expected, 8), 0);

    EXPECT_EQ(m->stateBitsEntry[TECHNIQUE_LIT], 1);
    EXPECT_EQ(m->stateBitsCount, 3);
    EXPECT_EQ(m->stateBitsTable[m->stateBitsEntry[TECHNIQUE_LIT] + 1].loadBits[1], 0x32u);
    EXPECT_EQ(m->techniqueSet->techniques[TECHNIQUE_UNLIT]->passCount, 1);
}

// A vertex shader's program follows the shader in place, its one byte after the shader's name; another
// shader may name the same program by reference.
TEST_F(TechniqueLoadTest, AVertexShadersProgramLoadsInPlace)
{
    uint8_t program = 0xA5;
    shader_.prog.program = &program;
    MaterialVertexShader other = {"vs_other", {&program}};
    litPasses_[1].vertexShader = &other;
    Load();
    const Material* m = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~material", false, 0).material;
    ASSERT_NE(m, nullptr);
    const MaterialTechnique* t = m->techniqueSet->techniques[TECHNIQUE_LIT];
    const MaterialVertexShader* lit = t->passArray[0].vertexShader;
    ASSERT_NE(lit->prog.program, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(lit->prog.program), 0xA5);
    const MaterialVertexShader* second = t->passArray[1].vertexShader;
    EXPECT_STREQ(second->name, "vs_other");
    EXPECT_EQ(second->prog.program, lit->prog.program);
    // The unlit pass names the lit pass's shader, program and all.
    EXPECT_EQ(m->techniqueSet->techniques[TECHNIQUE_UNLIT]->passArray[0].vertexShader, lit);

    // Stored: the name's code, then the program's.
    const std::vector<uint8_t> stored =
        FF_WriteRecords(&db_type_MaterialVertexShader, &shader_, 1, XFILE_BLOCK_VIRTUAL);
    ASSERT_GE(stored.size(), (size_t)DB_XFILE_BYTES + 8 + 7 + 1);
    const uint8_t expected[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(stored.data() + DB_XFILE_BYTES, expected, 8), 0);
    EXPECT_EQ(memcmp(stored.data() + DB_XFILE_BYTES + 8, "vs_lit", 7), 0);
    EXPECT_EQ(stored[DB_XFILE_BYTES + 15], 0xA5);
}

TEST_F(TechniqueLoadTest, StoredIndicesPastWhatTheyIndexAreRefusedAsACorruptZone)
{
    struct Case
    {
        const char* what;
        void (*change)(TechniqueLoadTest* f);
        const char* reason; // null: the zone loads
    };
    const Case cases[] = {
        {"8 textures, one a map", [](TechniqueLoadTest* f) { f->material_.textureCount = 8; }, nullptr},
        {"9 textures", [](TechniqueLoadTest* f) { f->material_.textureCount = 9; },
         "material with more textures than the pipe has maps"},
        {"rows to the last slot", [](TechniqueLoadTest* f) { f->args_[1] = CodeArg(252, 5, 0, 4); }, nullptr},
        {"rows past the last slot", [](TechniqueLoadTest* f) { f->args_[1] = CodeArg(253, 5, 0, 4); },
         "shader argument past the last vertex constant"},
        {"a stable argument past the last slot",
         [](TechniqueLoadTest* f) { f->args_[4] = CodeArg(256, 5, 0, 1); },
         "shader argument past the last vertex constant"},
        // A row count of 0 still fills its own slot.
        {"no rows at slot 256", [](TechniqueLoadTest* f) { f->args_[1] = CodeArg(256, 5, 0, 0); },
         "shader argument past the last vertex constant"},
        {"code index 139", [](TechniqueLoadTest* f) { f->args_[0] = CodeArg(4, 139, 0, 1); },
         "shader argument of a code constant past the last"},
        {"code index 0xFFFF", [](TechniqueLoadTest* f) { f->args_[3] = CodeArg(0, 0xFFFF, 0, 1); },
         "shader argument of a code constant past the last"},
        {"matrix rows 1 to 4", [](TechniqueLoadTest* f) { f->args_[0] = CodeArg(4, 110, 1, 4); },
         "shader argument past its matrix's last row"},
        {"matrix row 4 with no count", [](TechniqueLoadTest* f) { f->args_[0] = CodeArg(4, 110, 4, 0); },
         "shader argument past its matrix's last row"},
        {"a plain constant of rows past 4", [](TechniqueLoadTest* f) { f->args_[0] = CodeArg(4, 102, 2, 4); },
         nullptr},
        {"another type is not read",
         [](TechniqueLoadTest* f) { f->args_[2] = CodeArg(0xFFFF, 0xFFFF, 9, 9, 5); }, nullptr},
        {"the lit passes past the state bits",
         [](TechniqueLoadTest* f) { f->material_.stateBitsEntry[TECHNIQUE_LIT] = 2; },
         "state bits entry past the material's state bits"},
        {"state bits without a table", [](TechniqueLoadTest* f) { f->material_.stateBitsTable = nullptr; },
         "count past the table it points into"},
        {"an entry of 0xFF",
         [](TechniqueLoadTest* f) { f->material_.stateBitsEntry[TECHNIQUE_UNLIT] = 0xFF; },
         "state bits entry past the material's state bits"},
        {"an unlit technique without passes at the count",
         [](TechniqueLoadTest* f)
         {
             f->unlit_.passCount = 0;
             f->material_.stateBitsEntry[TECHNIQUE_UNLIT] = 3;
         },
         "state bits entry past the material's state bits"},
        {"another technique without passes at 0xFF",
         [](TechniqueLoadTest* f)
         {
             f->lit_.passCount = 0;
             f->material_.stateBitsEntry[TECHNIQUE_LIT] = 0xFF;
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DB_ResetZonesForTest();
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
        Build();
        c.change(this);
        if (c.reason)
        {
            EXPECT_CORRUPT_ZONE("z", c.reason, Load());
        }
        else
        {
            Load();
            EXPECT_NE(DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~material", false, 0).material, nullptr);
        }
    }
}

TEST_F(TechniqueLoadTest, TheRenderersNameHashIsTheBuildersWithBytesAbove0x7F)
{
    const char* const names[] = {"colorMap", "\xc1", "\xe9tat\xff", "subLayerBase\x80\x9f\xa0\xfe",
                                 "\x7f\x80"};
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(R_HashString(name), FF_MaterialNameHash(name));
    }
    // A folded byte from 0x80 on is negative: its sign fills the high bits.
    EXPECT_EQ(FF_MaterialNameHash("\xc1"), 0xffffffe1u);
    // Folding sets bit 0x20 of every byte, above 0x7F as below.
    EXPECT_EQ(FF_MaterialNameHash("\xc9TAT\xdf"), FF_MaterialNameHash("\xe9tat\xff"));

    // A loaded material's texture stored under the builder's hash is found by the renderer's.
    const char* name = "\xe9tat\xff";
    textures_[0].nameHash = FF_MaterialNameHash(name);
    Load();
    const Material* m = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "~material", false, 0).material;
    ASSERT_NE(m, nullptr);
    int index = -1;
    EXPECT_TRUE(Material_GetTextureIndex(m, R_HashString("\xc9TAT\xdf"), &index));
    EXPECT_EQ(index, 0);
}
} // namespace
