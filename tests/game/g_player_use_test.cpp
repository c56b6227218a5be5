// The player's use candidates, cursor hints and use button, driven through the player's think and frame
// end on a flat floor.
#include "g_script_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path_claim.h"
#include "ai/sentient_local.h"
#include "core/call_trace.h"
#include "game/g_client.h"
#include "game/g_client_services.h"
#include "game/g_configstring_index.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_player_use.h"
#include "server/server.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game_script/scr_data.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"
#include "tools/path_builder.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the player code against a flat world built anew for each test. Tests place triggers around
// entity 0, then either call Frame to run a whole think and frame end, or call one Player_
// function directly to look at a single step. Scripts started by WatchTrigger report uses through
// the test log.
class PlayerUseTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes up first and down last. Dvars and commands are shut down and
        // initialised again here, so values set by an earlier test do not carry over.
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        // The box reaches from z -16 to 0, so its top is the floor at z 0, level with the player's
        // origin.
        map_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        // The world has to be cleared before Player() links entity 0 into it; clearing it
        // afterwards would drop that link.
        CM_ClearWorld();
        g_scr_data = {};
        bgs = &level_bgs;
        level_bgs.animScriptData.numAnimations = 1;
        Player();
    }

    void TearDown() override
    {
        // Undoes what SetUp pointed at the level's state, then takes the collision model, dvars
        // and commands down before the base fixture.
        bgs = nullptr;
        level_bgs.animScriptData.numAnimations = 0;
        g_scr_data = {};
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // A standing player at the origin looking along +x.
    void Player()
    {
        gentity_s* ent = &g_entities[0];
        // The entity borrows the fixture's client record, so tests read and change the player's
        // state directly through client_.
        ent->client = &client_;
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        client_.sess.maxHealth = 100;
        client_.sess.moveSpeedScaleMultiplier = 1.0f;
        client_.spectatorClient = -1;
        playerState_s* ps = &client_.ps;
        ps->gravity = 800;
        ps->speed = 190;
        ps->moveSpeedScaleMultiplier = 1.0f;
        // Target and current view height are equal, so the player starts fully standing with no
        // stance change under way.
        ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps->viewHeightCurrent = PM_VIEWHEIGHT_STAND;
        ps->groundEntityNum = ENTITYNUM_NONE;
        // Frame adds its milliseconds to commandTime, so starting at level.time makes the first
        // command land exactly one step after the present.
        ps->commandTime = level.time;
        ps->stats[0] = 100;
        ps->stats[2] = 100;
        ps->cursorHintEntIndex = ENTITYNUM_NONE;
        ent->s.eType = ET_PLAYER;
        ent->clipmask = MASK_PLAYERSOLID;
        ent->health = 100;
        ent->handler = EH_CLIENT;
        ent->r.contents = CONTENTS_BODY;
        // Sets a box 30 units wide with its top at 70. The touch test depends on the side at x =
        // 15.
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        ent->r.maxs[2] = 70.0f;
        // Linking comes last because it files the entity by the bounds and contents set above.
        SV_LinkEntity(ent);
    }

    // A use trigger: a cube of half size 4 around the point at eye height, with the cursor hint (the
    // hint string none).
    gentity_s* Trigger(const char* classname, float x, float y, int hint = 3, float z = 60.0f)
    {
        gentity_s* e = Spawn(classname);
        e->s.eType = ET_GENERAL;
        e->r.contents = 0x200000;
        e->s.un3.hintString = hint;
        // 255 stands for no hint string: the first test reads it back from the player state as -1,
        // while a real index such as 7 comes back unchanged.
        e->s.un1.scale = 255;
        const float at[3] = {x, y, z};
        G_SetOrigin(e, at);
        for (int i = 0; i < 3; ++i)
        {
            e->r.mins[i] = -4.0f;
            e->r.maxs[i] = 4.0f;
        }
        // Origin and bounds must be in place by now. A test that moves a trigger or changes its
        // type links it again for the same reason.
        SV_LinkEntity(e);
        return e;
    }

    // One think of a command msec after the last, then the frame's end.
    void Frame(int buttons, int msec = 50)
    {
        usercmd_s cmd{};
        // Command time and level time advance together, so a button held over n frames of 50 ms
        // has been down for (n - 1) * 50 ms at the last one.
        cmd.serverTime = client_.ps.commandTime + msec;
        cmd.buttons = buttons;
        level.time = cmd.serverTime;
        // The last command moves to oldcmd before the new one replaces it; in the other order both
        // would hold the same buttons and a press or release could not be told from a held button.
        client_.sess.oldcmd = client_.sess.cmd;
        client_.sess.cmd = cmd;
        ClientThink_real(&g_entities[0], &client_.sess.cmd);
        ClientEndFrame(&g_entities[0]);
        // Script threads run after the frame's end, so a use made in this frame is already in the
        // log when Frame returns.
        Scr_RunCurrentThreads(SV);
    }

    // Logs "trigger" on the entity each time it is used.
    void WatchTrigger(gentity_s* e)
    {
        // The thread loops back to waittill, so a second use would add a second line; that is how
        // the tests notice repeated uses.
        RunLevel("main() { for (;;) { self waittill(\"trigger\", who); record(\"used\", who); } }", e);
    }

    // Gives the candidates in ranked order without their scores. prev is the entity whose hint was
    // showing, which matters for a grenade: it stays in the list farther out if it was the
    // previous one.
    std::vector<gentity_s*> UseList(int prev = ENTITYNUM_NONE)
    {
        static useList_t list[MAX_USE_LIST];
        const int count = Player_GetUseList(&g_entities[0], list, prev);
        std::vector<gentity_s*> ents;
        for (int i = 0; i < count; ++i)
            ents.push_back(list[i].ent);
        return ents;
    }

  private:
    // Owns the map while the collision model uses the raw pointer given to CMB_Install, so it has
    // to outlive the CM_Shutdown in TearDown.
    std::unique_ptr<CMB_Map> map_;
};

