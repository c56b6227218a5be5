// The level's script set-up: the pairs its load phase lists and the set phase takes back, in order; what
// a missing piece costs; the level script's start and the player callbacks with their parameters.
#include "g_script_fixture.h"

#include "ai/ai_actor.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_local.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "database/db_local.h"
#include "game/g_hitloc.h"
#include "game/g_main.h"
#include "game_script/gscr_setup.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "server/sv_local.h"
#include "support/server_running.h"
#include "tools/ff_writer.h"
#include "tools/xanim_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The order matters: ExpectedPairs walks this table and its result is compared with the loaded
// handles one by one. A name added here also gets a file from BaseFiles, apart from "init" and
// "scripted", whose texts are written out there by hand.
constexpr const char* kAnimScripts[] = {"combat",
                                        "concealment_crouch",
                                        "concealment_prone",
                                        "concealment_stand",
                                        "cover_arrival",
                                        "cover_crouch",
                                        "cover_left",
                                        "cover_prone",
                                        "cover_right",
                                        "cover_stand",
                                        "cover_wide_left",
                                        "cover_wide_right",
                                        "death",
                                        "grenade_return_throw",
                                        "init",
                                        "pain",
                                        "move",
                                        "scripted",
                                        "stop",
                                        "grenade_cower",
                                        "flashed"};
// Dogs have eight scripts against the twenty-one above and none for cover, so a field such as
// dogAnim.cover_left is expected to stay 0. ExpectedPairs adds them only for a map with actors.
constexpr const char* kDogScripts[] = {"dog_combat", "dog_death",    "dog_init", "dog_pain",
                                       "dog_move",   "dog_scripted", "dog_stop", "dog_flashed"};
constexpr const char* kCallbackScript = "maps/_callbacksetup";
// These are looked up beside the expected pairs but are not among them, so the list counts the
// tests compare leave the callbacks out. A missing one still ends the set-up with an error.
constexpr const char* kCallbacks[] = {
    "CodeCallback_SaveRestored",     "CodeCallback_StartGameType",   "CodeCallback_PlayerConnect",
    "CodeCallback_PlayerDisconnect", "CodeCallback_PlayerDamage",    "CodeCallback_PlayerKilled",
    "CodeCallback_PlayerRevive",     "CodeCallback_PlayerLastStand", "CodeCallback_LevelNotify"};

using Pair = std::pair<std::string, std::string>;
// The list the level start hands the two phases.
constexpr int kListSize = 128;

