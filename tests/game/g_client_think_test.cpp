// The player's server frame: the server's player state after each command of a long stream against the
// client's own prediction of it, command times, buttons and their notifies, the map location, touch
// triggers reached by the move, the move's events and hazards, the frame's end, the pushes of contacts
// and the head-hit box.
#include "g_player_callback_fixture.h"
#include "g_script_fixture.h"

#include "ai/sentient_local.h"
#include "game/g_client.h"
#include "game/g_combat.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_main.h"
#include "game/g_spawn.h"
#include "game/g_spawn_vars.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_public.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "support/cg_arrays.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
class ClientThinkTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        Dvar_RegisterInt("dedicated", 0, 0, 2, DVAR_ROM, "");
        G_RegisterDvars();
        CMB_Description d = OneBox(-2048, -2048, -16, 2048, 2048, 0);
        CMB_AddDoorAndLift(&d);
        Install(CMB_Build(d));
        g_scr_data = {};
        bgs = &level_bgs;
        // The player's animation script as loaded: the root alone.
        level_bgs.animScriptData.numAnimations = 1;
        Com_ClearCallTrace();
    }

    void TearDown() override
    {
        bgs = nullptr;
        level_bgs.animScriptData.numAnimations = 0;
        g_scr_data = {};
        GTest_ForgetPlayerCallbacks();
        g_entityBeginParsePoint = nullptr;
        level.spawnVar.spawnVarsValid = false;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // Damage to the player is finished by the level's callback.
    void FinishPlayerDamageByScript()
    {
        GTest_InstallPlayerDamageCallback([this](const std::string& text, const char* name)
                                          { return LoadLevel(text, {name})[0]; });
    }

    void Install(std::unique_ptr<CMB_Map> map)
    {
        map_ = std::move(map);
        CMB_Install(map_.get());
        CM_ValidateMap(); // a new generation: no move keeps primitives of another map
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    // A connected, playing, standing player at the point, linked into the world.
    gentity_s* Player(float x, float y, float z)
    {
        gentity_s* ent = &g_entities[0];
        ent->client = &client_;
        client_.sess.connected = CON_CONNECTED;
        client_.sess.sessionState = SESS_STATE_PLAYING;
        client_.sess.maxHealth = 100;
        client_.sess.moveSpeedScaleMultiplier = 1.0f;
        client_.spectatorClient = -1;
        playerState_s* ps = &client_.ps;
        ps->origin[0] = x;
        ps->origin[1] = y;
        ps->origin[2] = z;
        ps->gravity = 800;
        ps->speed = 190;
        ps->moveSpeedScaleMultiplier = 1.0f;
        ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
        ps->viewHeightCurrent = PM_VIEWHEIGHT_STAND;
        ps->groundEntityNum = ENTITYNUM_NONE;
        ps->clientNum = 0;
        ps->commandTime = level.time;
        ps->jumpTime = -10000;
        ps->stats[0] = 100;
        ps->stats[2] = 100;
        ps->cursorHintEntIndex = ENTITYNUM_NONE; // as each frame's end leaves it with nothing to use
        ent->s.eType = ET_PLAYER;
        ent->clipmask = MASK_PLAYERSOLID;
        ent->health = 100;
        ent->takedamage = 1;
        ent->handler = EH_CLIENT;
        ent->r.contents = CONTENTS_BODY;
        for (int i = 0; i < 3; ++i)
            ent->r.currentOrigin[i] = ps->origin[i];
        ent->r.mins[0] = ent->r.mins[1] = -15.0f;
        ent->r.maxs[0] = ent->r.maxs[1] = 15.0f;
        ent->r.maxs[2] = 70.0f;
        SV_LinkEntity(ent);
        return ent;
    }

    // The server's think of one new command, as the server loop hands it over at the command's time.
    void Think(const usercmd_s& cmd)
    {
        if (cmd.serverTime > level.time)
            level.time = cmd.serverTime;
        client_.sess.oldcmd = client_.sess.cmd;
        client_.sess.cmd = cmd;
        ClientThink_real(&g_entities[0], &client_.sess.cmd);
        Scr_RunCurrentThreads(SV);
    }

    usercmd_s Cmd(int msec, int forward = 0, int buttons = 0, float yaw = 0.0f)
    {
        usercmd_s cmd{};
        cmd.serverTime = client_.ps.commandTime + msec;
        cmd.forwardmove = static_cast<int8_t>(forward);
        cmd.buttons = buttons;
        cmd.angles[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
        return cmd;
    }

    static std::string Ent(const gentity_s* ent) { return "ent " + std::to_string(ent->s.number); }

    // Watches the player for the named notifies, each logged by its name; a name ending in '*' has an
    // argument, logged after it.
    void Watch(const std::vector<std::string>& names)
    {
        std::string text =
            "watch(name) { for (;;) { self waittill(name); record(name); } }\n"
            "watch1(name) { for (;;) { self waittill(name, a); record(name, a); } }\nmain() {\n";
        for (const std::string& name : names)
        {
            if (name.back() == '*')
                text += "    self thread watch1(\"" + name.substr(0, name.size() - 1) + "\");\n";
            else
                text += "    self thread watch(\"" + name + "\");\n";
        }
        text += "}\n";
        RunLevel(text, &g_entities[0]);
        Scr_TestLog().clear();
    }

    static int TraceCount(const char* name)
    {
        int count = 0;
        for (int i = 0; i < com_callTraceCount; ++i)
            count += !std::strcmp(com_callTrace[i], name);
        return count;
    }

    // Starts capturing the script calls; the names are held so that a notify's name stays readable after
    // the notifier let its reference go.
    void Capture(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            held_.push_back(SL_GetString(name.c_str(), 0, SV));
        Scr_CaptureReset();
    }

    // The notify names sent while capture was on, in order; capture ends.
    std::vector<std::string> CapturedNotifies()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Scr_CaptureCallCount(); ++i)
        {
            const ScrCaptureCall* call = Scr_CaptureCall(i);
            if (call->kind == SCR_CAPTURE_NOTIFY)
                names.push_back(SL_ConvertToString(static_cast<unsigned int>(call->nameOrHandle), SV));
        }
        Scr_CaptureStop();
        for (unsigned int id : held_)
            SL_RemoveRefToString(SV, id);
        held_.clear();
        return names;
    }

    static std::vector<std::string> Trace()
    {
        return std::vector<std::string>(com_callTrace, com_callTrace + com_callTraceCount);
    }

    static void QueueEvents(playerState_s* ps, const std::vector<std::pair<int, int>>& events)
    {
        for (const auto& [event, parm] : events)
            BG_AddPredictableEventToPlayerstate(event, static_cast<unsigned int>(parm), ps);
    }

    std::unique_ptr<CMB_Map> map_;
    std::vector<unsigned int> held_;
};