TEST_F(PlayerUseTest, HoldingUseOnTheHintedTriggerUsesItOnceAfterTheHoldTimeAndATapReloads)
{
    gentity_s* trigger = Trigger("trigger_use", 40.0f, 0.0f);
    WatchTrigger(trigger);
    Frame(0);
    ASSERT_EQ(client_.ps.cursorHintEntIndex, trigger->s.number);
    EXPECT_EQ(client_.ps.cursorHint, 3);
    EXPECT_EQ(client_.ps.cursorHintString, -1);

    // Pressed at t, used at t + 250, and not again while held.
    const int pressed = level.time + 50;
    // Eight frames cover 0 to 350 ms after the press. The log is empty through 200 ms, gains its
    // line in the sixth frame at 250 ms, and must still have one line in the last two.
    for (int i = 0; i < 8; ++i)
    {
        Frame(0x20);
        EXPECT_EQ(client_.ps.weapFlags & 0x1, 0);
        EXPECT_EQ(Scr_TestLog().size(), level.time - pressed >= 250 ? 1u : 0u) << level.time - pressed;
    }
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>({"used ent 0"}));
    Frame(0);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0) << "the hold consumed the press";

    // A tap shorter than the hold time reloads on release and uses nothing.
    Scr_TestLog().clear();
    // Two held frames and a release put the button up 100 ms after the press, short of the 250 ms
    // hold. The reload bit then lasts for one frame and is gone after the next.
    Frame(0x20);
    Frame(0x20);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0);
    Frame(0);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0x1);
    Frame(0);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0);
    EXPECT_TRUE(Scr_TestLog().empty());

    // Activate never reloads.
    Frame(0x8);
    Frame(0);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0);
}