// A test calls SetUpLevel once with its files and entity text, then reads g_scr_data and the
// members that call filled. The set-up works on process-wide state, so whatever SetUp or a test
// points at its own storage has to be put back in TearDown.
class GScrSetupTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The registry may have been rebuilt since the server's dvars were last registered.
        if (!Dvar_FindVar("mapname"))
            SV_RegisterDvars();
        // The level script's path comes from this name: "test" gives "maps/test". SetUpLevel reads
        // the dvar only when it runs, so a test may set another name first.
        Dvar_SetStringByName("mapname", "test");
        // A local server runs: the level's scripts take their trees in the server's row.
        ServerRunning_Set(true);
        // Animations the zones lack resolve to the default animation "void".
        XAnimEncode({}, 1, &void_);
        // The name has to be in place before the zone is written, because the zone's one asset is
        // these parts and lookups find the default by its name.
        void_.parts.name = "void";
        FFZone zone;
        zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &void_.parts}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "anims", 1);
        // Linking the queued entries is what puts the zone's asset in reach of the later lookups,
        // and it is done with the database write lock held.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
        // The collision map's entity pointer is shared by the whole process. It is kept here and
        // put back in TearDown, or it would point into a destroyed fixture once the test ends.
        savedMapEnts_ = cm.mapEnts;
        cm.mapEnts = &mapEnts_;
        // Starting from a zeroed record lets a test read a 0 handle as "never set" and not as
        // something left by an earlier test.
        g_scr_data = scr_data_t{};
    }

    void TearDown() override
    {
        cm.mapEnts = savedMapEnts_;
        ServerRunning_Set(false);
        g_scr_data = scr_data_t{};
        // The callback test points this slot at a WeaponDef on its own stack, which is already
        // gone when TearDown runs, so the slot must not keep the pointer.
        bg_weaponDefs[1] = nullptr;
        GameScriptTest::TearDown();
    }

    // Every file a level needs, each function of it recording its own name; the level script's main is
    // "maps/test".
    static ScrFiles BaseFiles()
    {
        // The six callbacks in the loop take no parameters and record only their name and self.
        // The three below also record every argument, so the log shows the order and the form in
        // which the game passes them.
        std::string callbacks;
        for (const char* label :
             {"CodeCallback_SaveRestored", "CodeCallback_StartGameType", "CodeCallback_PlayerConnect",
              "CodeCallback_PlayerDisconnect", "CodeCallback_PlayerRevive", "CodeCallback_LevelNotify"})
            callbacks += std::string(label) + "()\n{\n    record(\"" + label + "\", self);\n}\n";
        // The parameter counts follow the calls: eleven for damage, nine each for killed and last
        // stand. Changing one means changing the expected log lines of the callback test too.
        callbacks += "CodeCallback_PlayerDamage(a, b, c, d, e, f, g, h, i, j, k)\n{\n"
                     "    record(\"damage\", self, a, b, c, d, e, f, g, h, i, j, k);\n}\n"
                     "CodeCallback_PlayerKilled(a, b, c, d, e, f, g, h, i)\n{\n"
                     "    record(\"killed\", self, a, b, c, d, e, f, g, h, i);\n}\n"
                     "CodeCallback_PlayerLastStand(a, b, c, d, e, f, g, h, i)\n{\n"
                     "    record(\"laststand\", self, a, b, c, d, e, f, g, h, i);\n}\n";
        // "animscripts/scripted" needs both init and main, so it is written here and passed over
        // in the loop below. The tree file holds just "stand", the one animation that
        // animscripts/init uses.
        ScrFiles files = {
            {"codescripts/delete.gsc", "main()\n{\n}\n"},
            {"codescripts/struct.gsc", "initstructs()\n{\n}\ncreatestruct()\n{\n}\n"},
            {"maps/_callbacksetup.gsc", callbacks},
            {"animscripts/scripted.gsc", "init()\n{\n}\nmain()\n{\n}\n"},
            {"animtrees/generic_human.atr", "stand\n"},
            {"maps/test.gsc", "main()\n{\n    record(\"level main\");\n}\n"},
            {"morvel/keys.txt", "int speed"},
        };
        for (const char* name : kAnimScripts)
        {
            // Only the init script names the generic_human tree, so it alone brings the tree into
            // the load. The "AnimTree" case replaces this file with one lacking the directive and
            // expects the tree not to be found. The comparison goes through std::string because
            // two char pointers would compare by address.
            if (std::string(name) == "init")
                files.push_back({"animscripts/init.gsc",
                                 "#using_animtree(\"generic_human\");\nmain()\n{\n    a = %stand;\n}\n"});
            else if (std::string(name) != "scripted")
                files.push_back({std::string("animscripts/") + name + ".gsc", "main()\n{\n}\n"});
        }
        for (const char* name : kDogScripts)
            files.push_back({std::string("animscripts/") + name + ".gsc", "main()\n{\n}\n"});
        // These files exist whether or not the entity text names the classes, which shows that a
        // class is loaded for its spawner and not for its file.
        for (const char* cls : {"axis_rifle", "dog_a", "dog_b"})
            files.push_back(
                {std::string("aitype/") + cls + ".gsc", "main()\n{\n}\nprecache()\n{\n}\nspawner()\n{\n}\n"});
        return files;
    }

    // The pairs a level of the base files and the entity text asks for, in the order of the list.
    static std::vector<Pair> ExpectedPairs(bool withActors)
    {
        // Without actors the list has 26 pairs: 3 for the code scripts, 21 animation mains,
        // scripted's init and the level's main. Actors add 3 for the rifle, 8 dog mains and 3 for
        // each of the two dogs, 43 in all, well within kListSize.
        std::vector<Pair> pairs = {{"codescripts/delete", "main"},
                                   {"codescripts/struct", "initstructs"},
                                   {"codescripts/struct", "createstruct"}};
        for (const char* name : kAnimScripts)
            pairs.push_back({std::string("animscripts/") + name, "main"});
        pairs.push_back({"animscripts/scripted", "init"});
        pairs.push_back({"maps/test", "main"});
        if (withActors)
        {
            for (const char* label : {"main", "precache", "spawner"})
                pairs.push_back({"aitype/axis_rifle", label});
            // The shared dog scripts come once, ahead of the first dog class's own labels and
            // after the rifle, because the entity text names the rifle first. A second dog class
            // adds only its three labels.
            for (const char* name : kDogScripts)
                pairs.push_back({std::string("animscripts/") + name, "main"});
            for (const char* cls : {"aitype/dog_a", "aitype/dog_b"})
                for (const char* label : {"main", "precache", "spawner"})
                    pairs.push_back({cls, label});
        }
        return pairs;
    }

    // Runs both phases over the files and entity text as the level start does; the list's handles, the
    // count mismatch and any error are kept.
    CaughtComError SetUpLevel(const ScrFiles& files, const std::string& entities)
    {
        AddFiles(files);
        // The map's entity pointer refers to this copy, so the text is held in a member that
        // outlives the call.
        entityText_ = entities;
        mapEnts_.entityString = entityText_.data();
        // The count takes in the closing zero, so an empty text still has a length of 1.
        mapEnts_.numEntityChars = static_cast<int>(entityText_.size() + 1);
        // The parse point belongs to the text parsed before. It is moved back after the new text
        // is in place, so that parsing starts at its first entity.
        G_ResetEntityParsePoint();
        ClearPrintHistory();
        // An error cuts the steps short and the later members keep their starting values: a
        // failure in the load phase leaves loaded_ empty and consumed_ at -1.
        const CaughtComError e = CatchComError(
            [&]
            {
                ScriptFunctions list{kListSize, 0, handles_};
                GScr_LoadScripts(Dvar_GetString("mapname"), &list);
                loaded_.assign(handles_, handles_ + list.count);
                // Handles can be looked up only while the load is open.
                std::vector<Pair> lookups = ExpectedPairs(true);
                for (const char* label : kCallbacks)
                    lookups.push_back({kCallbackScript, label});
                for (const Pair& p : lookups)
                    handleOf_[p] = Scr_GetFunctionHandle(SV, p.first.c_str(), p.second.c_str());
                // The set phase reads the list the load phase wrote. The number loaded becomes the
                // limit and the count goes back to 0, then grows as handles are taken, so equal
                // counts mean that both phases visited equally many pairs.
                list.maxSize = list.count;
                list.count = 0;
                GScr_SetScripts(&list);
                consumed_ = list.count;
            });
        return e;
    }

    // A pair that was never looked up gives -1 and not 0, since 0 stands for a function that was
    // not found. A mistyped pair in a test therefore cannot match an empty field.
    int Handle(const Pair& p) const
    {
        const auto it = handleOf_.find(p);
        return it == handleOf_.end() ? -1 : it->second;
    }

    static const std::string kWorld;
    int handles_[kListSize] = {};
    std::vector<int> loaded_;
    std::map<Pair, int> handleOf_;
    int consumed_ = -1;
    std::string entityText_;
    MapEnts mapEnts_ = {};
    MapEnts* savedMapEnts_ = nullptr;
    XAnimEncoded void_;
};

