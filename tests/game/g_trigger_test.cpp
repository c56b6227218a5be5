// Triggers: the queue of "trigger" notifies and its delivery one per trigger per pass, the player's
// per-frame notifies, each trigger kind's set-up from the map, who sets it off, hurt and damage triggers,
// and hits that pass through damage triggers.
#include "g_script_fixture.h"

#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_frame_services.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"
#include "game/g_trigger.h"

#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game_script/scr_data.h"
#include "tests/collision/cm_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Milliseconds that one Frame() adds to level.time.
constexpr int FRAME = 50;

// Adds to the script fixture what map triggers need: dvars, an empty command system, and a
// collision world whose door and lift give the spawn blocks their brush models "*1" and "*2".
// Tests make entities in two ways. Spawn() hands over a bare entity, enough for queue tests, while
// SpawnBlock() runs map text through the spawn table and so gives the trigger its handler,
// contents and shape.
class TriggerTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // Dvars and commands are shut down before being set up again, so nothing registered
        // earlier in the process is still there when this test registers its own.
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        // Registered by hand, with value 0 and range 0 to 2, because the shutdown above leaves no
        // dvars behind.
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        // The floor's top is at z 0, which is why the damage line in the last test runs at z 4.
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        CMB_AddDoorAndLift(&d);
        map_ = CMB_Build(d);
        CMB_Install(map_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
        // Script handles belong to one loaded level. Clearing them here and in TearDown keeps a
        // delete_ handle set by one test from being run in another.
        g_scr_data = {};
    }

    void TearDown() override
    {
        g_scr_data = {};
        // A spawn that raises an error leaves SpawnBlock before its own resets run, so the parse
        // point could still aim into a string that is gone. Both parse fields are therefore reset
        // here as well.
        g_entityBeginParsePoint = nullptr;
        level.spawnVar.spawnVarsValid = false;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // Spawns one map block "{ ... }" through the spawn table; null when the spawn freed the entity.
    static gentity_s* SpawnBlock(const std::string& block)
    {
        // The parse point is a bare pointer into this copy, so the copy has to live until the
        // spawn is done and the pointer must be cleared before returning.
        const std::string text = block;
        g_entityBeginParsePoint = text.c_str();
        EXPECT_EQ(G_ParseSpawnVars(&level.spawnVar), 1);
        // The new entity is looked for in the last slot alone, and only if the count grew. The
        // caller therefore counts on the spawn extending level.num_entities: a trigger that took
        // over a lower, freed slot would come back as null.
        const int before = level.num_entities;
        G_CallSpawn();
        level.spawnVar.spawnVarsValid = false;
        g_entityBeginParsePoint = nullptr;
        gentity_s* ent = &g_entities[level.num_entities - 1];
        return level.num_entities > before && ent->r.inuse ? ent : nullptr;
    }

    // A trigger whose script logs every "trigger" notify with its activator.
    gentity_s* WatchedTrigger(int handle)
    {
        // Comes from Spawn() and not from a map block, so it has no brush model. That is enough
        // for G_Trigger, which is handed the entity directly.
        gentity_s* trigger = Spawn("trigger_multiple");
        RunOn(trigger, handle);
        return trigger;
    }

    // Runs a whole game frame, which is what delivers the queued notifies; tests that must see the
    // queue still full do not call it.
    static void Frame() { G_RunFrame(level.time + FRAME); }

    // Builds the text that the script function record() logs for an entity, such as "ent 5" for
    // entity number 5.
    static std::string Ent(const gentity_s* ent) { return "ent " + std::to_string(ent->s.number); }

    // Asks the collision world itself, by the given contents, and not the entity's own fields. An
    // entity whose contents changed after it was linked would thus be reported as missing. The box
    // spans 2,000 units each way and the list has room for all entities.
    static bool Linked(const gentity_s* ent, int contents)
    {
        const float mins[3] = {-2000, -2000, -2000};
        const float maxs[3] = {2000, 2000, 2000};
        int list[MAX_GENTITIES];
        const int count = CM_AreaEntities(mins, maxs, list, MAX_GENTITIES, contents);
        return std::find(list, list + count, ent->s.number) != list + count;
    }

  private:
    std::unique_ptr<CMB_Map> map_;
};

// ---- the queue -----------------------------------------------------------------------------------------