// ---- the twin run -------------------------------------------------------------------------------------

// A stream of commands in runs of like input: walking, strafing, turning, jumping, crouching, going
// prone, sprinting, standing still, at frame lengths from 10 to 90 ms.
struct CommandStream
{
    unsigned state = 12345;
    int left = 0;
    usercmd_s run{};
    int msec = 50;
    float yaw = 0.0f;
    float turn = 0.0f;

    unsigned Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }

    usercmd_s Take(int commandTime)
    {
        if (left == 0)
        {
            left = 5 + static_cast<int>(Next() % 40);
            run = {};
            static const int moves[] = {0, 127, -127, 64};
            run.forwardmove = static_cast<int8_t>(moves[Next() % 4]);
            run.rightmove = static_cast<int8_t>(moves[Next() % 4]);
            static const int buttons[] = {0, 0, 0, BUTTON_CROUCH, BUTTON_PRONE, BUTTON_SPRINT, 0};
            run.buttons = buttons[Next() % 7];
            run.upmove = static_cast<int8_t>(Next() % 6 == 0 ? 127 : 0);
            msec = 10 + static_cast<int>(Next() % 81);
            turn = static_cast<float>(static_cast<int>(Next() % 21) - 10);
        }
        --left;
        yaw += turn;
        usercmd_s cmd = run;
        cmd.serverTime = commandTime + msec;
        cmd.angles[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
        return cmd;
    }
};