const std::string GScrSetupTest::kWorld = "{\n\"classname\" \"worldspawn\"\n}\n";

// The second rifle spawner must add nothing to the list, and "DOG_b" must find the script
// "aitype/dog_b" although the case differs.
TEST_F(GScrSetupTest, BothPhasesVisitTheSamePairsInOrderAndFillTheRecord)
{
    const std::string entities =
        kWorld + "{\n\"classname\" \"actor_axis_rifle\"\n}\n" + "{\n\"classname\" \"actor_dog_a\"\n}\n" +
        "{\n\"classname\" \"actor_axis_rifle\"\n}\n" + "{\n\"classname\" \"actor_DOG_b\"\n}\n";
    const CaughtComError e = SetUpLevel(BaseFiles(), entities);
    ASSERT_FALSE(e.raised) << e.message << PrintHistory();
    std::vector<int> expected;
    for (const Pair& p : ExpectedPairs(true))
        expected.push_back(Handle(p));
    // Two lists of zeros would also compare equal, so each expected function is first shown to
    // have been found.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 0), 0);
    EXPECT_EQ(loaded_, expected);
    EXPECT_EQ(consumed_, static_cast<int>(expected.size()));

    EXPECT_EQ(g_scr_data.levelscript, Handle({"maps/test", "main"}));
    EXPECT_EQ(g_scr_data.delete_, Handle({"codescripts/delete", "main"}));
    EXPECT_EQ(g_scr_data.createstruct, Handle({"codescripts/struct", "createstruct"}));
    EXPECT_EQ(g_scr_data.scripted_init, Handle({"animscripts/scripted", "init"}));
    EXPECT_EQ(g_scr_data.coop_saverestored, Handle({kCallbackScript, "CodeCallback_SaveRestored"}));
    EXPECT_EQ(g_scr_data.coop_startupgametype, Handle({kCallbackScript, "CodeCallback_StartGameType"}));
    EXPECT_EQ(g_scr_data.playerlaststand, Handle({kCallbackScript, "CodeCallback_PlayerLastStand"}));
    EXPECT_EQ(g_scr_data.levelnotify, Handle({kCallbackScript, "CodeCallback_LevelNotify"}));
    EXPECT_EQ(g_scr_data.anim.pain.func, Handle({"animscripts/pain", "main"}));
    EXPECT_STREQ(SL_ConvertToString(g_scr_data.anim.pain.name, SV), "pain");
    EXPECT_EQ(g_scr_data.dogAnim.flashed.func, Handle({"animscripts/dog_flashed", "main"}));
    // No dog script fills this field, so it keeps the zero from SetUp.
    EXPECT_EQ(g_scr_data.dogAnim.cover_left.func, 0);
    EXPECT_EQ(g_animScriptTable[0], &g_scr_data.anim);
    EXPECT_EQ(g_animScriptTable[1], &g_scr_data.dogAnim);
    // One record a class, whatever its spawners' count.
    const int* rifle = static_cast<const int*>(Hunk_FindDataForFile(0, "axis_rifle"));
    ASSERT_NE(rifle, nullptr);
    // The record's ints follow the order of the labels main, precache and spawner, which puts
    // precache at index 1.
    EXPECT_EQ(rifle[1], Handle({"aitype/axis_rifle", "precache"}));
    // The record is filed under the class name as the entity text spells it, without the "actor_"
    // prefix.
    EXPECT_NE(Hunk_FindDataForFile(0, "DOG_b"), nullptr);
    EXPECT_NE(g_scr_data.generic_human.tree.anims, nullptr);
    EXPECT_EQ(Scr_HACKGetGameGenericHumanTree(), &g_scr_data.generic_human.tree);
}