TEST_F(TriggerTest, QueuedNotifiesArriveOncePerTriggerPerPassWithTheLastEntryMovedIntoTheFreedSlot)
{
    // LoadLevel returns the handles of the named functions in order, so [0] is watch. The thread
    // hears a notify only while it stands in waittill; one sent before it has come round the loop
    // again is lost to it.
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"trigger\", who); record(who); } }\n", {"watch"})[0];
    gentity_s* trigger = WatchedTrigger(watch);
    gentity_s* a = Spawn("script_origin");
    gentity_s* b = Spawn("script_origin");
    gentity_s* c = Spawn("script_origin");
    Scr_TestLog().clear();
    // The queue is now a, b, c. The first pass delivers a and moves c into its slot, leaving c, b,
    // which must wait as their trigger has had its turn. The second pass delivers c and moves b
    // down, and the third delivers b, hence the order a, c, b.
    G_Trigger(trigger, a);
    G_Trigger(trigger, b);
    G_Trigger(trigger, c);
    EXPECT_TRUE(Scr_TestLog().empty()) << "nothing is delivered before the frame";
    ASSERT_EQ(level.pendingTriggerListSize, 3);

    const int passes = level.triggerIndex;
    Frame();
    // Had all three gone in one pass, the thread would have missed two while it was not waiting.
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{Ent(a), Ent(c), Ent(b)}));
    // triggerIndex goes up by one for each pass, so the difference shows that a single frame ran
    // three of them.
    EXPECT_EQ(level.triggerIndex - passes, 3);
    EXPECT_EQ(level.pendingTriggerListSize, 0);
    EXPECT_EQ(level.currentTriggerListSize, 0);
}

// The limit of one notify per pass applies to the trigger and not to the activator. Two triggers
// sharing one activator are both served in a single pass, so triggerIndex moves by 1 where the
// test above saw 3.
TEST_F(TriggerTest, TwoTriggersSetOffByOneEntityBothNotifyInTheFirstPass)
{
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"trigger\", who); record(self.targetname, who); } }\n",
                  {"watch"})[0];
    gentity_s* first = Spawn("trigger_multiple", "first");
    gentity_s* second = Spawn("trigger_multiple", "second");
    RunOn(first, watch);
    RunOn(second, watch);
    gentity_s* other = Spawn("script_origin");
    Scr_TestLog().clear();
    G_Trigger(first, other);
    G_Trigger(second, other);
    const int passes = level.triggerIndex;
    Frame();
    std::vector<std::string> log = Scr_TestLog();
    // Both threads wake in the same pass and their order is not part of what is tested, so the log
    // is sorted first.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"first " + Ent(other), "second " + Ent(other)}));
    EXPECT_EQ(level.triggerIndex - passes, 1);
}

TEST_F(TriggerTest, AnEntryWhoseEntityWasFreedAndItsSlotReusedIsDroppedSilently)
{
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"trigger\", who); record(who); } }\n", {"watch"})[0];
    gentity_s* trigger = WatchedTrigger(watch);
    gentity_s* other = Spawn("script_origin");
    gentity_s* kept = Spawn("script_origin");
    G_Trigger(trigger, other);
    G_Trigger(trigger, kept);
    G_FreeEntity(other);
    // The reuse has to be real for the test to mean anything. With the slot merely empty, an entry
    // that compared nothing but slot numbers could pass unnoticed; now the same slot holds a
    // different live entity.
    ASSERT_EQ(Spawn("script_origin"), other) << "the freed slot is the next one handed out";
    Scr_TestLog().clear();
    Frame();
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{Ent(kept)}));
}

// Two limits of G_Trigger: with MAX_TRIGGER_NOTIFIES entries waiting it notifies the script
// directly, and with the script system shut down it does neither.
TEST_F(TriggerTest, AFullQueueNotifiesAtOnceAndNothingIsQueuedWithoutTheScriptSystem)
{
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"trigger\", who); record(who); } }\n", {"watch"})[0];
    // Nothing watches this trigger. It is there to fill the queue without writing to the log.
    gentity_s* busy = Spawn("trigger_multiple");
    gentity_s* trigger = WatchedTrigger(watch);
    gentity_s* other = Spawn("script_origin");
    for (int i = 0; i < MAX_TRIGGER_NOTIFIES; ++i)
        G_Trigger(busy, other);
    Scr_TestLog().clear();
    G_Trigger(trigger, other);
    // No frame is run, so the thread woken by the direct notify has to be run by hand before its
    // log line exists.
    Scr_RunCurrentThreads(SV);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{Ent(other)}));
    EXPECT_EQ(level.pendingTriggerListSize, MAX_TRIGGER_NOTIFIES);

    // Emptied by hand so that the size checked below can be 0 only if the call after the shutdown
    // added nothing.
    level.pendingTriggerListSize = 0;
    Scr_ShutdownSystem(SV, 1, 1);
    G_Trigger(trigger, other);
    EXPECT_EQ(level.pendingTriggerListSize, 0);
}