TEST_F(PlayerUseTest, WithNothingToUseAUseReloadTapReloadsAtOnceAndSwallowedPressesDoNothing)
{
    // No entity is pending here, so the reload bit comes with the press itself instead of waiting
    // for the release as it does near a trigger.
    Frame(0);
    Frame(0x20);
    EXPECT_EQ(client_.ps.weapFlags & 0x1, 0x1);
    Frame(0);

    gentity_s* trigger = Trigger("trigger_use", 40.0f, 0.0f);
    WatchTrigger(trigger);
    Frame(0);
    client_.ps.pm_flags |= PMF_SPRINTING;
    // The command returns true although no hold entity is stored: the press counts as handled, so
    // the return value alone does not tell that a use has begun.
    ASSERT_TRUE(Player_ActivateCmd(&g_entities[0]));
    EXPECT_FALSE(client_.useHoldEntity.isDefined()) << "swallowed while sprinting";
    // Sprinting is taken off before the offhand state is set, so that each refusal has a single
    // cause.
    client_.ps.pm_flags &= ~PMF_SPRINTING;
    client_.ps.weaponstate = WEAPON_OFFHAND;
    ASSERT_TRUE(Player_ActivateCmd(&g_entities[0]));
    EXPECT_FALSE(client_.useHoldEntity.isDefined()) << "swallowed during an offhand throw";
    client_.ps.weaponstate = WEAPON_READY;

    // On a turret a press leaves it unless the script forbids it.
    g_entities[0].active = 1;
    client_.ps.eFlags |= 0x100;
    // With this bit set the press leaves active at 1; once it is cleared the same press moves
    // active to 2.
    client_.ps.weapFlags |= 0x10000;
    Player_ActivateCmd(&g_entities[0]);
    EXPECT_EQ(g_entities[0].active, 1);
    client_.ps.weapFlags &= ~0x10000;
    Player_ActivateCmd(&g_entities[0]);
    EXPECT_EQ(g_entities[0].active, 2);
    EXPECT_TRUE(Scr_TestLog().empty());
}

TEST_F(PlayerUseTest, AMountAvailableDeploysAfterTheHoldInsteadOfUsing)
{
    Frame(0);
    client_.ps.mountAvailable = true;
    // Remembered so that one deploy event can be told from several: the sequence must rise by
    // exactly one, and stay there on a further hold call.
    const int sequence = client_.ps.eventSequence;
    Player_ActivateCmd(&g_entities[0]);
    Player_ActivateHoldCmd(&g_entities[0]);
    EXPECT_EQ(client_.ps.weapFlags & 0x800, 0) << "before the hold time";
    // Time is moved by hand, without a frame, to exactly the 250 ms at which the hold takes
    // effect.
    level.time += 250;
    Player_ActivateHoldCmd(&g_entities[0]);
    EXPECT_EQ(client_.ps.weapFlags & 0x800, 0x800);
    EXPECT_EQ(client_.ps.eventSequence, sequence + 1);
    // Events sit in a ring indexed by the sequence before it was raised. The mask works as a
    // modulo because the ring's size is a power of two.
    EXPECT_EQ(client_.ps.events[sequence & (MAX_PS_EVENTS - 1)], EV_WEAPON_DEPLOYING);
    // Once the weapon is deploying, holding on must not queue the event again.
    client_.ps.weaponstate = WEAPON_DEPLOYING;
    Player_ActivateHoldCmd(&g_entities[0]);
    EXPECT_EQ(client_.ps.eventSequence, sequence + 1);
}