TEST_F(GScrSetupTest, AMapTurretWithAnUnknownWeaponIsSkippedByTheScriptsAndEndsTheAnimPhase)
{
    const std::string entities =
        kWorld + "{\n\"classname\" \"misc_turret\"\n\"weaponinfo\" \"nosuchgun\"\n}\n";
    const CaughtComError e = SetUpLevel(BaseFiles(), entities);
    EXPECT_NE(PrintHistory().find("ERROR: could not find weapon info 'nosuchgun' for misc_turret"),
              std::string::npos);
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    // The literal is split on purpose: a hex escape takes every hex digit after it, so "\x15could"
    // would swallow the "c" of "could".
    EXPECT_EQ(e.message, "\x15"
                         "could not find weapon info 'nosuchgun' for misc_turret");
}

// A map name starting with "mp" loses only the level script's pair, which leaves 25 of the 26. The
// bad class name is printed and passed over, with no error raised and no pair added.
TEST_F(GScrSetupTest, AMultiplayerMapHasNoLevelScriptAndBadClassNamesMakeNoPath)
{
    Dvar_SetStringByName("mapname", "mp\\arena");
    const std::string entities = kWorld + "{\n\"classname\" \"actor_../../evil\"\n}\n";
    const CaughtComError e = SetUpLevel(BaseFiles(), entities);
    ASSERT_FALSE(e.raised) << e.message << PrintHistory();
    std::vector<Pair> pairs = ExpectedPairs(false);
    pairs.erase(std::find(pairs.begin(), pairs.end(), Pair{"maps/test", "main"}));
    EXPECT_EQ(loaded_.size(), pairs.size());
    EXPECT_EQ(consumed_, static_cast<int>(pairs.size()));
    EXPECT_EQ(g_scr_data.levelscript, 0);
    EXPECT_NE(PrintHistory().find("ERROR: bad script name '../../evil' for actor_../../evil"),
              std::string::npos);
    EXPECT_EQ(Hunk_FindDataForFile(0, "../../evil"), nullptr);
}