// ---- the player's per-frame notifies -------------------------------------------------------------------

TEST_F(TriggerTest, ThePlayerIsNotifiedOfWeaponFiringAndNightVisionChangesOncePerFrame)
{
    WeaponDef rifle{};
    rifle.szInternalName = "rifle_mp";
    WeaponDef pistol{};
    pistol.szInternalName = "pistol_mp";
    // The table points at locals of this test, so both slots are set back to null before it
    // returns.
    bg_weaponDefs[1] = &rifle;
    bg_weaponDefs[2] = &pistol;
    // main starts one thread per notify name on the player. Thread w also logs the weapon passed
    // along with weapon_change, while n logs the bare name.
    const int main = LoadLevel("main() { self thread w(\"weapon_change\"); self thread n(\"begin_firing\"); "
                               "self thread n(\"end_firing\"); self thread n(\"night_vision_on\"); self "
                               "thread n(\"night_vision_off\"); }\n"
                               "w(name) { for (;;) { self waittill(name, weapon); record(name, weapon); } }\n"
                               "n(name) { for (;;) { self waittill(name); record(name); } }\n")[0];
    RunOn(&g_entities[0], main);
    playerState_s& ps = client_.ps;
    Scr_TestLog().clear();

    ps.weapon = 1;
    ps.weapon = 2; // two switches within one frame
    ps.weaponstate = WEAPON_FIRING;
    Frame();
    // Threads woken in one frame run in no order the notifies promise.
    auto sorted = []
    {
        std::vector<std::string> log = Scr_TestLog();
        std::sort(log.begin(), log.end());
        return log;
    };
    // The frame compares the player's state with that of the frame before. Weapon 1 was set and
    // replaced in between, so it leaves no trace and there is one weapon_change, naming weapon 2.
    EXPECT_EQ(sorted(), (std::vector<std::string>{"begin_firing", "weapon_change pistol_mp"}));

    Scr_TestLog().clear();
    ps.pm_type = PM_DEAD; // dead players do not fire, whatever the weapon's state
    ps.weapFlags |= 0x40;
    Frame();
    // Nothing changes before this second frame. Were the notifies sent for a state and not for its
    // change, each name would be logged twice.
    Frame();
    EXPECT_EQ(sorted(), (std::vector<std::string>{"end_firing", "night_vision_on"}));

    Scr_TestLog().clear();
    ps.weapFlags &= ~0x40;
    Frame();
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"night_vision_off"}));
    bg_weaponDefs[1] = nullptr;
    bg_weaponDefs[2] = nullptr;
}

// ---- spawning ------------------------------------------------------------------------------------------

