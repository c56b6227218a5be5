// Script targets: slots and their configuration strings as the builtins change them, the list rebuilt
// from the strings a save restores, freeing a target, and the screen tests from the player's eye.
#include "g_cmds_fixture.h"
#include "g_script_fixture.h"

#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_targets.h"

#include "server/server.h"

#include <string>
#include <vector>

namespace
{
// Scripts run through Run change targGlob and, with it, one configuration string per slot. The
// tests compare both sides, since clients and saved games depend on the strings while the game
// code reads the list.
class TargetTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        G_InitTargets();
        // Materials are precached while the level starts.
        level.initializing = 1;
        for (const char* name : {"hud_mark", "arrow"})
            G_MaterialIndex(name);
        // Cleared again so that the scripts run as they would after the level start, when the two
        // materials already have their numbers.
        level.initializing = 0;
    }

    static std::string Configstring(int index)
    {
        char text[2048];
        SV_GetConfigstring(index, text, sizeof(text));
        return text;
    }

    // The slot number is the offset from CS_SCRIPT_TARGETS; a free slot has an empty string.
    static std::string Slot(int slot) { return Configstring(CS_SCRIPT_TARGETS + slot); }

    // Runs the body with a and b the entities of those target names.
    void Run(const std::string& body)
    {
        // Each call is a script of its own, so a and b are looked up afresh and no variable
        // carries over from an earlier Run.
        RunLevel("main() { a = getent(\"a\", \"targetname\"); b = getent(\"b\", \"targetname\"); " + body +
                     " }\n",
                 &g_entities[0]);
    }
};

TEST_F(TargetTest, SettingATargetTwiceKeepsItsSlotAndWritesEveryKey)
{
    gentity_s* a = Spawn("script_model", "a");
    Spawn("script_model", "b");
    // b takes slot 0 and a takes slot 1. The second target_set on a replaces only the offset and
    // keeps the shader set in between.
    Run("target_set(b); target_set(a, (1.9, -1.9, 0)); target_setshader(a, \"hud_mark\"); target_set(a, (5, "
        "6, "
        "7)); record(target_istarget(a), target_getarray().size);");
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    EXPECT_EQ(targGlob.targetCount, 2);
    EXPECT_EQ(GetTargetIdx(a), 1);
    EXPECT_TRUE(a->flags & FL_TARGET);
    const int mat = G_MaterialIndex("hud_mark");
    // An offscreen material that was never set is written as -1, so every key is present in each
    // string.
    EXPECT_EQ(Slot(1), "\\ent\\" + std::to_string(a->s.number) + "\\offs\\5 6 7\\mat\\" +
                           std::to_string(mat) + "\\offmat\\-1\\flags\\0");
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1 2"}));
    float offset[3];
    EXPECT_TRUE(G_TargetGetOffset(a, offset));
    EXPECT_EQ(offset[2], 7.0f);
    // For an entity that is no target the offset is still written, as zeros, over the 5 6 7 read
    // before.
    EXPECT_FALSE(G_TargetGetOffset(&g_entities[0], offset));
    EXPECT_EQ(offset[0], 0.0f);
}

TEST_F(TargetTest, AFreedSlotIsReusedCleanAndTheListHoldsAtMost32)
{
    gentity_s* a = Spawn("script_model", "a");
    gentity_s* b = Spawn("script_model", "b");
    // a leaves slot 0 with flags and an offscreen shader set, and b then takes the same slot. The
    // second removal of a must fail and leave b's target alone.
    Run("target_set(a); target_setattackmode(a, \"top\"); target_setjavelinonly(a, 1); "
        "target_setoffscreenshader(a, \"arrow\"); target_remove(a); target_set(b); target_remove(a);");
    EXPECT_EQ(RuntimeErrors(),
              (std::vector<std::string>{"Entity " + std::to_string(a->s.number) + " is not a target"}));
    EXPECT_EQ(GetTargetIdx(b), 0);
    EXPECT_EQ(targGlob.targets[0].flags, 0);
    EXPECT_EQ(targGlob.targets[0].offscreenMaterialIndex, -1);
    EXPECT_EQ(G_TargetAttackProfileTop(b), 0);

    for (int i = 1; i < MAX_TARGETS; ++i)
    {
        // The slots are filled without the builtin, so the count has to be raised by hand to stay
        // in step with the list.
        targGlob.targets[i] = {Spawn("script_model"), {}, -1, -1, 0};
        ++targGlob.targetCount;
    }
    Run("target_set(a);");
    EXPECT_EQ(RuntimeErrors(), (std::vector<std::string>{"Maximum number of targets exceeded"}));
    Run("target_setattackmode(b, \"side\");");
    EXPECT_EQ(RuntimeErrors(),
              (std::vector<std::string>{"Incorrect mode name passed to target_setAttackMode().\n"}));
}