TEST_F(PlayerUseTest, CandidatesRankByDistanceViewAndKindWithinTheirRadius)
{
    // The lowest score comes first. The sums below give -447 for the hinted radius trigger, -206
    // ahead, -68 for the plain radius trigger and 20 behind, so the hinted one wins although it is
    // the farthest of the four.
    gentity_s* behind = Trigger("trigger_use", -20.0f, 0.0f);
    gentity_s* ahead = Trigger("trigger_use", 50.0f, 0.0f);
    Trigger("trigger_use", 90.0f, 0.0f); // beyond the use radius of 72
    gentity_s* radius = Trigger("trigger_radius", 0.0f, 60.0f, 0);
    gentity_s* hinted = Trigger("trigger_radius", 0.0f, -65.0f, 1);
    // Straight ahead: 0 + 50 - 256; the hinted radius trigger 128 + 65 - 384 - 256; the plain one
    // 128 + 60 - 256; behind: 256 + 20 - 256.
    EXPECT_EQ(UseList(), (std::vector<gentity_s*>{hinted, ahead, radius, behind}));

    // A trigger that needs a look is refused 41 degrees off the view and kept at 40.
    for (gentity_s* e : {behind, ahead, radius, hinted})
        G_FreeEntity(e);
    const float r = 50.0f;
    // 0.7156 and 0.6981 radians are 41 and 40 degrees. The two triggers lie on opposite sides of
    // the view at the same 50 units, well inside the use radius, so the angle decides.
    gentity_s* at41 = Trigger("trigger_use", r * std::cos(0.7156f), r * std::sin(0.7156f));
    gentity_s* at40 = Trigger("trigger_use", r * std::cos(0.6981f), -r * std::sin(0.6981f));
    at41->trigger.requireLookAt = true;
    at40->trigger.requireLookAt = true;
    EXPECT_EQ(UseList(), (std::vector<gentity_s*>{at40}));
}

TEST_F(PlayerUseTest, TouchTriggersCountOnlyWhenTouchedAndLastStandSeesOnlyGrenades)
{
    // This trigger spans x 12 to 20 and overlaps the player's side at 15; the next spans 26 to 34
    // and does not touch him. Both are at z 30, within his height.
    gentity_s* touched = Trigger("trigger_use_touch", 16.0f, 0.0f, 3, 30.0f);
    Trigger("trigger_use_touch", 30.0f, 0.0f, 3, 30.0f);
    gentity_s* use = Trigger("trigger_use", 20.0f, 0.0f);
    EXPECT_EQ(UseList(), (std::vector<gentity_s*>{use, touched}));

    gentity_s* grenade = Trigger("grenade", 100.0f, 0.0f);
    // Trigger spawns a general entity, so the type is changed to a missile before it is linked
    // again.
    grenade->s.eType = ET_MISSILE;
    grenade->r.contents = 0x200000;
    SV_LinkEntity(grenade);
    EXPECT_EQ(UseList(), (std::vector<gentity_s*>{use, touched})) << "beyond the inner radius";
    // Passing the grenade as the previous hint keeps it in the list at 100 units, where the call
    // above left it out.
    EXPECT_EQ(UseList(grenade->s.number), (std::vector<gentity_s*>{grenade, use, touched}))
        << "it keeps its hint out to the outer radius";
    grenade->s.lerp.pos.trDelta[0] = 28.0f;
    EXPECT_EQ(UseList(grenade->s.number), (std::vector<gentity_s*>{use, touched})) << "too fast";
    // 27 lies just inside the speed limit that 28 broke, so the grenade is back in the list and
    // last stand is left to remove the other two.
    grenade->s.lerp.pos.trDelta[0] = 27.0f;
    client_.ps.pm_type = PM_LASTSTAND;
    EXPECT_EQ(UseList(grenade->s.number), (std::vector<gentity_s*>{grenade}));
}