TEST_F(TriggerTest, EachKindTakesItsHandlerContentsAndShapeFromTheMap)
{
    // A map block and the handler, contents and spawnflags the entity must have once its spawn
    // function is done.
    struct Case
    {
        const char* block;
        int handler;
        int contents;
        int spawnflags;
    };
    // The last column holds the flags after spawning, which can differ from the map's. A "wait" of
    // -1 adds 64 to a trigger_multiple and 512 to a trigger_damage, and trigger_once gets 64 with
    // no "wait" at all. The contents 0x405c0008 of hurt and damage triggers combine every bit seen
    // in the first three trigger_multiple rows (0x40000000, 0x40000, 0x80000, 0x100000 and 8) with
    // 0x400000.
    const Case cases[] = {
        {"{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" }", EH_TRIGGER_MULTIPLE, 0x40000000, 0},
        {"{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"spawnflags\" \"9\" }", EH_TRIGGER_MULTIPLE,
         0x40000, 9},
        {"{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"spawnflags\" \"22\" }", EH_TRIGGER_MULTIPLE,
         0x40000000 | 0x80000 | 0x100000 | 8, 22},
        {"{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"wait\" \"-1\" }", EH_TRIGGER_MULTIPLE,
         0x40000000, 64},
        {"{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"wait\" \"1\" }", EH_TRIGGER_MULTIPLE,
         0x40000000, 0},
        {"{ \"classname\" \"trigger_once\" \"model\" \"*1\" }", EH_TRIGGER_MULTIPLE, 0x40000000, 64},
        {"{ \"classname\" \"trigger_radius\" \"radius\" \"32\" \"height\" \"48\" \"wait\" \"0\" }",
         EH_TRIGGER_MULTIPLE, 0x40000000 | 0x200000, 64},
        {"{ \"classname\" \"trigger_disk\" \"radius\" \"10\" }", EH_TRIGGER_MULTIPLE, 0x40000000, 0},
        {"{ \"classname\" \"trigger_friendlychain\" \"model\" \"*1\" \"target\" \"chain\" }",
         EH_TRIGGER_FRIENDLYCHAIN, 0x40000000, 0},
        {"{ \"classname\" \"trigger_hurt\" \"model\" \"*1\" }", EH_TRIGGER_HURT_ON, 0x405c0008, 0},
        {"{ \"classname\" \"trigger_hurt\" \"model\" \"*2\" \"spawnflags\" \"1\" }", EH_TRIGGER_HURT_OFF,
         0x405c0008, 1},
        {"{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"wait\" \"-1\" }", EH_TRIGGER_DAMAGE,
         0x405c0008, 512},
        {"{ \"classname\" \"trigger_lookat\" \"model\" \"*1\" }", EH_NULL, 0x20000000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        gentity_s* ent = SpawnBlock(c.block);
        ASSERT_NE(ent, nullptr);
        EXPECT_EQ(ent->handler, c.handler);
        EXPECT_EQ(ent->r.contents, c.contents);
        EXPECT_EQ(ent->spawnflags, c.spawnflags);
        // Linked with the contents it ends with, so that the touch queries find it by them.
        EXPECT_TRUE(Linked(ent, c.contents));
    }

    // The height runs up from the origin while the radius goes both ways: 32 and 48 give a box
    // from -32 to 32 across and from 0 to 48 upward.
    gentity_s* radius =
        SpawnBlock("{ \"classname\" \"trigger_radius\" \"radius\" \"32\" \"height\" \"48\" }");
    EXPECT_EQ(radius->r.mins[0], -32.0f);
    EXPECT_EQ(radius->r.mins[2], 0.0f);
    EXPECT_EQ(radius->r.maxs[1], 32.0f);
    EXPECT_EQ(radius->r.maxs[2], 48.0f);
    EXPECT_EQ(radius->r.svFlags, 0x21);
    EXPECT_EQ(radius->trigger.singleUserEntIndex, ENTITYNUM_NONE);
    EXPECT_EQ(radius->s.un1.scale, 255);
    gentity_s* disk = SpawnBlock("{ \"classname\" \"trigger_disk\" \"radius\" \"10\" }");
    // The disk's box is 64 wider than its radius: 10 + 64 = 74.
    EXPECT_EQ(disk->r.maxs[0], 74.0f);
    EXPECT_EQ(disk->r.mins[2], -100000.0f);
    EXPECT_EQ(disk->r.svFlags, 0x41);
    gentity_s* hurt = SpawnBlock("{ \"classname\" \"trigger_hurt\" \"model\" \"*1\" }");
    EXPECT_EQ(hurt->damage, 5);
    EXPECT_EQ(hurt->r.svFlags, 1);
    // Masked because other bits may be set too; both bits of 0x21 have to be there.
    EXPECT_EQ(hurt->s.lerp.eFlags & 0x21, 0x21);
    gentity_s* damage = SpawnBlock(
        "{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"accumulate\" \"100\" \"threshold\" \"7\" }");
    EXPECT_EQ(damage->trigger.accumulate, 100);
    EXPECT_EQ(damage->trigger.threshold, 7);
    EXPECT_EQ(damage->health, TRIGGER_DAMAGE_HEALTH);
    EXPECT_EQ(damage->takedamage, 1);
}

// Refusal takes two forms. A missing or unknown brush model prints a line and frees the entity, so
// SpawnBlock returns null and loading goes on. A missing key that the trigger cannot do without
// raises an error.
TEST_F(TriggerTest, MissingShapesAndTargetsAreRefused)
{
    EXPECT_EQ(SpawnBlock("{ \"classname\" \"trigger_multiple\" \"origin\" \"1 2 3\" }"), nullptr);
    EXPECT_NE(
        PrintHistory().find("Killing trigger at (1.000000 2.000000 3.000000) because the brush model is "
                            "invalid.\n"),
        std::string::npos);
    EXPECT_EQ(SpawnBlock("{ \"classname\" \"trigger_lookat\" \"model\" \"*9\" }"), nullptr);
    EXPECT_NE(PrintHistory().find("Killing trigger_lookat at"), std::string::npos);

    struct Case
    {
        const char* block;
        const char* error;
    };
    // Messages are compared whole, including the leading \x15 byte. The origin is printed in short
    // form here, (1 2 3), unlike the six decimals of the printed line above.
    const Case cases[] = {
        {"{ \"classname\" \"trigger_radius\" \"origin\" \"1 2 3\" \"height\" \"8\" }",
         "\x15radius not specified for trigger_radius at (1 2 3)"},
        {"{ \"classname\" \"trigger_radius\" \"radius\" \"8\" }",
         "\x15height not specified for trigger_radius at (0 0 0)"},
        {"{ \"classname\" \"trigger_disk\" }", "\x15radius not specified for trigger_radius at (0 0 0)"},
        {"{ \"classname\" \"trigger_friendlychain\" \"model\" \"*1\" }",
         "\x15trigger_friendlychain must target a friendly chain node"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        const CaughtComError e = CatchComError([&] { SpawnBlock(c.block); });
        EXPECT_TRUE(e.raised);
        EXPECT_EQ(e.message, c.error);
    }
}

// ---- touching ------------------------------------------------------------------------------------------

TEST_F(TriggerTest, AFireOnceTriggerDeletesItselfThroughTheDeleteScriptAfterQueueingItsNotify)
{
    const std::vector<int> handles = LoadLevel("deleted() { record(\"deleted\", self); }\n", {"deleted"});
    // The script behind delete_ only logs, so the entity itself stays in place and its queued
    // notify can still be counted.
    g_scr_data.delete_ = handles[0];
    gentity_s* once = SpawnBlock("{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"wait\" \"-1\" }");
    gentity_s* many = SpawnBlock("{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" \"wait\" \"1\" }");
    gentity_s* player = &g_entities[0];
    Scr_TestLog().clear();
    // Touch handlers are called directly, without a frame, so nothing leaves the queue. Two
    // touches of many and one of once make the 3 entries expected below, and the "deleted" line
    // shows that the delete script ran inside the touch call.
    entityHandlers[many->handler].touch(many, player, 1);
    entityHandlers[many->handler].touch(many, player, 1);
    entityHandlers[once->handler].touch(once, player, 1);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"deleted " + Ent(once)}));
    EXPECT_EQ(level.pendingTriggerListSize, 3);
}

