// Configuration-string index families: where each keeps its names and how it matches case, the same
// index for a name asked twice, adding or refusing after level start, full families, localized strings
// under the localization warnings, models with their cache, the transient sound-alias ring, and names
// too long for their buffers.
#include "game/g_configstring_index.h"

#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"
#include "support/server_support.h"

#include "anim/xmodel.h"
#include "database/database.h"
#include "script/scr_error.h"
#include "script/scr_variable.h"
#include "server/server.h"

#include <optional>
#include <string>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

class ConfigstringIndexTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        store_.emplace();
        level = {};
        level.initializing = 1;
        level.soundAliasFirst = level.soundAliasLast = SOUND_ALIAS_TRANSIENT_FIRST;
        Dvar_RegisterBool("loc_warnings", false, 0, "");
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "");
        // A script error returns with its message pending, as while a notify is delivered.
        gScrVarPub[SV].evaluate = true;
        Scr_ClearErrorMessage(SV);
    }
    void TearDown() override
    {
        gScrVarPub[SV].evaluate = false;
        Scr_ClearErrorMessage(SV);
        store_.reset();
        DvarTestOn<DatabaseTest>::TearDown();
    }
    static std::string Get(int index)
    {
        char text[8192];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }
    // The script error raised since the last call, "" for none.
    static std::string TakeScriptError()
    {
        std::string text = gScrVarPub[SV].error_message ? gScrVarPub[SV].error_message : "";
        Scr_ClearErrorMessage(SV);
        return text;
    }

  private:
    std::optional<ServerConfigstringsInUse> store_;
};

struct Family
{
    const char* name;
    int (*index)(const char*);
    int base;
    int size;
    bool lowercase;
};

int SoundPermanent(const char* name)
{
    return G_SoundAliasIndexPermanent(name);
}

int EffectTag(const char* name)
{
    return G_FindConfigstringIndex(name, CS_EFFECT_TAGS, MAX_EFFECT_TAGS, 1, nullptr);
}

const Family families[] = {
    {"localized strings", G_LocalizedStringIndex, 363, 1023, false},
    {"rumbles", G_RumbleIndex, 1396, 32, true},
    {"sound aliases", SoundPermanent, 1948, 64, true},
    {"effects", G_EffectIndex, 2204, 196, true},
    {"effect tags", EffectTag, 2400, 256, true},
    {"shell shocks", G_ShellShockIndex, 2656, 16, true},
    {"materials", G_MaterialIndex, 2704, 128, true},
    {"tags", G_TagIndex, 2858, 32, true},
};

TEST_F(ConfigstringIndexTest, FamiliesFillTheirRangeInOrderAndMatchByTheirCaseRule)
{
    for (const Family& f : families)
    {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.index(""), 0);
        EXPECT_EQ(f.index(nullptr), 0);
        EXPECT_EQ(f.index("First"), 1);
        EXPECT_EQ(Get(f.base + 1), f.lowercase ? "first" : "First");
        EXPECT_EQ(f.index("Second"), 2);
        EXPECT_EQ(f.index("First"), 1);
        EXPECT_EQ(Get(f.base + 3), "");
        // The other case: the same name in lower-case families, a new one in the case-sensitive one.
        EXPECT_EQ(f.index("FIRST"), f.lowercase ? 1 : 3);
    }
    // Neighbouring families share no slot.
    EXPECT_EQ(Get(CS_RUMBLES), "");
    EXPECT_EQ(Get(CS_MATERIALS), "");
}

TEST_F(ConfigstringIndexTest, AFullFamilyEndsTheLevelWithItsBase)
{
    for (const Family& f : families)
    {
        SCOPED_TRACE(f.name);
        for (int i = 1; i < f.size; ++i)
            ASSERT_EQ(f.index(("n" + std::to_string(i)).c_str()), i);
        EXPECT_EQ(f.index("n1"), 1) << "a full family still finds its names";
        EXPECT_COM_ERROR(ERR_DROP,
                         "\x15G_FindConfigstringIndex: overflow (" + std::to_string(f.base) + "): 'extra'",
                         f.index("extra"));
    }
}