TEST_F(GScrSetupTest, TheLevelScriptAndThePlayerCallbacksRunWithTheirParameters)
{
    ASSERT_FALSE(SetUpLevel(BaseFiles(), kWorld).raised) << PrintHistory();
    WeaponDef gun{};
    gun.szInternalName = "lib_gun";
    bg_weaponDefs[1] = &gun;
    // The hit location and the means of death reach the scripts as interned strings. The test
    // takes a reference to each here and gives it back at the end.
    g_HitLocConstNames[HITLOC_HEAD] = SL_GetString("head", 0, SV);
    scr_const.mod_head_shot = static_cast<unsigned short>(SL_GetString("MOD_HEAD_SHOT", 0, SV));
    // The world entity is the self of the save-restored callback, so it has to be a live entity
    // before that call.
    G_InitGentity(&g_entities[ENTITYNUM_WORLD]);
    gentity_s* attacker = Spawn("script_origin");
    const std::string a = "ent " + std::to_string(attacker->s.number);
    gentity_s* player = &g_entities[0];
    const float point[3] = {1, 2, 3};
    const float dir[3] = {0, 0, -1};
    Scr_TestLog().clear();
    const CaughtComError e = CatchComError(
        [&]
        {
            // The handles used from here on are those SetUpLevel left in g_scr_data, so the set-up
            // has to succeed before any of these calls.
            Scr_LoadLevel();
            Scr_PlayerConnect(player);
            // Means of death -1 lies below the table and is logged as badMOD, weapon 1 is logged
            // by the name set above, and the null inflictor and direction become undefined.
            Scr_PlayerDamage(player, nullptr, attacker, 25, 4, -1, 1, point, nullptr, HITLOC_HEAD, 3, 50);
            // The call passes eight values after the player while the script gets nine: the
            // closing 0 in the log is added by the callee. Weapon 7 has no definition.
            Scr_PlayerLastStand(player, attacker, nullptr, 30, MOD_HEAD_SHOT, 7, dir, HITLOC_HEAD, 60);
            Scr_PlayerKilled(player, attacker, attacker, 40, MOD_NUM, 1, dir, HITLOC_HEAD, 70, 800);
            Scr_PlayerDisconnect(player);
            Scr_SaveRestored(&g_entities[ENTITYNUM_WORLD]);
        });
    EXPECT_FALSE(e.raised) << e.message << PrintHistory();
    EXPECT_EQ(Scr_TestLog(),
              (std::vector<std::string>{
                  "level main",
                  "CodeCallback_PlayerConnect ent 0",
                  "damage ent 0 undefined " + a + " 25 4 badMOD lib_gun (1, 2, 3) undefined head 3 50",
                  // a weapon without a definition is undefined
                  "laststand ent 0 " + a + " undefined 30 MOD_HEAD_SHOT undefined (0, 0, -1) head 60 0",
                  // a means of death past the table is a bad one too
                  "killed ent 0 " + a + " " + a + " 40 badMOD lib_gun (0, 0, -1) head 70 800",
                  "CodeCallback_PlayerDisconnect ent 0",
                  "CodeCallback_SaveRestored ent 1022",
              }));
    // The references are dropped before the fields are zeroed, because the fields hold the only
    // handles to the strings.
    SL_RemoveRefToString(SV, g_HitLocConstNames[HITLOC_HEAD]);
    SL_RemoveRefToString(SV, scr_const.mod_head_shot);
    g_HitLocConstNames[HITLOC_HEAD] = 0;
    scr_const.mod_head_shot = 0;
}