// The hurt trigger is the one trigger spawned here, because another one's contents in the same
// sectors could let the search reach it even if its own were recorded wrongly.
TEST_F(TriggerTest, AHurtTriggerIsFoundByThePlayersTouchBitInAWorldOfNoOtherTrigger)
{
    // The world's sectors are searched by the contents their entities had when linked: the brush model's
    // own contents hold none of the touchers' bits.
    gentity_s* hurt = SpawnBlock("{ \"classname\" \"trigger_hurt\" \"model\" \"*1\" }");
    EXPECT_TRUE(Linked(hurt, CONTENTS_TOUCH_PLAYER));
}

TEST_F(TriggerTest, AHurtTriggerHurtsAtItsRateAndAOneShotOneWaitsForAUse)
{
    // Flag 16 slows the trigger to one hit a second and flag 32 makes it switch itself off after a
    // hit.
    struct Case
    {
        int spawnflags;
        int hits; // over 1,100 ms touched every 33 ms
    };
    // 5 damage every 66 ms from 0 to 1,089 is 17 hits; once a second is 2 hits; the one-shot hurts once.
    const Case cases[] = {{0, 17}, {16, 2}, {32, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.spawnflags);
        gentity_s* hurt = SpawnBlock("{ \"classname\" \"trigger_hurt\" \"model\" \"*1\" \"spawnflags\" \"" +
                                     std::to_string(c.spawnflags) + "\" }");
        gentity_s* victim = Spawn("script_model");
        victim->takedamage = 1;
        victim->health = 1000;
        // Starts the count anew for each case. Time is moved by hand and no frame runs, so the
        // queue's size afterwards equals the number of hits.
        level.pendingTriggerListSize = 0;
        const int start = level.time;
        // Touches come at 0, 33, 66 and so on to 1,089, 34 in all. By default every second one
        // hurts, which makes 17. With flag 16 the hits fall at 0 and at 1,023, the first touch
        // after a full second. The handler is looked up again for each touch because the one-shot
        // trigger changes its own, and the one it changes to may have no touch function.
        for (; level.time < start + 1100; level.time += 33)
            if (const auto touch = entityHandlers[hurt->handler].touch)
                touch(hurt, victim, 1);
        EXPECT_EQ(victim->health, 1000 - 5 * c.hits);
        EXPECT_EQ(level.pendingTriggerListSize, c.hits);
        if (c.spawnflags & 32)
        {
            EXPECT_EQ(hurt->handler, EH_TRIGGER_HURT_OFF);
            // The use only switches the trigger on again. The health of 1,000 - 10 below is the
            // first hit plus the one from the touch that follows.
            entityHandlers[hurt->handler].use(hurt, victim, victim);
            ASSERT_EQ(hurt->handler, EH_TRIGGER_HURT_ON);
            entityHandlers[hurt->handler].touch(hurt, victim, 1);
            EXPECT_EQ(victim->health, 1000 - 10);
        }
    }
    // A toucher that takes no damage, and with flag 2 an actor, is left alone.
    gentity_s* hurt = SpawnBlock("{ \"classname\" \"trigger_hurt\" \"model\" \"*1\" \"spawnflags\" \"2\" }");
    // takedamage is left unset here, so the stone is passed over whatever the trigger's flags are.
    gentity_s* stone = Spawn("script_model");
    stone->health = 10;
    hurt_touch(hurt, stone, 1);
    gentity_s* soldier = Spawn("script_model");
    soldier->takedamage = 1;
    soldier->health = 10;
    // Having an actor record is what makes this entity an actor for flag 2. The record is
    // borrowed, so the pointer is cleared again right after the touch.
    soldier->actor = &g_actors[0];
    hurt_touch(hurt, soldier, 1);
    soldier->actor = nullptr;
    EXPECT_EQ(stone->health + soldier->health, 20);
}