TEST_F(PlayerUseTest, HintsStopAtATriggerWithoutOneAndWhileTheSearchIsBarred)
{
    // A hint of 0 makes this trigger a candidate with nothing to show. At 20 units it ranks before
    // the one at 60, and the search for a hint ends there.
    Trigger("trigger_use", 20.0f, 0.0f, 0);
    gentity_s* later = Trigger("trigger_use", 60.0f, 0.0f, 3);
    Frame(0);
    EXPECT_EQ(client_.ps.cursorHintEntIndex, ENTITYNUM_NONE) << "the first trigger hides the rest";
    later->s.un1.scale = 7;
    // Moved to 10 units, the hinted trigger now ranks first. The temporary vector lives until the
    // end of the full expression, so its data is valid during the call.
    G_SetOrigin(later, std::vector<float>{10.0f, 0.0f, 60.0f}.data());
    SV_LinkEntity(later);
    Frame(0);
    EXPECT_EQ(client_.ps.cursorHintEntIndex, later->s.number);
    EXPECT_EQ(client_.ps.cursorHintString, 7);
    EXPECT_NE(later->flags & 0x400000, 0);

    // Each bar is one change that must suppress the hint. The lambdas capture nothing, which lets
    // them convert to the plain function pointer.
    struct Bar
    {
        const char* what;
        void (*set)(gclient_s&, gentity_s&);
    };
    const Bar bars[] = {
        {"sprinting", [](gclient_s& c, gentity_s&) { c.ps.pm_flags |= PMF_SPRINTING; }},
        {"mantling", [](gclient_s& c, gentity_s&) { c.ps.pm_flags |= PMF_MANTLE; }},
        {"frozen", [](gclient_s& c, gentity_s&) { c.bFrozen = 1; }},
        {"mount", [](gclient_s& c, gentity_s&) { c.ps.mountAvailable = true; }},
        {"offhand", [](gclient_s& c, gentity_s&) { c.ps.weaponstate = WEAPON_OFFHAND_INIT; }},
        {"dead", [](gclient_s& c, gentity_s& e) { e.health = 0; }},
    };
    for (const Bar& bar : bars)
    {
        // The whole player state is saved, and frozen and health separately because they live
        // outside it; a bar may touch any of the three.
        const playerState_s saved = client_.ps;
        const int frozen = client_.bFrozen;
        const int health = g_entities[0].health;
        bar.set(client_, g_entities[0]);
        client_.ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
        // A leftover throw-back time is planted to show that a barred search still resets it to 0
        // instead of returning early with the old value.
        client_.ps.throwBackGrenadeTimeLeft = 500;
        Player_UpdateCursorHints(&g_entities[0]);
        EXPECT_EQ(client_.ps.cursorHintEntIndex, ENTITYNUM_NONE) << bar.what;
        EXPECT_EQ(client_.ps.cursorHint, 0) << bar.what;
        EXPECT_EQ(client_.ps.throwBackGrenadeTimeLeft, 0) << bar.what;
        client_.ps = saved;
        client_.bFrozen = frozen;
        g_entities[0].health = health;
        // With the state restored the hint must return, which ties its loss to the bar. The assert
        // ends the test otherwise, since later cases start from a showing hint.
        Player_UpdateCursorHints(&g_entities[0]);
        ASSERT_EQ(client_.ps.cursorHintEntIndex, later->s.number) << bar.what;
    }
}

TEST_F(PlayerUseTest, TheBuddyRemembersATriggerButNeverUsesIt)
{
    gentity_s* trigger = Trigger("trigger_use", 40.0f, 0.0f);
    WatchTrigger(trigger);
    Frame(0);
    // The buddy has a button, hold entity and weapon flags of his own, so the checks read the
    // _buddy fields.
    Frame(0x4000000);
    EXPECT_EQ(client_.useHoldEntity_buddy.ent(), trigger);
    EXPECT_EQ(client_.ps.weapFlags_buddy & 0x1, 0);
    Frame(0);
    EXPECT_EQ(client_.ps.weapFlags_buddy & 0x1, 0x1) << "a release with an entity pending reloads";
    // The frames run to 350 ms, past the 250 ms at which the player's own hold would use the
    // trigger. Here the pending entity is dropped and the script logs nothing.
    for (int i = 0; i < 8; ++i)
        Frame(0x4000000);
    EXPECT_FALSE(client_.useHoldEntity_buddy.isDefined()) << "the hold passed it by";
    EXPECT_TRUE(Scr_TestLog().empty());
}

// A solid body of the team on the player's line of aim at the distance.
gentity_s* Body(float distance, team_t team, sentient_s* sentient)
{
    gentity_s* e = G_Spawn();
    e->r.contents = 0x2000000;
    const float at[3] = {distance, 0.0f, 60.0f};
    G_SetOrigin(e, at);
    for (int i = 0; i < 3; ++i)
    {
        e->r.mins[i] = -8.0f;
        e->r.maxs[i] = 8.0f;
    }
    // Sentient and entity point at each other, and the team is read through the sentient, so both
    // links are made before the body goes into the world.
    sentient->eTeam = team;
    sentient->ent = e;
    e->sentient = sentient;
    SV_LinkEntity(e);
    return e;
}