// What one missing piece does to the level's set-up.
struct MissingCase
{
    // The name becomes part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    const char* file;        // the file replaced
    const char* replacement; // its new text, or null to leave it out
    std::string entities;
    const char* error; // the drop error, or null when the level loads
};

class GScrSetupMissingTest : public GScrSetupTest, public ::testing::WithParamInterface<MissingCase>
{
};

// The same text as kWorld, repeated because that member is protected and the table below stands
// outside the class. The definitions must keep this order, since each copies the one before it
// when the program starts.
const std::string kWorldText = "{\n\"classname\" \"worldspawn\"\n}\n";
const std::string kRifle = kWorldText + "{\n\"classname\" \"actor_axis_rifle\"\n}\n";

// Only a level script without main still loads. A missing animation script is reported by its
// label and a missing callback script by its path. The precache case needs the rifle in its entity
// text, or the class script would not be loaded at all.
const MissingCase kMissingCases[] = {
    {"LevelMain", "maps/test.gsc", "other()\n{\n}\n", kWorldText, nullptr},
    {"AnimScript", "animscripts/pain.gsc", nullptr, kWorldText,
     "Could not find label 'main' in script 'animscripts/pain'"},
    {"CallbackScript", "maps/_callbacksetup.gsc", nullptr, kWorldText,
     "Could not find script 'maps/_callbacksetup'"},
    {"Callback", "maps/_callbacksetup.gsc", "CodeCallback_SaveRestored()\n{\n}\n", kWorldText,
     "Could not find label 'CodeCallback_StartGameType' in script 'maps/_callbacksetup'"},
    {"CodeScript", "codescripts/struct.gsc", "initstructs()\n{\n}\n", kWorldText,
     "Could not find label 'createstruct' in script 'codescripts/struct'"},
    {"AITypeLabel", "aitype/axis_rifle.gsc", "main()\n{\n}\nspawner()\n{\n}\n", kRifle,
     "Could not find label 'precache' in script 'aitype/axis_rifle'"},
    {"AnimTree", "animscripts/init.gsc", "main()\n{\n}\n", kWorldText,
     "Could not find animation tree 'generic_human'"},
    {"Entities", "maps/test.gsc", "main()\n{\n}\n", "", "GScr_LoadScriptsAndAnimsForEntities: no entities"},
};

TEST_P(GScrSetupMissingTest, AMissingPieceEndsTheLoadOrIsLeftOut)
{
    const MissingCase& c = GetParam();
    ScrFiles files = BaseFiles();
    const auto it =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == c.file; });
    // A file name that the base set lacks would make the case test nothing, so it stops here.
    ASSERT_NE(it, files.end());
    if (c.replacement)
        it->second = c.replacement;
    else
        files.erase(it);
    const CaughtComError e = SetUpLevel(files, c.entities);
    if (!c.error)
    {
        ASSERT_FALSE(e.raised) << e.message << PrintHistory();
        EXPECT_EQ(consumed_, static_cast<int>(loaded_.size()));
        EXPECT_EQ(g_scr_data.levelscript, 0);
        Scr_TestLog().clear();
        // With a levelscript handle of 0 the start runs no script, which the empty log shows.
        Scr_LoadLevel();
        EXPECT_TRUE(Scr_TestLog().empty());
        return;
    }
    ASSERT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    EXPECT_EQ(e.message, std::string(PLAIN_TEXT) + c.error);
}

INSTANTIATE_TEST_SUITE_P(Pieces, GScrSetupMissingTest, ::testing::ValuesIn(kMissingCases),
                         [](const ::testing::TestParamInfo<MissingCase>& param) { return param.param.name; });
} // namespace