// ---- damage triggers -----------------------------------------------------------------------------------

TEST_F(TriggerTest, ADamageTriggerFiresOnlyForTheDamageItsThresholdAccumulationAndFlagsLet)
{
    gentity_s* shooter = Spawn("script_origin");
    // Reports whether the damage made the trigger fire, judged by the queue growing. The size is
    // read before each hit because nothing empties the queue between them.
    auto hit = [&](gentity_s* trigger, int damage, int mod)
    {
        const int queued = level.pendingTriggerListSize;
        G_Damage(trigger, shooter, shooter, nullptr, nullptr, damage, 0, mod, -1, HITLOC_NONE, 0, 0);
        return level.pendingTriggerListSize > queued;
    };
    gentity_s* threshold =
        SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"threshold\" \"50\" }");
    // A threshold is met by one hit alone and includes its own value: 40 is too little, 50 fires.
    EXPECT_FALSE(hit(threshold, 40, MOD_RIFLE_BULLET));
    EXPECT_TRUE(hit(threshold, 50, MOD_RIFLE_BULLET));
    EXPECT_EQ(threshold->health, TRIGGER_DAMAGE_HEALTH) << "without accumulation it is never worn down";

    gentity_s* accumulate =
        SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"accumulate\" \"100\" }");
    // Damage is added up by wearing down the health: 60 is short of 100, and 40 more reaches it
    // and fires. The firing restores the full health, so the next 60 is short again.
    EXPECT_FALSE(hit(accumulate, 60, MOD_PISTOL_BULLET));
    EXPECT_TRUE(hit(accumulate, 40, MOD_PISTOL_BULLET));
    EXPECT_FALSE(hit(accumulate, 60, MOD_PISTOL_BULLET)) << "counting starts again after a firing";
    // A use resets the count only once enough damage was taken, and never fires.
    Use_trigger_damage(accumulate, shooter, shooter);
    // Only 60 of the 100 had been taken, so the use left the count as it was.
    EXPECT_EQ(accumulate->health, TRIGGER_DAMAGE_HEALTH - 60);

    // A spawnflag and the kinds of damage it shuts out. Every kind below MOD_NUM is tried against
    // each flag, so one missing from the list is expected to pass. Flag 4 shuts out grenades and
    // projectiles with their splash, flag 16 the splash alone.
    struct Case
    {
        int spawnflags;
        std::vector<int> ignored;
    };
    const Case cases[] = {
        {1, {MOD_PISTOL_BULLET}},
        {2, {MOD_RIFLE_BULLET}},
        {4, {MOD_GRENADE, MOD_GRENADE_SPLASH, MOD_PROJECTILE, MOD_PROJECTILE_SPLASH}},
        {8, {MOD_EXPLOSIVE}},
        {16, {MOD_GRENADE_SPLASH, MOD_PROJECTILE_SPLASH}},
        {32, {MOD_MELEE}},
        {256, {MOD_UNKNOWN, MOD_CRUSH, MOD_TELEFRAG, MOD_FALLING, MOD_SUICIDE, MOD_TRIGGER_HURT}},
    };
    gentity_s* filter = SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*1\" }");
    for (const Case& c : cases)
    {
        // The filter reads the flags at the time of the call, so one trigger can serve all cases.
        filter->spawnflags = c.spawnflags;
        for (int mod = 0; mod < MOD_NUM; ++mod)
        {
            SCOPED_TRACE(std::to_string(c.spawnflags) + " mod " + std::to_string(mod));
            const bool ignored = std::find(c.ignored.begin(), c.ignored.end(), mod) != c.ignored.end();
            EXPECT_EQ(Respond_trigger_damage(filter, mod), !ignored);
        }
        EXPECT_TRUE(Respond_trigger_damage(filter, -1)) << "a use passes every filter";
    }
}

