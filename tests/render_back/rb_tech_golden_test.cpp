// Every set-up the technique table binds, each run on a fresh pipe over one material that carries every
// constant and texture the families read, as the pipe decodes the program it leaves: one readable text
// for all of them, kept in tests/render_back/golden/techniques.txt (BRANDVELL_WRITE_GOLDEN=1 writes it).
// A name made from each row's pattern binds that row through both load hooks.
#include "tests/render_back/rb_gx_state_fixture.h"
#include "tests/render_back/rb_light_grid_fixture.h"

#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_light_grid.h"
#include "render/r_model_pose.h"
#include "render/r_utils.h"
#include "render/r_world.h"
#include "render_back/rb_db.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_tech_model.h"
#include "render_back/rb_tech_tev.h"
#include "render_back/rb_tech_unlit.h"
#include "support/tev_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace rbtest;

// An index into source.input.codeImages; the two constants after it index source.input.consts.
constexpr int SHADOWCOOKIE_IMAGE = 18;
constexpr int FADE_CONST = 19;
constexpr int PARTICLE_CLOUD_COLOR_CONST = 17;

// The last alternative of every bracket, '?' as 'r': a name the row's pattern matches, and one no earlier
// row takes (an empty first alternative often makes an earlier row's name, as in "lp[|_flag]_...").
std::string ExampleName(const char* pattern)
{
    // For example "lp[|_flag]_x" gives "lp_flag_x".
    std::string out;
    for (const char* p = pattern; *p; ++p)
    {
        if (*p == '[')
        {
            // Every '[' in a pattern needs its ']', and brackets may not nest: the search takes
            // the first ']' it meets.
            const char* end = strchr(p, ']');
            const char* start = end;
            // Walks back from the ']' to the nearest '|' or to the '[' itself, so a bracket with a
            // single alternative is taken whole.
            while (start[-1] != '|' && start[-1] != '[')
                --start;
            out.append(start, end);
            // Left on the ']', which the loop's own step then passes.
            p = end;
        }
        else if (*p == '?')
            out += 'r';
        else
            out += *p;
    }
    return out;
}

// Set-ups find constants and textures by the hash of their name, so these spellings have to match
// the ones they look for.
const char* const kConstantNames[] = {
    "subLayerBaseScroll", "subLayerMultiplyScroll", "ambientBoost",     "uvScroll",         "waterScroll",
    "waterColor",         "waterOpacity",           "waterLayerScale0", "waterLayerScale1", "waterScroll0",
    "waterScroll1",
};
const char* const kTextureNames[] = {"colorMap", "subLayerBaseTexture", "subLayerMultiplyTexture"};

// Builds one material and one source state that serve every family of set-ups. SetUp and TearDown
// also run in the middle of a test, from Program, so both have to bear being repeated.
class TechGoldenTest : public GxStateTest
{
  protected:
    OneLightGridWorld lightGrid;
    GfxImage images[3]{};
    GfxImage lightmap{};
    GfxImage cookie{};
    MaterialTextureDef textures[3]{};
    std::vector<MaterialConstantDef> constants;
    Material material{};
    MaterialTechnique technique{};

    void SetUp() override
    {
        GxStateTest::SetUp();
        HashConstantAndTextureNames();
        RB_TechModelStaticInit();
        RB_HashUnlitTechniqueNames();
        // The light grid remembers the last setting and boost it loaded. Values that match nothing
        // make each program load its own lights instead of relying on an earlier one's.
        lastLightSettingIndex = -1;
        lastAmbientBoost = -1.0f;

        lightGrid.Install();

        for (int i = 0; i < 4; ++i)
            source.world2ViewMatrix.m[i][i] = 1.0f;
        const int settingIndex = 0;
        // The index travels as the bits of an int in a float slot, so it is copied byte by byte
        // and not converted.
        memcpy(&source.input.consts[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN][3], &settingIndex, sizeof(int));
        // Fixed times, so that scrolling layers come out the same on every run.
        source.input.consts[CONST_SRC_CODE_GAMETIME][0] = -0.5f;
        source.input.consts[CONST_SRC_CODE_GAMETIME][3] = 10.25f;
        source.input.consts[FADE_CONST][0] = 0.5f;
        const float cloud[4] = {1.0f, 0.5f, 0.25f, 0.75f};
        memcpy(source.input.consts[PARTICLE_CLOUD_COLOR_CONST], cloud, sizeof(cloud));
        source.input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY] = &lightmap;
        source.input.codeImages[SHADOWCOOKIE_IMAGE] = &cookie;
        source.receiveShadow = true;
        source.dlights[1].color[0] = source.dlights[1].color[1] = source.dlights[1].color[2] = 1.0f;
        source.dlights[1].origin[2] = 20.0f;
        source.dlights[1].radius = 100.0f;
        // Bit 1 switches on dlights[1], the light filled in above.
        source.dlightsEnabled = 0x2;