TEST_F(TargetTest, TheFlagsKeyFollowsTheAttackModeAndFreeingTheEntityRemovesItsTarget)
{
    gentity_s* a = Spawn("script_model", "a");
    Run("target_set(a); target_setattackmode(a, \"top\"); target_setjavelinonly(a, 1);");
    EXPECT_EQ(G_TargetAttackProfileTop(a), 1);
    // The top attack and the javelin restriction are separate bits, 1 and 2 in some order, which
    // together give 3.
    EXPECT_NE(Slot(0).find("\\flags\\3"), std::string::npos);
    Run("target_setattackmode(a, \"direct\"); target_setjavelinonly(a, 0);");
    EXPECT_NE(Slot(0).find("\\flags\\0"), std::string::npos);
    // Entity slots are reused, so a target left behind would attach itself to whatever is spawned
    // there next.
    G_FreeEntity(a);
    EXPECT_EQ(targGlob.targetCount, 0);
    EXPECT_EQ(Slot(0), "");
}

TEST_F(TargetTest, ASavedListComesBackFromItsConfigurationStringsWithTruncatedOffsets)
{
    gentity_s* a = Spawn("script_model", "a");
    Run("target_set(a, (1.9, -1.9, 0)); target_setshader(a, \"hud_mark\");");
    const target_t saved = targGlob.targets[0];
    // Only the list in memory is wiped; the configuration strings stay, as they do when a save
    // brings them back.
    targGlob = {};
    // Empty values are accepted: slot 5 still counts as a target, with no entity, no material and
    // no flags.
    SV_SetConfigstring(CS_SCRIPT_TARGETS + 5, "\\ent\\\\flags\\");
    G_LoadTargets();
    EXPECT_EQ(targGlob.targetCount, 2);
    EXPECT_EQ(targGlob.targets[0].ent, a);
    // The string holds whole numbers only, so 1.9 and -1.9 were written as 1 and -1 and the
    // fraction does not survive a save.
    EXPECT_EQ(targGlob.targets[0].offset[0], 1.0f);
    EXPECT_EQ(targGlob.targets[0].offset[1], -1.0f);
    EXPECT_EQ(targGlob.targets[0].materialIndex, saved.materialIndex);
    EXPECT_EQ(targGlob.targets[5].ent, nullptr);
    EXPECT_EQ(targGlob.targets[5].materialIndex, -1);
    EXPECT_EQ(targGlob.targets[5].flags, 0);

    // A number from a save that names no entity slot is refused.
    for (const char* number : {"1024", "-1"})
    {
        // Entity numbers run from 0 to 1023, so these two are the nearest values outside on either
        // side.
        SV_SetConfigstring(CS_SCRIPT_TARGETS + 3, (std::string("\\ent\\") + number).c_str());
        const CaughtComError e = CatchComError([] { G_LoadTargets(); });
        EXPECT_TRUE(e.raised) << number;
        EXPECT_EQ(e.message,
                  std::string("\x15G_LoadTargets: entitynum out of range (") + number + ", MAX = 1024)");
    }
}

