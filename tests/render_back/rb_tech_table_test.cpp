// The technique table's compiled lookup against the plain scan of its patterns, the separate-alpha tokens
// taken out of a name, and what the two load hooks leave on a technique.
#include "core/q_shared.h"
#include "database/xasset.h"
#include "render_back/rb_db.h"
#include "support/heap_count.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class TechTableTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        RB_CompileTechniquePatterns();
    }
};

// The first row whose pattern matches, by PatternMatch over the rows in order; -1 for none.
int ScannedRow(const char* name)
{
    for (int row = 0; row < TECHNIQUE_TABLE_ROWS; ++row)
        if (PatternMatch(name, techniques[row].name))
            return row;
    return -1;
}

// Every choice of every bracket's alternatives, '?' left in place.
void Expand(const std::string& pattern, size_t from, const std::string& made, std::vector<std::string>& out)
{
    size_t open = pattern.find('[', from);
    if (open == std::string::npos)
    {
        out.push_back(made + pattern.substr(from));
        return;
    }
    size_t close = pattern.find(']', open);
    std::string prefix = made + pattern.substr(from, open - from);
    size_t alt = open + 1;
    for (;;)
    {
        size_t end = pattern.find_first_of("|]", alt);
        Expand(pattern, close + 1, prefix + pattern.substr(alt, end - alt), out);
        if (end == close)
            return;
        alt = end + 1;
    }
}

// The plain way of taking the tokens out, which the one copy in place must agree with: for each digit in
// order, the first "sepa" and that digit cut from the text the earlier ones left.
std::string TokensTakenOut(std::string name, uint16_t* flags)
{
    for (int n = 0; n < 4; ++n)
    {
        size_t at = name.find("sepa" + std::to_string(n));
        if (at == std::string::npos)
            continue;
        name.erase(at, 5);
        *flags |= (uint16_t)(MTL_TECHFLAG_SEPA0 << n);
    }
    return name;
}

// Names around every expansion of every pattern: each '?' as a letter, a digit, an underscore and a '?',
// then each one changed in one character (replaced, dropped, its case turned), cut short at every length,
// and extended by a character or by a token a later or earlier row carries.
std::vector<std::string> NamesAroundThePatterns()
{
    std::vector<std::string> expansions;
    for (const tech_ent& row : techniques)
        Expand(row.name, 0, "", expansions);
    std::vector<std::string> names;
    const char wildcardFills[] = {'x', '1', '_', '?'};
    const char replacements[] = {'_', 'a', '0', 'X'};
    const char* extensions[] = {"_", "a", "0", "_sls", "_ambb", "_sepa", "_fade", "2c2"};
    for (const std::string& expansion : expansions)
    {
        for (char fill : wildcardFills)
        {
            std::string base = expansion;
            for (char& c : base)
                if (c == '?')
                    c = fill;
            names.push_back(base);
            for (size_t i = 0; i < base.size(); ++i)
            {
                for (char r : replacements)
                {
                    if (r == base[i])
                        continue;
                    std::string changed = base;
                    changed[i] = r;
                    names.push_back(changed);
                }
                names.push_back(base.substr(0, i) + base.substr(i + 1));
                names.push_back(base.substr(0, i));
                if (isalpha((unsigned char)base[i]))
                {
                    std::string cased = base;
                    cased[i] = (char)toupper((unsigned char)cased[i]);
                    names.push_back(cased);
                }
            }
            for (const char* extension : extensions)
                names.push_back(base + extension);
            if (expansion.find('?') == std::string::npos)
                break; // the other fills only matter where there are wildcards
        }
    }
    return names;
}

TEST_F(TechTableTest, CompiledLookupGivesTheScansRowForNamesAroundEveryPattern)
{
    std::vector<std::string> names = NamesAroundThePatterns();
    ASSERT_GT(names.size(), 100000u);
    int differences = 0;
    for (const std::string& name : names)
    {
        int scanned = ScannedRow(name.c_str());
        int found = RB_FindTechniqueRow(name.c_str());
        if (found != scanned && ++differences <= 10)
            ADD_FAILURE() << name << ": row " << found + 1 << ", the scan's " << scanned + 1;
    }
    EXPECT_EQ(differences, 0);
}