        for (int i = 0; i < 3; ++i)
        {
            textures[i].nameHash = R_HashString(kTextureNames[i]);
            textures[i].u.image = &images[i];
        }
        // Each constant gets values of its own, 0.125, 0.25 and 0.375 for the first and 0.1875,
        // 0.375 and 0.5625 for the next, so a set-up that reads the wrong one changes the text.
        float value = 0.125f;
        for (const char* name : kConstantNames)
        {
            constants.push_back({R_HashString(name), "", {value, value * 2, value * 3, 0.5f}});
            value += 0.0625f;
        }
        // Ascending by hash. The values were handed out before the sort, so each stays with its
        // name whatever order the hashes give.
        std::sort(constants.begin(), constants.end(),
                  [](const auto& a, const auto& b) { return a.nameHash < b.nameHash; });
        material.textureCount = 3;
        material.textureTable = textures;
        material.constantCount = uint8_t(constants.size());
        // Points into the vector, so nothing may be added to it after this.
        material.constantTable = constants.data();
        state.material = &material;
        state.technique = &technique;
    }
    void TearDown() override
    {
        lightGrid.Remove();
        lastLightSettingIndex = -1;
        lastAmbientBoost = -1.0f;
        GxStateTest::TearDown();
    }

    // The program a set-up pair leaves on a fresh pipe, as text.
    std::string Program(const char* name, MaterialSetupFunc mat, ObjectSetupFunc obj)
    {
        // The test framework has already run SetUp once; this undoes it and builds a fresh one,
        // which is left standing for the framework's own TearDown.
        TearDown();
        // SetUp appends to this list, so without clearing it each run would add the same names
        // again.
        constants.clear();
        SetUp();
        technique.name = name;
        GfxMatrix world{};
        for (int i = 0; i < 4; ++i)
            world.m[i][i] = 1.0f;
        world.m[3][0] = 8.0f;
        const GfxCmdBufContext context = Context();
        // The material's set-up comes first, so the object's builds on the state it leaves. Some
        // rows have none.
        if (mat)
            mat(context);
        obj(context, &world, 1);
        // State moves down in order: the pending TEV state into the register cache, the cache into
        // the command stream, and the stream into the host's decoded state. Reading before the
        // last step would miss writes.
        vrxPushTevState();
        GPCache.Flush();
        GXFlush();
        const GXHostState& s = GXHostGetState();
        std::ostringstream out;
        for (const std::string& line : tevdump::Stages(s))
            out << line << '\n';
        for (const std::string& line : tevdump::TexGens(s))
            out << line << '\n';
        for (const std::string& line : tevdump::SwapTables(s, 4))
            out << line << '\n';
        // Cast to int, since a byte sent to a stream would print as a character.
        for (int k = 0; k < 4; ++k)
            out << "konst " << k << ": " << int(s.konst[k][0]) << ' ' << int(s.konst[k][1]) << ' '
                << int(s.konst[k][2]) << ' ' << int(s.konst[k][3]) << '\n';
        for (const std::string& line : tevdump::Channels(s))
            out << line << '\n';
        for (const std::string& line : tevdump::Lights(s))
            out << line << '\n';
        out << "fog " << tevdump::FogType(s) << '\n';
        return out.str();
    }
};

TEST_F(TechGoldenTest, EachRowsExampleNameBindsItsRowThroughBothHooks)
{
    for (int row = 0; row < TECHNIQUE_TABLE_ROWS; ++row)
    {
        // Has to outlive the technique below, which only borrows its characters.
        const std::string name = ExampleName(techniques[row].name);
        MaterialTechnique t{};
        t.name = name.c_str();
        MaterialSetupFunc mat = nullptr;
        ObjectSetupFunc obj = nullptr;
        Load_MatSetupMaterialTechniqueWii(&mat, &t);
        Load_ObjSetupMaterialTechniqueWii(&obj, &t);
        // Rows are counted from 1 in the messages, as in the golden file's titles. A name that an
        // earlier row also matches would bind that row and fail here.
        EXPECT_EQ(obj, techniques[row].objSetup) << "row " << row + 1 << ' ' << name;
        EXPECT_EQ(mat, techniques[row].matSetup) << "row " << row + 1 << ' ' << name;
    }
}

TEST_F(TechGoldenTest, TheTableBinds62ObjectAnd21MaterialSetUps)
{
    // Sets, because many rows share a set-up and each is to be counted once.
    std::set<ObjectSetupFunc> objects;
    std::set<MaterialSetupFunc> materials;
    for (const tech_ent& row : techniques)
    {
        objects.insert(row.objSetup);
        // Rows without a material set-up hold null, which would otherwise count as one more.
        if (row.matSetup)
            materials.insert(row.matSetup);
    }
    EXPECT_EQ(objects.size(), 62u);
    EXPECT_EQ(materials.size(), 21u);
    // The fallback for unmatched names is no row's set-up, so the golden test adds it by hand.
    EXPECT_EQ(objects.count(missingTechObjSetup), 0u);
}

TEST_F(TechGoldenTest, EverySetUpLeavesTheProgramOfTheGoldenFile)
{
    std::string text;
    // Rows with the same pair of set-ups print one program, under the title of the first such row.
    std::set<std::pair<MaterialSetupFunc, ObjectSetupFunc>> programs;
    auto add = [&](const std::string& title, const char* name, MaterialSetupFunc mat, ObjectSetupFunc obj)
    {
        if (!programs.insert({mat, obj}).second)
            return;
        text += "== " + title + ' ' + name + (mat ? " (material and object set-up)" : " (object set-up)") +
                '\n' + Program(name, mat, obj) + '\n';
    };
    std::vector<std::string> names;
    // Reserved in full because technique.name keeps a pointer into these strings, and a vector
    // that grew would move them.
    names.reserve(TECHNIQUE_TABLE_ROWS);
    for (int row = 0; row < TECHNIQUE_TABLE_ROWS; ++row)
    {
        names.push_back(ExampleName(techniques[row].name));
        add("row " + std::to_string(row + 1), names.back().c_str(), techniques[row].matSetup,
            techniques[row].objSetup);
    }
    add("no row", "unmatched", nullptr, missingTechObjSetup);

    const std::string path =
        std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../tests/render_back/golden/techniques.txt";
    // Writing the file ends the test without comparing anything, so a second run without the
    // variable is what checks it.
    if (const char* write = getenv("BRANDVELL_WRITE_GOLDEN"); write && *write == '1')
    {
        // Binary here and in the read below, so that line ends stay the same on every platform.
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}
} // namespace