TEST_F(TargetTest, ScreenPositionsAreSeenFromThePlayersEye)
{
    gentity_s* player = &g_entities[0];
    player->r.currentOrigin[2] = 0.0f;
    // With the origin at height 0 this puts the eye at 60, which the target offsets below rely on.
    client_.ps.viewHeightCurrent = 60.0f;
    float pos[2];
    const float ahead[3] = {100, 0, 0};
    ASSERT_TRUE(G_WorldDirToScreenPos(player, 90.0f, ahead, pos));
    EXPECT_EQ(pos[0], 0.0f);
    EXPECT_EQ(pos[1], 0.0f);
    // Negative y lies to the right. The direction is 45 degrees off, half of the 90 degree view,
    // so it lands on the edge: 100 / 100 * 320 = 320.
    const float right[3] = {100, -100, 0};
    ASSERT_TRUE(G_WorldDirToScreenPos(player, 90.0f, right, pos));
    EXPECT_NEAR(pos[0], 320.0f, 1e-3f);
    // A direction square to the view has no forward part to divide by, so there is no screen
    // position.
    const float side[3] = {0, 100, 0};
    EXPECT_FALSE(G_WorldDirToScreenPos(player, 90.0f, side, pos));

    // The target's offset raises its aim point to the eye.
    gentity_s* a = Spawn("script_model", "a");
    a->r.currentOrigin[0] = 100.0f;
    gentity_s* b = Spawn("script_model", "b");
    b->r.currentOrigin[0] = -100.0f;
    // The player needs a target name so that the script can find it with getent.
    G_SetConstString(&player->targetname, "p");
    // The offset of 60 lifts a to eye height straight ahead, at the centre of the screen, so a
    // radius of 1 is enough. b lies behind the player and fails even with 1000.
    Run("target_set(a, (0, 0, 60)); target_set(b, (0, 0, 60)); p = getent(\"p\", \"targetname\"); "
        "record(target_isincircle(a, p, 65, 1), target_isinrect(a, p, 65, 1, 1), target_isincircle(b, p, 65, "
        "1000), target_isinrect(b, p, 65, 1000, 1000));");
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"1 1 0 0"}));
    Run("p = getent(\"p\", \"targetname\"); target_isincircle(a, p, 0, 1);");
    EXPECT_EQ(RuntimeErrors(), (std::vector<std::string>{"FOV must be positive"}));
    // The arguments are swapped on purpose: the second must be a player, and a is a model.
    Run("p = getent(\"p\", \"targetname\"); target_isincircle(p, a, 65, 1);");
    EXPECT_EQ(RuntimeErrors(),
              (std::vector<std::string>{"entity " + std::to_string(a->s.number) + " is not a player"}));
}

// A lock-on's time goes to the clients in milliseconds, held to the int range.
TEST_F(TargetTest, ALockOnLongerThanTheClockIsSentAsTheLongestThereIs)
{
    // The variable is global and may already be registered by an earlier test in the same process.
    if (!sv_maxclients)
        SV_RegisterDvars();
    CommandProbe probe;
    probe.SetUp();
    gentity_s* a = Spawn("script_model", "a");
    Spawn("script_model", "b");
    // 1.5 seconds are 1500 milliseconds; 10,000,000 seconds would be 10,000,000,000, beyond the
    // largest int, 2,147,483,647.
    Run("target_startreticlelockon(a, 1.5); target_startreticlelockon(a, 10000000);");
    // The replies are taken before the probe is torn down.
    const std::vector<std::string> sent = probe.Replies();
    probe.TearDown();
    EXPECT_TRUE(RuntimeErrors().empty()) << PrintHistory();
    const std::string n = std::to_string(a->s.number);
    EXPECT_EQ(sent, (std::vector<std::string>{"T " + n + " 1500", "T " + n + " 2147483647"}));
}

TEST_F(TargetTest, OnlyPlayerZeroHasOffscreenMaterials)
{
    Run("player_setoffscreenmaterial(0, \"arrow\"); player_setoffscreendownmaterial(0, \"arrow_down\"); "
        "player_setoffscreenmaterial(1, \"x\"); player_setoffscreenmaterial(-1, \"x\");");
    EXPECT_EQ(RuntimeErrors(), (std::vector<std::string>{"1 is not a valid player number",
                                                         "-1 is not a valid player number"}));
    // The refused calls for players 1 and -1 leave player 0's strings as they were. The string
    // holds the material's name, not its number, and the downward one has the next index.
    EXPECT_EQ(Configstring(CS_OFFSCREEN_TARGET_MATERIALS), "\\material\\arrow");
    EXPECT_EQ(Configstring(CS_OFFSCREEN_TARGET_MATERIALS + 1), "\\material\\arrow_down");
}
} // namespace