TEST_F(TriggerTest, AHitPassingThroughDamageTriggersNotifiesEachWithTheDamageAndQueuesItsTrigger)
{
    const int watch =
        LoadLevel("watch() { for (;;) { self waittill(\"damage\", amount, who, dir, point, mod); "
                  "record(self, amount, who, dir, point, mod); } }\n",
                  {"watch"})[0];
    // The line of fire runs along y 0 from x 0 to 300. It crosses the triggers at x 100 and 200
    // and misses the third, which lies 500 to the side.
    gentity_s* door =
        SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"origin\" \"100 0 0\" }");
    gentity_s* lift =
        SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*2\" \"origin\" \"200 0 0\" }");
    gentity_s* aside =
        SpawnBlock("{ \"classname\" \"trigger_damage\" \"model\" \"*1\" \"origin\" \"100 500 0\" }");
    for (gentity_s* t : {door, lift, aside})
        RunOn(t, watch);
    gentity_s* shooter = Spawn("script_origin");
    Scr_TestLog().clear();
    const float start[3] = {0, 0, 4};
    const float end[3] = {300, 0, 4};
    G_CheckHitTriggerDamage(shooter, start, end, 30, MOD_RIFLE_BULLET);
    Scr_RunCurrentThreads(SV);
    std::vector<std::string> log = Scr_TestLog();
    std::sort(log.begin(), log.end());
    // What both log lines share after the trigger's own name: the damage, the shooter, then the
    // direction, which is the line's (300, 0, 0) brought to length 1.
    const std::string rest = " 30 " + Ent(shooter) + " (1, 0, 0) (0, 0, 0) MOD_RIFLE_BULLET";
    EXPECT_EQ(log, (std::vector<std::string>{Ent(door) + rest, Ent(lift) + rest}));
    EXPECT_EQ(level.pendingTriggerListSize, 2);

    // Grenades set off only the triggers that take grenade touch damage.
    Scr_TestLog().clear();
    // Set on the lift alone. The door lies on the same line but must stay silent, so one log entry
    // is expected.
    lift->flags |= FL_GRENADE_TOUCH_DAMAGE;
    G_GrenadeTouchTriggerDamage(shooter, start, end, 30, MOD_GRENADE);
    Scr_RunCurrentThreads(SV);
    ASSERT_EQ(Scr_TestLog().size(), 1u);
    // rfind with position 0 tests whether the line starts with the text. The added space keeps
    // "ent 1" from matching "ent 12".
    EXPECT_EQ(Scr_TestLog()[0].rfind(Ent(lift) + " ", 0), 0u);
}
} // namespace