TEST_F(ClientThinkTest, TheServersPlayerStateAfterEveryCommandIsWhatTheClientPredicts)
{
    CgArrays cgArrays; // the client game's records that prediction reads
    Install(CMB_Build(CMB_MovementDescription()));
    gentity_s* ent = Player(-800.0f, 800.0f, 40.0f);
    playerState_s predicted = client_.ps;
    auto pm = std::make_unique<pmove_t>();
    usercmd_s previous{};
    CommandStream stream;
    constexpr int COMMANDS = 10000;
    for (int i = 0; i < COMMANDS; ++i)
    {
        const usercmd_s cmd = stream.Take(client_.ps.commandTime);
        Think(cmd);

        // The client's prediction of the same command, with the move settings the server's think uses.
        predicted.pm_type = PM_NORMAL;
        predicted.gravity = 800;
        predicted.speed = 190;
        PM_ClearMoveRequest(pm.get());
        pm->ps = &predicted;
        pm->cmd = cmd;
        pm->oldcmd = previous;
        pm->tracemask = ent->clipmask;
        pm->handler = PMOVE_HANDLER_CLIENT;
        pm->localClientNum = 0;
        Pmove(pm.get());
        predicted.weapon_buddy = cmd.weapon_buddy;
        // Which events have gone into the entity state is the server's bookkeeping, not the move's.
        predicted.oldEventSequence = client_.ps.oldEventSequence;
        predicted.entityEventSequence = client_.ps.entityEventSequence;
        previous = cmd;

        if (std::memcmp(&predicted, &client_.ps, sizeof(playerState_s)) != 0)
        {
            const unsigned char* a = reinterpret_cast<const unsigned char*>(&predicted);
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&client_.ps);
            size_t at = 0;
            while (a[at] == b[at])
                ++at;
            ADD_FAILURE() << "byte " << at << " command " << i << ": server at " << client_.ps.origin[0]
                          << " " << client_.ps.origin[1] << " " << client_.ps.origin[2] << ", client at "
                          << predicted.origin[0] << " " << predicted.origin[1] << " " << predicted.origin[2];
            break;
        }
    }
    EXPECT_EQ(client_.ps.commandTime, previous.serverTime);
    // The entity follows the state it was built from.
    EXPECT_EQ(ent->r.currentOrigin[0], client_.ps.origin[0]);
    EXPECT_EQ(ent->r.currentOrigin[1], client_.ps.origin[1]);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_LINEAR_STOP);
    EXPECT_EQ(ent->s.lerp.pos.trDuration, 50);
}

// ---- command times and buttons ------------------------------------------------------------------------

TEST_F(ClientThinkTest, CommandTimesAreClampedToTheLevelAndStaleCommandsMoveNothing)
{
    struct Case
    {
        int offset; // from the level time
        int ranTo;  // the command time the move reached, from the level time
    };
    for (const Case c : {Case{5000, 200}, Case{-2000, -1000}, Case{100, 100}})
    {
        SCOPED_TRACE(c.offset);
        level.time = 10000;
        Player(0.0f, 0.0f, 0.0f);
        client_.ps.commandTime = level.time - 1500;
        usercmd_s cmd{};
        cmd.serverTime = level.time + c.offset;
        client_.sess.cmd = cmd;
        ClientThink_real(&g_entities[0], &client_.sess.cmd);
        EXPECT_EQ(client_.ps.commandTime, level.time + c.ranTo);
    }
    // Nothing newer than the state: nothing moves, nothing is counted.
    const playerState_s before = client_.ps;
    client_.latched_buttons = 0;
    usercmd_s stale{};
    stale.serverTime = client_.ps.commandTime;
    stale.buttons = 0x1;
    client_.sess.cmd = stale;
    ClientThink_real(&g_entities[0], &client_.sess.cmd);
    EXPECT_EQ(std::memcmp(&before, &client_.ps, sizeof(before)), 0);
    EXPECT_EQ(client_.latched_buttons, 0);
    // A spectator's command goes to the spectator think; one who shows another client's state is thought
    // for even without new time.
    client_.sess.sessionState = SESS_STATE_SPECTATOR;
    client_.ps.clientNum = 5;
    ClientThink_real(&g_entities[0], &client_.sess.cmd);
    EXPECT_EQ(TraceCount("SpectatorThink"), 1);
}