TEST_F(ConfigstringIndexTest, AfterLevelStartOnlySomeFamiliesAdd)
{
    level.initializing = 0;
    EXPECT_EQ(G_EffectIndex("fx/smoke"), 0);
    EXPECT_EQ(TakeScriptError(), "effect \"fx/smoke\" not precached");
    EXPECT_EQ(G_MaterialIndex("Hud_Icon"), 0);
    EXPECT_EQ(TakeScriptError(), "material \"hud_icon\" not precached");
    EXPECT_EQ(Get(CS_MATERIALS + 1), "");
    // Rumbles, tags, shell shocks and sound aliases always add.
    EXPECT_EQ(G_RumbleIndex("damage_heavy"), 1);
    EXPECT_EQ(G_TagIndex("tag_flash"), 1);
    EXPECT_EQ(G_ShellShockIndex("default"), 1);
    EXPECT_EQ(G_SoundAliasIndexPermanent("weap_fire"), 1);
    EXPECT_EQ(TakeScriptError(), "");
    // Precached names are still found.
    level.initializing = 1;
    EXPECT_EQ(G_EffectIndex("fx/fire"), 1);
    level.initializing = 0;
    EXPECT_EQ(G_EffectIndex("FX/Fire"), 1);
    EXPECT_EQ(TakeScriptError(), "");
    // A name that is no string of the script system yet matches nothing and is refused.
    EXPECT_EQ(G_FindConfigstringIndex("never seen", CS_EFFECTS, MAX_EFFECTS, 0, nullptr), 0);
    EXPECT_EQ(TakeScriptError(), "") << "no message, no error";
}

TEST_F(ConfigstringIndexTest, LocalizedStringsAfterLevelStartFollowTheWarnings)
{
    level.initializing = 0;
    // Warnings off: added silently.
    EXPECT_EQ(G_LocalizedStringIndex("MENU_ONE"), 1);
    EXPECT_EQ(TakeScriptError(), "");
    MarkConsole();
    // Warnings on: added with a warning on the script channel.
    Dvar_SetBoolByName("loc_warnings", true);
    EXPECT_EQ(G_LocalizedStringIndex("MENU_TWO"), 2);
    EXPECT_EQ(TakeScriptError(), "");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SCRIPT), "WARNING: localized string \"MENU_TWO\" not precached\n");
    EXPECT_EQ(G_LocalizedStringIndex("MENU_TWO"), 2);
    EXPECT_EQ(ConsoleText(), "") << "a precached string warns no more";
    // Warnings as errors: refused with a script error.
    Dvar_SetBoolByName("loc_warningsAsErrors", true);
    EXPECT_EQ(G_LocalizedStringIndex("MENU_THREE"), 0);
    EXPECT_EQ(TakeScriptError(), "localized string \"MENU_THREE\" not precached");
    EXPECT_EQ(Get(CS_LOCALIZED_STRINGS + 3), "");
    EXPECT_EQ(G_LocalizedStringIndex("MENU_ONE"), 1);
}

TEST_F(ConfigstringIndexTest, ModelsKeepTheirCacheAndAreAddedAfterAScriptError)
{
    // "void" stands in for models missing from every zone.
    XModel placeholder{}, crate{};
    placeholder.name = "void";
    crate.name = "props/crate";
    FFZone zone;
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &placeholder}}, {ASSET_TYPE_XMODEL, {.model = &crate}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "models");

    EXPECT_EQ(G_ModelIndex(""), 0);
    EXPECT_EQ(G_ModelIndex("Props/Crate"), 1);
    EXPECT_EQ(Get(CS_MODELS + 1), "props/crate");
    ASSERT_NE(G_GetModel(1), nullptr);
    EXPECT_STREQ(G_GetModel(1)->name, "props/crate");
    EXPECT_EQ(G_XModelBad(1), 0);
    EXPECT_STREQ(SL_ConvertToString(G_ModelName(1), SV), "props/crate");
    EXPECT_EQ(G_ModelIndex("props/crate"), 1);

    // After level start: the script error names the model, and the model is added all the same.
    level.initializing = 0;
    EXPECT_EQ(G_ModelIndex("props/barrel"), 2);
    EXPECT_EQ(TakeScriptError(), "model 'props/barrel' not precached");
    EXPECT_NE(G_GetModel(2), nullptr);
    EXPECT_NE(G_XModelBad(2), 0) << "a model missing from every zone is the placeholder";
    EXPECT_NE(G_XModelBad(3), 0) << "an index without a model";
    float mins[3], maxs[3];
    EXPECT_EQ(G_GetModelBounds(3, mins, maxs), 0);

    // The model pool holds fewer models than the family; the family's slots alone decide the overflow.
    level.initializing = 1;
    for (int i = 3; i < MAX_GAME_MODELS; ++i)
        SV_SetConfigstring(CS_MODELS + i, ("m" + std::to_string(i)).c_str());
    EXPECT_EQ(G_ModelIndex("m511"), 511);
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_ModelIndex: overflow", G_ModelIndex("one_more"));
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_SetModelIndex: bad model index 512", G_SetModelIndex(512, "x"));
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_GetModel: bad model index -1", G_GetModel(-1));
}