TEST_F(TechTableTest, NamedExamplesFindTheirRows)
{
    const struct
    {
        const char* searchName;
        int row; // 1 to 72, 0 for none
    } cases[] = {
        {"lm_r0c0_fade_nc_w_sm3_sls", 1},
        {"lm_sm_sun_b0c0_w_sm3", 8},
        {"lm_x0c0y1c1_nc_w_sm3", 10},
        {"lm_sm_spot_a0c0b1c1z2c2_fade_nc_w_sm3", 11},
        {"lp_skin_t0c0_m_sm3_sls_ambb", 19},
        {"lp_t0c0_m_sm3_ambb_sls", 0},
        {"lp_scroll_a0c0_m_sm3", 44},
        {"lp_flag_r0c0_m_sm3", 48},
        {"treecanopy_nc_m_fade", 57},
        {"shadowcookie_caster_m", 72},
        {"lp_r0c0_m_sm3", 28},
        {"sky_", 0},
        {"sky_nc_sepa", 66},
        {"vertcol_simple", 60},
        {"effect_add_fog", 61},
        {"effect_fog_sepa", 62},
        {"particle_cloud_outdoor_add", 63},
        {"particle_cloud_outdoor", 64},
        {"vertcol_simple2d_sepa", 70},
        {"LM_r0c0_w_sm3", 0},
        {"", 0},
        {"lm", 0},
        {"lm_r0c0_w_sm3_", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.searchName);
        EXPECT_EQ(RB_FindTechniqueRow(c.searchName), c.row - 1);
        EXPECT_EQ(ScannedRow(c.searchName), c.row - 1);
    }
}

TEST_F(TechTableTest, PatternMatchStarStopsAtTheFirstEqualCharacter)
{
    const struct
    {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"axb", "a*b", true},     {"abab", "a*b", false},    {"abbb", "a*b", false},   {"ab", "a*b", true},
        {"ab", "a[|x]b", true},   {"axb", "a[|x]b", true},   {"ayb", "a[|x]b", false}, {"a", "a?", false},
        {"a?", "a?", true},       {"ab", "a[b", false},      {"", "", true},           {"a", "", false},
        {"xyz", "[x|xy]z", true}, {"xz", "[x|xy]?z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternMatch(c.name, c.pattern), c.match) << c.name << " against " << c.pattern;
}

TEST_F(TechTableTest, FixupSepaTakesEachTokenOutOfTheTextTheEarlierOnesLeft)
{
    const char* names[] = {
        "lp_r0c0sepa0_m_sm3",
        "sky_sepa1",
        "sky_nc_sepa",
        "lm_r0c0sepa0sepa2_w_sm3",
        "sepa3sepa2sepa1sepa0",
        "sepa0sepa0",
        "sesepa0pa1", // taking out sepa0 joins a sepa1
        "sepsepa1a0", // and sepa1 a sepa0, looked for before it: not taken out
        "sepa4sepa",
        "sepa",
        "sepa0",
        "xsepa",
        "",
    };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        uint16_t expectedFlags = 0x0004;
        std::string expected = TokensTakenOut(name, &expectedFlags);
        MaterialTechnique t = {name, 0x0004, 0, nullptr, nullptr, nullptr};
        EXPECT_EQ(FixupSepa(&t), expected);
        EXPECT_EQ(t.flags, expectedFlags);
        EXPECT_EQ(FixupSepa(&t), expected);
        EXPECT_EQ(t.flags, expectedFlags);
        EXPECT_STREQ(t.name, name);
    }
    MaterialTechnique unnamed = {nullptr, 0, 0, nullptr, nullptr, nullptr};
    EXPECT_STREQ(FixupSepa(&unnamed), "");
}