TEST_F(ClientThinkTest, PressesNotifyOnceAndAHeldUseCountsAsNewUntilAUseConsumesIt)
{
    Player(0.0f, 0.0f, 0.0f);
    const std::vector<std::string> names = {"action_notify_attack", "action_notify_melee",
                                            "action_notify_use_reload"};
    Capture(names);
    Think(Cmd(50, 0, 0x1 | 0x4 | 0x20));
    EXPECT_EQ(CapturedNotifies(), (std::vector<std::string>{"action_notify_attack", "action_notify_melee",
                                                            "action_notify_use_reload"}));
    EXPECT_EQ(client_.latched_buttons, 0x25);
    // Held: attack and melee are no longer new, the use bit still is, but its notify is not sent again.
    Capture(names);
    Think(Cmd(50, 0, 0x1 | 0x4 | 0x20));
    EXPECT_TRUE(CapturedNotifies().empty());
    EXPECT_EQ(client_.latched_buttons, 0x20);
    // Once a use consumed the press, holding it is not new any more; releasing it frees the next press.
    client_.useButtonDone = 1;
    Think(Cmd(50, 0, 0x20));
    EXPECT_EQ(client_.latched_buttons, 0);
    Think(Cmd(50, 0, 0));
    EXPECT_EQ(client_.useButtonDone, 0);
    Capture(names);
    Think(Cmd(50, 0, 0x8));
    EXPECT_EQ(CapturedNotifies(), (std::vector<std::string>{"action_notify_use_reload"}));
    EXPECT_EQ(client_.buttonsSinceLastFrame, 0x25 | 0x8);
}

TEST_F(ClientThinkTest, AConfirmedLocationAtTheLowestBytesIsTheCompassMapsUpperLeftCorner)
{
    Player(0.0f, 0.0f, 0.0f);
    level.compassMapUpperLeft[0] = -1000.0f;
    level.compassMapUpperLeft[1] = 2000.0f;
    level.compassMapWorldSize[0] = 3000.0f;
    level.compassMapWorldSize[1] = 4000.0f;
    level.compassNorth[0] = 0.0f;
    level.compassNorth[1] = 1.0f;
    client_.ps.locationSelectionInfo = 1;
    Watch({"confirm_location*", "cancel_location", "action_notify_attack"});
    usercmd_s cmd = Cmd(50, 0, 0x10000 | 0x1 | 0x200);
    cmd.selectedLocation[0] = -128;
    cmd.selectedLocation[1] = -128;
    Think(cmd);
    // The attack notify is sent as well (the script threads wake in their own order); only the stance bits
    // are left for what reads the buttons later.
    std::vector<std::string> log = Scr_TestLog();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"action_notify_attack", "confirm_location (-1000, 2000, 0)"}));
    EXPECT_EQ(client_.buttons, 0x200);
    EXPECT_EQ(client_.latched_buttons, 0x200);
    EXPECT_EQ(client_.buttonsSinceLastFrame, 0x200);
    Scr_TestLog().clear();
    Think(Cmd(50, 0, 0x20000));
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"cancel_location"}));
}

TEST_F(ClientThinkTest, ALinkedDeadPlayerMovesAsDeadOnATagAndDropsToDeadWhenUnlinked)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    client_.ps.stats[0] = 0;
    client_.respawnTime = 0x7FFFFFFF;
    tagInfo_s tag{};
    tag.parent = &g_entities[ENTITYNUM_WORLD];
    ent->tagInfo = &tag;
    Think(Cmd(50));
    EXPECT_EQ(client_.ps.pm_type, PM_DEAD_LINKED);
    ent->tagInfo = nullptr;
    G_RunClient(ent);
    EXPECT_EQ(client_.ps.pm_type, PM_DEAD);
    // Past the respawn time a dead player is handed to the respawn.
    client_.respawnTime = level.time - 1;
    Think(Cmd(50));
    EXPECT_EQ(TraceCount("respawn"), 1);
}

// ---- touches ------------------------------------------------------------------------------------------