TEST_F(ConfigstringIndexTest, TheTransientRingKeeps96AndWrapsFrom255To64)
{
    EXPECT_EQ(G_SoundAliasIndexTransientAdvance(64, 1), 65);
    EXPECT_EQ(G_SoundAliasIndexTransientAdvance(255, 1), 64);
    EXPECT_EQ(G_SoundAliasIndexTransientAdvance(200, 96), 104);
    EXPECT_EQ(G_SoundAliasIndexTransient(""), 0);

    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(G_SoundAliasIndexTransient(("s" + std::to_string(i)).c_str()), 64 + i);
    EXPECT_EQ(G_SoundAliasIndexTransient("S0"), 64) << "live aliases are found in any case";
    EXPECT_EQ(level.soundAliasFirst, 64);
    EXPECT_EQ(level.soundAliasLast, 160);

    // The 97th drops the oldest and takes the next position, reusing no slot.
    EXPECT_EQ(G_SoundAliasIndexTransient("s96"), 160);
    EXPECT_EQ(level.soundAliasFirst, 65);
    EXPECT_EQ(Get(CS_SOUND_ALIASES + 64), "s0") << "a dropped name stays in place for a while";
    EXPECT_EQ(G_SoundAliasIndexTransient("s0"), 161) << "but is no longer live";

    // Past 255 the ring goes on at 64.
    for (int i = 98; i < 192; ++i)
        G_SoundAliasIndexTransient(("s" + std::to_string(i)).c_str());
    EXPECT_EQ(level.soundAliasLast, 64);
    EXPECT_EQ(G_SoundAliasIndexTransient("wrapped"), 64);
    EXPECT_EQ(Get(CS_SOUND_ALIASES + 64), "wrapped");
    EXPECT_EQ(level.soundAliasLast, 65);
    EXPECT_EQ((level.soundAliasLast - level.soundAliasFirst + 192) % 192, 96);
    EXPECT_EQ(Get(CS_SOUND_ALIASES + 1), "") << "the permanent aliases are untouched";

    // Bounds outside the ring (a damaged level record) end the level instead of walking on.
    level.soundAliasFirst = 0;
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_SoundAliasIndexTransient: bad ring 0 to 65",
                     G_SoundAliasIndexTransient("x"));
}

TEST_F(ConfigstringIndexTest, NamesLongerThanTheirBuffersAreRefused)
{
    const std::string material63(63, 'm');
    EXPECT_EQ(G_MaterialIndex(material63.c_str()), 1);
    const std::string material64(64, 'M');
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15G_MaterialIndex: name longer than 63 characters: '" + std::string(64, 'M') + "...'",
                     G_MaterialIndex(material64.c_str()));
    EXPECT_EQ(Get(CS_MATERIALS + 2), "");

    const std::string fits(MAX_CONFIGSTRING_NAME_CHARS, 'a');
    EXPECT_EQ(G_TagIndex(fits.c_str()), 1);
    EXPECT_EQ(G_TagIndex(fits.c_str()), 1);
    const std::string tooLong(MAX_CONFIGSTRING_NAME_CHARS + 1, 'b');
    const std::string shown = "'" + std::string(64, 'b') + "...'";
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15G_FindConfigstringIndex: name longer than 8191 characters (2858): " + shown,
                     G_TagIndex(tooLong.c_str()));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15G_FindConfigstringIndex: name longer than 8191 characters (363): " + shown,
                     G_LocalizedStringIndex(tooLong.c_str()));
    EXPECT_COM_ERROR(ERR_DROP, "\x15G_ModelIndex: name longer than 8191 characters (1436): " + shown,
                     G_ModelIndex(tooLong.c_str()));
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15G_SoundAliasIndexTransient: name longer than 8191 characters (1948): " + shown,
                     G_SoundAliasIndexTransient(tooLong.c_str()));
    EXPECT_EQ(Get(CS_TAGS + 2), "");
    EXPECT_EQ(level.soundAliasLast, SOUND_ALIAS_TRANSIENT_FIRST);
}
} // namespace