TEST_F(TechTableTest, FixupSepaTakes1023CharactersAndDropsOn1024)
{
    std::string longest(1018, 'a');
    longest += "sepa2";
    MaterialTechnique t = {longest.c_str(), 0, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(std::string(FixupSepa(&t)), std::string(1018, 'a'));
    EXPECT_EQ(t.flags, 0x2000);
    std::string over(1024, 'a');
    t.name = over.c_str();
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Attempted to overrun string in call to va()",
                     FixupSepa(&t));
}

// The hooks of generated names, each alone and both in the loader's order, against the scan of the
// name with its tokens taken out.
TEST_F(TechTableTest, EachHookBindsTheScansRowWhateverCameBefore)
{
    std::vector<std::string> names;
    for (const tech_ent& row : techniques)
        Expand(row.name, 0, "", names);
    for (std::string& name : names)
        for (char& c : name)
            if (c == '?')
                c = 'q';
    for (size_t i = 0; i < names.size(); i += 3)
        names[i].insert(names[i].size() / 2, "sepa" + std::to_string(i % 4));
    names.push_back("no_such_technique");
    auto expectRow = [](const MaterialTechnique& t, int row, bool hasMat, bool hasObj)
    {
        if (hasMat)
        {
            EXPECT_EQ(t.matSetup, row < 0 ? nullptr : techniques[row].matSetup) << t.name;
        }
        if (hasObj)
        {
            EXPECT_EQ(t.objSetup, row < 0 ? missingTechObjSetup : techniques[row].objSetup) << t.name;
        }
    };
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& name = names[i];
        const std::string& other = names[(i * 7 + 5) % names.size()];
        uint16_t flags = 0;
        int row = ScannedRow(TokensTakenOut(name, &flags).c_str());
        MaterialTechnique t = {name.c_str(), 0, 0, nullptr, nullptr, nullptr};
        Load_MatSetupMaterialTechniqueWii(&t.matSetup, &t);
        Load_ObjSetupMaterialTechniqueWii(&t.objSetup, &t);
        expectRow(t, row, true, true);
        EXPECT_EQ(t.flags, flags) << name;
        // The object hook alone, after the material hook bound another name.
        MaterialTechnique before = {other.c_str(), 0, 0, nullptr, nullptr, nullptr};
        Load_MatSetupMaterialTechniqueWii(&before.matSetup, &before);
        MaterialTechnique alone = {name.c_str(), 0, 0, nullptr, nullptr, nullptr};
        Load_ObjSetupMaterialTechniqueWii(&alone.objSetup, &alone);
        expectRow(alone, row, false, true);
        EXPECT_EQ(alone.flags, flags) << name;
    }
}

TEST_F(TechTableTest, ObjectHookBindsTheTextItIsGivenNotTheMaterialHooks)
{
    // One technique whose name's text is rewritten in place between the hooks.
    char text[32] = "vertcol_simple";
    MaterialTechnique t = {text, 0, 0, nullptr, nullptr, nullptr};
    Load_MatSetupMaterialTechniqueWii(&t.matSetup, &t);
    strcpy(text, "vertcol_simple2d");
    Load_ObjSetupMaterialTechniqueWii(&t.objSetup, &t);
    EXPECT_EQ(t.matSetup, techniques[59].matSetup);
    EXPECT_EQ(t.objSetup, techniques[70].objSetup);
}

TEST_F(TechTableTest, HooksTakeNoHeap)
{
    const char* names[] = {"lm_sm_sun_b0c0_w_sm3", "lp_r0c0sepa0_m_sm3", "sky_sepa1", "LM_r0c0_w_sm3",
                           "shadowcookie_caster_m"};
    MaterialTechnique bound[std::size(names)] = {};
    HeapCount_Start();
    for (size_t i = 0; i < std::size(names); ++i)
    {
        bound[i].name = names[i];
        Load_MatSetupMaterialTechniqueWii(&bound[i].matSetup, &bound[i]);
        Load_ObjSetupMaterialTechniqueWii(&bound[i].objSetup, &bound[i]);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
    EXPECT_EQ(bound[0].objSetup, techniques[7].objSetup);
}
} // namespace