TEST_F(ClientThinkTest, ATriggerIsTouchedOnceThePlayersMoveReachesIt)
{
    gentity_s* ent = Player(-100.0f, 0.0f, 0.0f);
    RunLevel("main() {}\n", ent); // triggers queue their notifies only while the level's scripts run
    // A player sets off the player triggers as the sentient he is.
    sentient_s sentient{};
    sentient.ent = ent;
    ent->sentient = &sentient;
    const std::string block = "{ \"classname\" \"trigger_multiple\" \"model\" \"*1\" }";
    g_entityBeginParsePoint = block.c_str();
    ASSERT_EQ(G_ParseSpawnVars(&level.spawnVar), 1);
    G_CallSpawn();
    level.spawnVar.spawnVarsValid = false;
    g_entityBeginParsePoint = nullptr;
    const int touchTimeBefore = client_.lastTouchTime = -12345;
    int frames = 0;
    while (level.pendingTriggerListSize == 0 && frames < 40)
    {
        Think(Cmd(50, 127));
        G_DoTouchTriggers(ent);
        ++frames;
    }
    ASSERT_EQ(level.pendingTriggerListSize, 1);
    EXPECT_EQ(level.pendingTriggerList[0].otherEntnum, 0);
    // The player's box reached the trigger's face at x = -4.
    EXPECT_GE(ent->r.currentOrigin[0] + 15.0f, -4.0f - 1.0f);
    EXPECT_LT(ent->r.currentOrigin[0] - 15.0f, 4.0f);
    // A player is no actor: its own touch callback is not run by the triggers it sets off.
    EXPECT_EQ(client_.lastTouchTime, touchTimeBefore);
    ent->sentient = nullptr;
}

TEST_F(ClientThinkTest, AnEntityNamedTwiceInAMovesTouchListIsTouchedOnce)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    gentity_s* other = Spawn("script_model");
    other->handler = EH_CLIENT; // a touch callback that counts: the player's pushes
    other->client = &client_;
    other->r.contents = 0;
    client_.lastTouchTime = 0;
    level.time = 7000;
    const int list[] = {other->s.number, other->s.number};
    G_TouchEnts(ent, 2, list);
    // Both callbacks ran once each: the player's for the other, the other's (the same record) for the
    // player; the touch time is this level time.
    EXPECT_EQ(client_.lastTouchTime, 7000);
    other->client = nullptr;
}

// ---- events and hazards -------------------------------------------------------------------------------

TEST_F(ClientThinkTest, OnlyTheLastFourQueuedEventsAreHandledInOrder)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    playerState_s* ps = &client_.ps;
    ps->eventSequence = 254; // the ring's counter wraps at 256 in the middle of the run
    const int old = ps->eventSequence;
    QueueEvents(ps, {{EV_USE_OFFHAND, 0},
                     {EV_FIRE_WEAPON, 0},
                     {EV_FIRE_MELEE, 0},
                     {EV_WEAPON_FINISH_DEPLOYING, 0},
                     {EV_WEAPON_BREAKING_DOWN, 0}});
    Com_ClearCallTrace();
    ClientEvents(ent, old);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"FireWeapon", "FireWeaponMelee", "DeployWeapon", "BreakDownWeapon"}));
}

TEST_F(ClientThinkTest, EventsNotifyTheScriptsAndFallsHurtByTheirFraction)
{
    FinishPlayerDamageByScript();
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    playerState_s* ps = &client_.ps;
    int old = ps->eventSequence;
    QueueEvents(ps, {{EV_RELOAD_START_NOTIFY, 0}, {EV_RELOAD_ADDAMMO, 0}, {EV_DETONATE, 0}});
    Capture({"reload_start", "reload", "detonate"});
    ClientEvents(ent, old);
    EXPECT_EQ(CapturedNotifies(), (std::vector<std::string>{"reload_start", "reload", "detonate"}));

    struct Fall
    {
        int parm;
        int damage;
    };
    for (const Fall f : {Fall{0, 0}, Fall{50, 50}, Fall{99, 99}, Fall{100, 110}, Fall{250, 110}})
    {
        SCOPED_TRACE(f.parm);
        ent->health = 1000;
        old = ps->eventSequence;
        QueueEvents(ps, {{EV_LANDING_PAIN_DEFAULT + 3, f.parm}});
        ClientEvents(ent, old);
        EXPECT_EQ(ent->health, 1000 - f.damage);
    }
    // On an entity that is not a player a painful landing ends the handling: the shot after it is lost.
    ent->s.eType = ET_GENERAL;
    ent->health = 1000;
    old = ps->eventSequence;
    QueueEvents(ps, {{EV_LANDING_PAIN_DEFAULT, 50}, {EV_FIRE_WEAPON, 0}});
    Com_ClearCallTrace();
    ClientEvents(ent, old);
    EXPECT_EQ(ent->health, 1000);
    EXPECT_EQ(TraceCount("FireWeapon"), 0);
}