TEST_F(PlayerUseTest, AFriendInTheCrosshairBlocksFiringWithinTheFriendlyFireDistance)
{
    sentient_s* self = Sentient_Alloc();
    self->ent = &g_entities[0];
    self->eTeam = TEAM_ALLIES;
    g_entities[0].sentient = self;
    struct Case
    {
        float distance;
        team_t team;
        int flags;
        bool lookedAt;
    };
    // The first two rows bracket the friendly fire distance: at 800 firing is blocked, at 900 the
    // friend is still looked at but the block is gone. The third shows that a neutral counts as a
    // friend.
    const Case cases[] = {
        {800.0f, TEAM_ALLIES, 0x8, true},
        {900.0f, TEAM_ALLIES, 0, true},
        {800.0f, TEAM_NEUTRAL, 0x8, true},
        {100.0f, TEAM_AXIS, 0, false}, // beyond the enemy range of no weapon
    };
    for (const Case& c : cases)
    {
        gentity_s* body = Body(c.distance, c.team, Sentient_Alloc());
        // The bits are set beforehand so that a result without them shows they were cleared, not
        // merely left unset.
        client_.ps.weapFlags = 0x8 | 0x10 | 0x4000;
        Player_UpdateLookAtEntity(&g_entities[0]);
        EXPECT_EQ(client_.ps.weapFlags, c.flags) << c.distance << " " << c.team;
        EXPECT_EQ(client_.pLookatEnt.ent(), c.lookedAt ? body : nullptr) << c.distance << " " << c.team;
        // The bodies share one line of aim, so one left at 800 would hide the next at 900.
        G_FreeEntity(body);
    }
    g_entities[0].sentient = nullptr;
}

TEST_F(PlayerUseTest, TheOverlayNamesTheLookedAtEntityByItsTexts)
{
    char line[64];
    // With nothing looked at, the overlay's string reads "none", the starting point for the checks
    // below.
    Player_UpdateCursorHints(&g_entities[0]);
    SV_GetConfigstring(273, line, sizeof(line));
    EXPECT_STREQ(line, "none");

    gentity_s* crate = G_Spawn();
    crate->r.contents = 1;
    const float at[3] = {200.0f, 0.0f, 60.0f};
    G_SetOrigin(crate, at);
    for (int i = 0; i < 3; ++i)
    {
        crate->r.mins[i] = -8.0f;
        crate->r.maxs[i] = 8.0f;
    }
    SV_LinkEntity(crate);
    Player_UpdateLookAtEntity(&g_entities[0]);
    // The crate is solid and in the line of aim, yet it is not taken as the looked-at entity until
    // it has a text.
    EXPECT_FALSE(client_.pLookatEnt.isDefined()) << "nothing to name it by";

    crate->lookAtText0 = static_cast<uint16_t>(G_LocalizedStringIndex("CRATE"));
    Player_UpdateLookAtEntity(&g_entities[0]);
    EXPECT_EQ(client_.pLookatEnt.ent(), crate);
    Player_UpdateCursorHints(&g_entities[0]);
    SV_GetConfigstring(273, line, sizeof(line));
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the C of CRATE would become part of the escape.
    EXPECT_STREQ(line, "\x15"
                       "CRATE");
    // Only the first text was given, so the second line keeps its "none".
    SV_GetConfigstring(274, line, sizeof(line));
    EXPECT_STREQ(line, "none");
}