TEST_F(ClientThinkTest, AGrenadeSuicideKillsUnlessInGodOrDemigodMode)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    for (int flags : {FL_GODMODE, FL_DEMI_GODMODE, 0})
    {
        SCOPED_TRACE(flags);
        ent->flags = flags;
        Com_ClearCallTrace();
        const int old = client_.ps.eventSequence;
        QueueEvents(&client_.ps, {{EV_GRENADE_SUICIDE, 3}});
        ClientEvents(ent, old);
        EXPECT_EQ(ent->handler == EH_CLIENT_DEAD, !flags) << "only the killed player is a corpse";
        EXPECT_EQ(ent->health, flags ? 100 : 0);
    }
}

TEST_F(ClientThinkTest, FootstepsAlertTheEnemiesUnlessCrouchedOrAimingDownTheSight)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    sentient_s sentient{};
    sentient.ent = ent;
    sentient.eTeam = TEAM_ALLIES;
    ent->sentient = &sentient;
    struct Case
    {
        int pmFlags;
        int buttons;
        team_t team;
        int alerts;
    };
    for (const Case c : {Case{0, 0, TEAM_ALLIES, 3}, Case{PMF_DUCKED, 0, TEAM_ALLIES, 0},
                         Case{0, 0x800, TEAM_ALLIES, 0}, Case{0, 0, TEAM_NEUTRAL, 0}})
    {
        client_.ps.pm_flags = c.pmFlags;
        client_.sess.cmd.buttons = c.buttons;
        sentient.eTeam = c.team;
        Com_ClearCallTrace();
        const int old = client_.ps.eventSequence;
        QueueEvents(&client_.ps, {{EV_FOOTSTEP_WALK, 0}, {EV_JUMP, 0}, {EV_LANDING_DEFAULT + 2, 0}});
        ClientEvents(ent, old);
        EXPECT_EQ(TraceCount("Actor_BroadcastPointEvent"), c.alerts);
    }
    ent->sentient = nullptr;
}

TEST_F(ClientThinkTest, DrowningStartsAfterTheWholeSecondsOfBreathAndRepeatsEachInterval)
{
    FinishPlayerDamageByScript();
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    Dvar_SetFloatByName("player_swimTime", 1.9f);
    Dvar_SetFloatByName("player_swimDamagerInterval", 1.5f);
    Dvar_SetIntByName("player_swimDamage", 15);
    level.time = 20000;
    client_.ps.waterlevel = 1;
    Player_WaterUpdate(ent, nullptr);
    EXPECT_EQ(client_.outWaterTime, 20000);
    client_.ps.waterlevel = 5;
    std::vector<int> hurtAt;
    for (level.time = 20000; level.time <= 23500; level.time += 100)
    {
        const int health = ent->health;
        Player_WaterUpdate(ent, nullptr);
        if (ent->health != health)
        {
            EXPECT_EQ(health - ent->health, 15);
            hurtAt.push_back(level.time);
        }
    }
    // 1.9 s of breath is 1 s, the 1.5 s interval 1 s: hurt past 21000, then past 22000 and 23000.
    EXPECT_EQ(hurtAt, (std::vector<int>{21100, 22100, 23100}));
}

TEST_F(ClientThinkTest, AMantleLeavesABlockerAtItsEndThatFreesItselfAfterTheBuffer)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    level.time = 5000;
    pmove_t* pm = &g_pmove[0];
    pm->ps = &client_.ps;
    const float end[3] = {40.0f, 0.0f, 48.0f};
    const int before = level.num_entities;
    G_AddPlayerMantleBlockage(end, 300, pm);
    ASSERT_EQ(level.num_entities, before + 1);
    gentity_s* blocker = &g_entities[before];
    EXPECT_EQ(blocker->s.eType, ET_INVISIBLE);
    EXPECT_EQ(blocker->r.contents, 0x10000);
    EXPECT_EQ(blocker->clipmask, 0x10000);
    EXPECT_EQ(blocker->r.svFlags, 0x21);
    EXPECT_EQ(blocker->handler, EH_MANTLE_BLOCKAGE);
    EXPECT_EQ(blocker->parent.ent(), player);
    EXPECT_EQ(blocker->r.ownerNum.ent(), player);
    EXPECT_TRUE(blocker->r.linked);
    EXPECT_EQ(blocker->r.currentOrigin[2], 48.0f);
    EXPECT_EQ(blocker->r.maxs[2], player->r.maxs[2]);
    EXPECT_EQ(blocker->nextthink, 5000 + 500 + 300);
    level.time = blocker->nextthink;
    G_RunThink(blocker);
    EXPECT_FALSE(blocker->r.inuse);
}

// ---- the frame's end ----------------------------------------------------------------------------------

TEST_F(ClientThinkTest, TheFrameEndPicksTheRowByHealthAndFeedsDamageBack)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    level.time = 3000;
    client_.damage_blood = 200;
    client_.damage_fromWorld = 1;
    ClientEndFrame(ent);
    EXPECT_EQ(ent->handler, EH_CLIENT);
    EXPECT_EQ(client_.ps.damageCount, 127);
    EXPECT_EQ(client_.ps.aimSpreadScale, 127.0f);
    EXPECT_EQ(client_.ps.damagePitch, 255);
    EXPECT_EQ(client_.ps.damageEvent, 1);
    EXPECT_EQ(client_.damageTime, 2980);
    EXPECT_EQ(client_.damage_blood, 0);
    EXPECT_EQ(client_.ps.otherFlags & 0x4, 0x4);
    EXPECT_EQ(ent->r.contents, CONTENTS_BODY);
    ent->health = 0;
    ClientEndFrame(ent);
    EXPECT_EQ(ent->handler, EH_CLIENT_DEAD);
    EXPECT_EQ(client_.ps.stats[0], 0);
    // A spectator's frame ends in the spectator's end and keeps the row of a player not in play.
    client_.sess.sessionState = SESS_STATE_SPECTATOR;
    client_.buttonsSinceLastFrame = 0x1;
    ClientEndFrame(ent);
    EXPECT_EQ(ent->handler, EH_CLIENT_NOT_PLAYING);
    EXPECT_EQ(TraceCount("SpectatorClientEndFrame"), 1);
    EXPECT_EQ(client_.ps.cursorHint, 6);
    EXPECT_EQ(client_.buttonsSinceLastFrame, 0);
}

// Blood taken near the int range's top is fed back as the most there is.
TEST_F(ClientThinkTest, DamageFedBackPastTheIntRangeIsTheMostThereIs)
{
    gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
    level.time = 3000;
    client_.damage_blood = 2000000000;
    client_.damage_fromWorld = 1;
    ClientEndFrame(ent);
    EXPECT_EQ(client_.ps.damageCount, 127);
    EXPECT_EQ(client_.ps.aimSpreadScale, 127.0f);
    EXPECT_EQ(client_.damage_blood, 0);
}

// The direction of the damage fed back by its angles; one a script gave that is not a number points
// nowhere, as the world's damage does.
TEST_F(ClientThinkTest, DamageFromADirectionThatIsNotANumberIsFedBackAsTheWorlds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float from[3];
        int pitch, yaw;
    } cases[] = {{{0.0f, 1.0f, 0.0f}, 0, 64}, {{nan, 0.0f, 0.0f}, 255, 255}, {{0.0f, nan, 0.0f}, 255, 255}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.yaw);
        gentity_s* ent = Player(0.0f, 0.0f, 0.0f);
        level.time = 3000;
        client_.damage_blood = 20;
        client_.damage_fromWorld = 0;
        for (int i = 0; i < 3; ++i)
            client_.damage_from[i] = c.from[i];
        ClientEndFrame(ent);
        EXPECT_EQ(client_.ps.damagePitch, c.pitch);
        EXPECT_EQ(client_.ps.damageYaw, c.yaw);
    }
}

// ---- contacts and the head-hit box --------------------------------------------------------------------