TEST_F(PlayerUseTest, TheLineOfSightWaitsForAStillPlayerAndAReadiedGrenadeWarnsFriends)
{
    gentity_s* ent = &g_entities[0];
    const float ahead[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(Player_CheckAlmostStationary(ent, ahead)) << "the first look starts the timer";
    const int started = level.time;
    struct Step
    {
        float x;
        float yawDegrees;
        int dt;
        bool banned;
    };
    // 3 units keeps the timer (9 < 15), 4.5 restarts it (20.25 > 15); 9 degrees keeps it, about 11 restarts
    // it.
    const Step steps[] = {
        {3.0f, 0.0f, 1000, false}, {3.0f, 9.0f, 500, true},    {3.0f, 9.0f, 1000, false},
        {3.0f, 9.0f, 500, true},   {3.0f, 20.0f, 1500, false}, {7.5f, 20.0f, 1500, false},
    };
    level.time = started;
    for (const Step& s : steps)
    {
        level.time += s.dt;
        ent->r.currentOrigin[0] = s.x;
        const float yaw = s.yawDegrees * 3.14159265f / 180.0f;
        const float forward[3] = {std::cos(yaw), std::sin(yaw), 0.0f};
        EXPECT_EQ(Player_CheckAlmostStationary(ent, forward), s.banned) << level.time - started;
    }

    Com_ClearCallTrace();
    const float eye[3] = {0.0f, 0.0f, 60.0f};
    // Made without bit 0x2 in the weapon flags, this call must broadcast nothing; the same call
    // with the bit set makes the single one counted below.
    Player_GrenadeThrowBlockFriendlies(ent, 150.0f, eye, ahead);
    client_.ps.weapFlags |= 0x2;
    Player_GrenadeThrowBlockFriendlies(ent, 150.0f, eye, ahead);
    int calls = 0;
    for (int i = 0; i < com_callTraceCount; ++i)
        calls += !std::strcmp(com_callTrace[i], "Actor_BroadcastLineEvent");
    EXPECT_EQ(calls, 1);
}
TEST_F(PlayerUseTest, AStillPlayersSightBansTheCoverNodesAlongItAndMovesFriendsOff)
{
    // Cover 0 in the sight's path (claimed in each case), cover 1 beside it within the half width, cover 2
    // too far to the side, a plain path node 3 on the line.
    std::vector<PB_Node> nodes(4);
    // The sight runs along +x, so a node's y is its distance to the side: 10 is within the half
    // width and 40 is not.
    const float at[4][2] = {{100, 0}, {150, 10}, {60, 40}, {120, 0}};
    for (int i = 0; i < 4; ++i)
    {
        nodes[i].type = i < 3 ? NODE_COVER_STAND : NODE_PATHNODE;
        nodes[i].origin[0] = at[i][0];
        nodes[i].origin[1] = at[i][1];
    }
    // The test replaces the global path world, so the old pointer is kept and put back at the end.
    GameWorldSp* savedWorld = gameWorldCurrent;
    PB_Graph graph;
    const auto clear = [](const float*, const float*) { return true; };
    PB_Build(
        "los", nodes, clear, clear, [](const std::string&) { return uint16_t(0); }, &graph);
    gameWorldSp = graph.world;
    gameWorldCurrent = &gameWorldSp;
    g_path = pathlocal_t();
    // The node count must be set after the path state is reset, which would wipe it, and before
    // the two initialisation calls.
    g_path.actualNodeCount = 4;
    Path_PreSpawnInitPaths();
    Path_InitPaths();

    gentity_s* player = &g_entities[0];
    player->sentient = &g_sentients[0];
    g_sentients[0] = {};
    g_sentients[0].ent = player;
    g_sentients[0].eTeam = TEAM_ALLIES;
    g_sentients[0].inuse = true;
    const float eye[3] = {0.0f, 0.0f, 60.0f};
    const float ahead[3] = {1.0f, 0.0f, 0.0f};
    // A ban is stored as the time it ends. level.time stands still through the cases, so one value
    // serves them all.
    const int marked = level.time + ai_playerLOSMinTime->current.integer;

    // Marking and releasing are separate results: a friend with no other cover in his goal has his
    // node marked but keeps his claim.
    struct Case
    {
        const char* what;
        bool soldier;
        team_t team;
        float x; // where the claimer stands
        int coverNodesInGoal;
        bool keep;
        bool banned;
        bool released;
    } cases[] = {
        {"a friend elsewhere with other cover", true, TEAM_ALLIES, -300, 2, false, true, true},
        {"a friend with no other cover", true, TEAM_ALLIES, -300, 1, false, true, false},
        {"a friend on his node", true, TEAM_ALLIES, 100, 2, false, false, false},
        {"an enemy", true, TEAM_AXIS, -300, 2, false, false, false},
        {"a friend told to keep his node", true, TEAM_ALLIES, -300, 2, true, false, false},
        {"a sentient that is no soldier", false, TEAM_ALLIES, -300, 2, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Marks are cleared for each case, or one set earlier would pass for a new one.
        for (int i = 0; i < 4; ++i)
            Path_ConvertIndexToNode(i)->dynamic.inPlayerLOSTime = 0;
        gentity_s* body = G_Spawn();
        const float origin[3] = {c.x, 0.0f, 0.0f};
        G_SetOrigin(body, origin);
        sentient_s* claimer = &g_sentients[1];
        *claimer = {};
        claimer->ent = body;
        claimer->eTeam = c.team;
        claimer->inuse = true;
        body->sentient = claimer;
        actor_s* soldier = &g_actors[0];
        std::memset(static_cast<void*>(soldier), 0, sizeof(*soldier));
        // Without this block the claimer is a sentient whose entity has no actor, which is the
        // last case.
        if (c.soldier)
        {
            soldier->inuse = 1;
            soldier->ent = body;
            soldier->sentient = claimer;
            soldier->numCoverNodesInGoal = c.coverNodesInGoal;
            soldier->keepClaimedNode = c.keep;
            body->actor = soldier;
        }
        pathnode_t* node = Path_ConvertIndexToNode(0);
        // A claim is recorded on both sides: the sentient's node, and the node's owner with a free
        // time marking it as held. All of it must agree before the call, and a release has to undo
        // all of it.
        claimer->pClaimedNode = node;
        node->dynamic.pOwner.setSentient(claimer);
        node->dynamic.iFreeTime = PATH_NODE_HELD;

        Player_BanNodesInFront(player, 200.0f, eye, ahead);
        EXPECT_EQ(node->dynamic.inPlayerLOSTime, c.banned ? marked : 0) << c.what;
        EXPECT_EQ(claimer->pClaimedNode, c.released ? nullptr : node) << c.what;
        EXPECT_EQ(node->dynamic.pOwner.sentient(), c.released ? nullptr : claimer) << c.what;
        if (c.released)
        {
            // A released node is not free at once; it becomes so 5000 ms later.
            EXPECT_EQ(node->dynamic.iFreeTime, level.time + 5000) << c.what;
        }
        // Node 1 has no claimer and is marked in every case, so an unmarked node 0 is down to its
        // claimer and not to a sight that failed.
        EXPECT_EQ(Path_ConvertIndexToNode(1)->dynamic.inPlayerLOSTime, marked) << c.what;
        EXPECT_EQ(Path_ConvertIndexToNode(2)->dynamic.inPlayerLOSTime, 0) << c.what;
        EXPECT_EQ(Path_ConvertIndexToNode(3)->dynamic.inPlayerLOSTime, 0) << c.what;

        // Cases that keep the claim leave the node owned, so it is taken away by hand before the
        // claimer is wiped.
        node->dynamic.pOwner.setSentient(nullptr);
        // The body is parted from its actor and sentient slots before it is freed, as the next
        // case fills the same slots again.
        body->actor = nullptr;
        body->sentient = nullptr;
        *claimer = {};
        G_FreeEntity(body);
    }

    player->sentient = nullptr;
    g_sentients[0] = {};
    // The world is emptied while the local graph it was copied from still exists, and the path
    // state is reset with it, so later tests do not find these nodes.
    gameWorldSp = GameWorldSp();
    gameWorldCurrent = savedWorld;
    g_path = pathlocal_t();
}
} // namespace