TEST_F(ClientThinkTest, AnActorWithinReachPushesThePlayerClearInOneStep)
{
    gentity_s* player = Player(0.0f, 0.0f, 0.0f);
    gentity_s* pusher = Spawn("script_model");
    pusher->r.contents = CONTENTS_ACTOR;
    level.time = 50000;
    client_.inControlTime = level.time;
    struct Case
    {
        float distance;
        int pushed;
        float speed;
    };
    for (const Case c : {Case{29.0f, 1, 1000.0f / 66.0f}, Case{31.0f, 0, 0.0f}})
    {
        SCOPED_TRACE(c.distance);
        client_.ps.velocity[0] = client_.ps.velocity[1] = 0.0f;
        client_.ps.velocity[2] = -5.0f;
        pusher->r.currentOrigin[0] = -c.distance;
        EXPECT_EQ(Client_GetPushed(player, pusher), c.pushed);
        EXPECT_NEAR(client_.ps.velocity[0], c.speed, 1e-3f);
        EXPECT_EQ(client_.ps.velocity[1], 0.0f);
        EXPECT_EQ(client_.ps.velocity[2], -5.0f);
    }
    // On a turret nobody pushes; nor what has no pushing contents.
    pusher->r.currentOrigin[0] = -10.0f;
    client_.ps.eFlags = EF_TURRET_ACTIVE;
    EXPECT_EQ(Client_GetPushed(player, pusher), 0);
    client_.ps.eFlags = 0;
    pusher->r.contents = CONTENTS_SOLID;
    EXPECT_EQ(Client_GetPushed(player, pusher), 0);
    // Pushed for 20 s without a break: the touch still counts, but he is not moved any more.
    pusher->r.contents = CONTENTS_ACTOR;
    client_.lastTouchTime = level.time - 100;
    client_.inControlTime = level.time - 20000;
    client_.ps.velocity[0] = 0.0f;
    EXPECT_EQ(Client_GetPushed(player, pusher), 1);
    EXPECT_EQ(client_.ps.velocity[0], 0.0f);
    // A touch that does not push puts him in control.
    pusher->r.contents = CONTENTS_SOLID;
    Client_Touch(player, pusher, 1);
    EXPECT_EQ(client_.inControlTime, level.time);
    EXPECT_EQ(client_.lastTouchTime, level.time);
}

TEST_F(ClientThinkTest, TheHeadBoxFollowsTheEyeAndPassesEachHitToThePlayerOnce)
{
    FinishPlayerDamageByScript();
    gentity_s* player = Player(100.0f, 0.0f, 0.0f);
    client_.ps.leanf = 0.5f;
    G_UpdateHeadHitEnt(player);
    gentity_s* box = client_.pHitHitEnt;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->r.contents, 0x2080);
    EXPECT_EQ(box->r.mins[0], -8.0f);
    EXPECT_EQ(box->r.maxs[2], 8.0f);
    EXPECT_EQ(box->handler, EH_HEAD_HIT);
    EXPECT_EQ(box->r.ownerNum.ent(), player);
    EXPECT_TRUE(box->r.linked);
    // The box sits at the player's eye, where the lean takes it.
    float eye[3];
    G_GetPlayerViewOrigin(&client_.ps, eye);
    EXPECT_EQ(box->r.currentOrigin[0], eye[0]);
    EXPECT_EQ(box->r.currentOrigin[2], eye[2]);
    // A second update moves the same box.
    client_.ps.origin[0] = 120.0f;
    G_UpdateHeadHitEnt(player);
    EXPECT_EQ(client_.pHitHitEnt, box);
    EXPECT_EQ(box->r.currentOrigin[0], eye[0] + 20.0f);

    const float dir[3] = {1.0f, 0.0f, 0.0f};
    G_Damage(box, nullptr, nullptr, dir, box->r.currentOrigin, 30, 0, MOD_RIFLE_BULLET, 5, HITLOC_HEAD, 0, 0);
    EXPECT_EQ(player->health, 70);
    EXPECT_EQ(box->health, 99999);
    // A killing blow to the box passes on the same way, and the box lives on.
    G_Damage(box, nullptr, nullptr, dir, nullptr, 200000, 0, MOD_RIFLE_BULLET, 5, HITLOC_HEAD, 0, 0);
    EXPECT_EQ(player->health, -999) << "a killed player's health stops at -999";
    EXPECT_EQ(box->health, 99999);
    EXPECT_TRUE(box->r.inuse);

    G_RemoveHeadHitEnt(player);
    EXPECT_EQ(client_.pHitHitEnt, nullptr);
    EXPECT_FALSE(box->r.inuse);
}
} // namespace
