// Script movers driven by level scripts and game frames: the frame a move or rotation ends on with its
// notify, a lift carrying what rests on it, a door that is held back or crushes, and a failed push that
// puts everything back.
#include "g_player_callback_fixture.h"
#include "g_spawn_fixture.h"

#include "game/g_mover.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_mover.h"
#include "game/g_server.h"
#include "game/g_spawn_funcs.h"

#include "collision/cm_world.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr int FRAME = 50;
constexpr int START = 1000;

class MoverTest : public SpawnTest
{
  protected:
    void SetUp() override
    {
        SpawnTest::SetUp();
        // The game's own method table, with the test's print builtin.
        g_scrTestGetMethod = nullptr;
        GScr_InstallFieldHandlers();
        gScrVarPub[SV].developer = true;
        level.initializing = 0;
        level.time = START;
        level.previousTime = START - FRAME;
    }

    void TearDown() override
    {
        g_scrFieldHandlers[SV] = {};
        GTest_ForgetPlayerCallbacks();
        SpawnTest::TearDown();
    }

    // A script brush model of the clip map's model (1 the door, 2 the lift) at the origin.
    static gentity_s* BrushModel(int model, float x, float y, float z)
    {
        gentity_s* ent = G_Spawn();
        G_SetConstString(&ent->classname, "script_brushmodel");
        ent->s.index.brushmodel = static_cast<int16_t>(model);
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        SP_script_brushmodel(ent);
        return ent;
    }

    static gentity_s* ScriptOrigin()
    {
        gentity_s* ent = G_Spawn();
        G_SetConstString(&ent->classname, "script_origin");
        SP_script_origin(ent);
        return ent;
    }

    // A body of the kind, half as wide as given, standing on ground (1023: nothing) and linked.
    static void Body(gentity_s* ent, entityType_t type, float halfWidth, float height, float x, float y,
                     float z, int ground, int contents)
    {
        ent->s.eType = type;
        for (int i = 0; i < 2; ++i)
        {
            ent->r.mins[i] = -halfWidth;
            ent->r.maxs[i] = halfWidth;
        }
        ent->r.mins[2] = 0.0f;
        ent->r.maxs[2] = height;
        ent->r.contents = contents;
        ent->clipmask = type == ET_ITEM ? 0 : CONTENTS_SOLID;
        ent->s.groundEntityNum = static_cast<uint16_t>(ground);
        const float origin[3] = {x, y, z};
        G_SetOrigin(ent, origin);
        if (ent->client)
            std::copy(origin, origin + 3, ent->client->ps.origin);
        SV_LinkEntity(ent);
    }

    gentity_s* Player(float x, float y, float z, int ground, float halfWidth = 15.0f)
    {
        gentity_s* player = &g_entities[0];
        Body(player, ET_PLAYER, halfWidth, 64.0f, x, y, z, ground, CONTENTS_BODY);
        return player;
    }

    static gentity_s* Item(float x, float y, float z, float halfWidth = 4.0f)
    {
        gentity_s* item = G_Spawn();
        Body(item, ET_ITEM, halfWidth, 2.0f * halfWidth, x, y, z, ENTITYNUM_NONE, CONTENTS_ITEM);
        item->spawnflags = 0x1; // suspended: only the pushes move it, the item's own fall does not
        return item;
    }

    // Compiles the functions of the text and runs the named one on the entity.
    void RunScript(const std::string& text, const std::string& function, gentity_s* self)
    {
        AddFiles({{"maps/test.gsc", text}});
        const int handle = LoadHandles({"maps/test"}, {{"maps/test", function}})[0];
        ASSERT_NE(handle, 0);
        Scr_TestLog().clear();
        const CaughtComError e =
            CatchComError([&] { Scr_FreeThread(Scr_ExecEntThread(self, handle, 0), SV); });
        EXPECT_FALSE(e.raised) << e.message;
    }

    // The next game frame, then the script threads its notifies woke.
    static void Frame()
    {
        G_RunFrame(level.time + FRAME);
        Scr_RunCurrentThreads(SV);
    }
};

// ---- moves and rotations end on their frame -------------------------------------------------------------

struct PlanCase
{
    const char* call;
    const char* notify;
    int endMsec;  // after the call
    float end[3]; // origin or angles at the end
    int midMsec;  // a time in the plan, 0 for none
    float mid[3]; // where it is then
};

TEST_F(MoverTest, MovesAndRotationsEndOnTheFrameOfTheirPlanAndNotify)
{
    const PlanCase cases[] = {
        {"self moveto((0, 0, 100), 1);", "movedone", 1000, {0, 0, 100}, 500, {0, 0, 50}},
        // Speed 2 x 100 / (8 - 2): 16.67 units while accelerating, cruising to 83.33.
        {"self moveto((0, 0, 100), 4, 1, 1);", "movedone", 4000, {0, 0, 100}, 3000, {0, 0, 83.333336f}},
        {"self moveto((0, 0, 100), 2, 1, 1);", "movedone", 2000, {0, 0, 100}, 1000, {0, 0, 50}},
        {"self moveto((0, 0, 100), 2, 0, 2);", "movedone", 2000, {0, 0, 100}, 0, {}},
        {"self moveto((0, 0, 0), 1, 0.5);", "movedone", 1000, {0, 0, 0}, 0, {}},
        {"self rotateto((0, 90, 0), 1);", "rotatedone", 1000, {0, 90, 0}, 500, {0, 45, 0}},
        {"self rotateto((0, 90, 0), 2, 0.5, 0.5);", "rotatedone", 2000, {0, 90, 0}, 1000, {0, 45, 0}},
        // The short way round, and two whole turns brought back into [0, 360).
        {"self rotateto((0, -10, 0), 1, 0.25, 0.25);", "rotatedone", 1000, {0, 350, 0}, 0, {}},
        {"self rotateyaw(720, 2, 0.5, 0.5);", "rotatedone", 2000, {0, 0, 0}, 1000, {0, 360, 0}},
    };
    std::string text;
    std::vector<std::pair<std::string, std::string>> functions;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string name = "go" + std::to_string(i);
        text += name + "() { " + cases[i].call + " self waittill(\"" + cases[i].notify + "\"); print(\"" +
                cases[i].notify + "\"); }\n";
        functions.push_back({"maps/test", name});
    }
    AddFiles({{"maps/test.gsc", text}});
    const std::vector<int> handles = LoadHandles({"maps/test"}, functions);
    for (size_t n = 0; n < std::size(cases); ++n)
    {
        const PlanCase& c = cases[n];
        SCOPED_TRACE(c.call);
        gentity_s* ent = ScriptOrigin();
        const bool rotation = std::string(c.notify) == "rotatedone";
        Scr_TestLog().clear();
        Scr_FreeThread(Scr_ExecEntThread(ent, handles[n], 0), SV);
        const int start = level.time;
        while (level.time < start + c.endMsec)
        {
            EXPECT_TRUE(Scr_TestLog().empty()) << "at " << level.time - start;
            Frame();
            const float* at = rotation ? ent->r.currentAngles : ent->r.currentOrigin;
            if (c.midMsec && level.time == start + c.midMsec)
            {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(at[i], c.mid[i], 0.01f) << "axis " << i;
            }
        }
        ASSERT_EQ(Scr_TestLog(), std::vector<std::string>{c.notify});
        const float* at = rotation ? ent->r.currentAngles : ent->r.currentOrigin;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(at[i], c.end[i], 0.001f) << "axis " << i;
        EXPECT_EQ(rotation ? ent->s.lerp.apos.trType : ent->s.lerp.pos.trType, TR_STATIONARY);
        Frame();
        EXPECT_EQ(Scr_TestLog().size(), 1u);
        G_FreeEntity(ent);
    }
}

TEST_F(MoverTest, MoveTimesAreCheckedBeforeAnythingChanges)
{
    gentity_s* ent = ScriptOrigin();
    RunScript("go() { self moveto((0, 0, 100), 2, 1, 1.1); }", "go", ent);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_STATIONARY);
    RunScript("go() { self moveto((0, 0, 100), 2, 1, 1.0000005); }", "go", ent);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_ACCELERATE);
    EXPECT_FLOAT_EQ(ent->mover.midTime, 2.0f * (1.0f + 0x1p-21f) - 1.0f - 1.0000005f);
    RunScript("go() { self moveto((0, 0, 100), 0.0004); }", "go", ent);
    EXPECT_EQ(ent->s.lerp.pos.trDuration, 1);
}

// A move or turn that lasts longer than an int of milliseconds has not ended a frame later: its end is
// past the clock's last reading, not before its start.
TEST_F(MoverTest, AMoveLongerThanTheClockHasNotEndedAFrameLater)
{
    gentity_s* ent = ScriptOrigin();
    RunScript("go() { self moveto((0, 0, 100), 3000000); self rotateyaw(90, 3000000); }", "go", ent);
    EXPECT_EQ(ent->s.lerp.pos.trDuration, INT_MAX);
    EXPECT_EQ(ent->s.lerp.apos.trDuration, INT_MAX);
    Frame();
    Frame();
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_LINEAR_STOP);
    EXPECT_EQ(ent->s.lerp.apos.trType, TR_LINEAR_STOP);
    EXPECT_GT(ent->r.currentOrigin[2], 0.0f);
    EXPECT_LT(ent->r.currentOrigin[2], 0.001f);
}

// ---- pushing --------------------------------------------------------------------------------------------

TEST_F(MoverTest, ALiftCarriesThePlayerStandingOnItAndAnItemResting)
{
    gentity_s* lift = BrushModel(2, 0, 0, 100);
    gentity_s* player = Player(0, -10, 108, lift->s.number, 8.0f);
    gentity_s* item = Item(-20, -20, 108);
    RunScript("go() { self moveto((0, 0, 200), 1); }", "go", lift);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(lift->r.currentOrigin[2], 200.0f);
    EXPECT_FLOAT_EQ(player->r.currentOrigin[2], 208.0f);
    EXPECT_FLOAT_EQ(player->client->ps.origin[2], 208.0f);
    EXPECT_EQ(player->s.groundEntityNum, lift->s.number);
    EXPECT_FLOAT_EQ(item->r.currentOrigin[2], 208.0f);
    EXPECT_FLOAT_EQ(item->s.lerp.pos.trBase[2], 208.0f);
    EXPECT_FLOAT_EQ(item->r.currentOrigin[0], -20.0f);
}

TEST_F(MoverTest, ATurningPlatformTurnsTheStandingPlayersView)
{
    gentity_s* lift = BrushModel(2, 0, 0, 100);
    gentity_s* player = Player(0, 0, 108, lift->s.number, 8.0f);
    RunScript("go() { self rotateyaw(90, 1); }", "go", lift);
    Frame();
    EXPECT_NEAR(player->client->ps.delta_angles[YAW], 4.5f, 1e-4f);
}

// A door sliding along x into the player pinned against a wall.
class BlockedDoorTest : public MoverTest
{
  protected:
    void SetUp() override
    {
        MoverTest::SetUp();
        door_ = BrushModel(1, 0, 0, 1);
        BrushModel(1, 54, 0, 1); // the wall
        player_ = Player(30, 0, 1, ENTITYNUM_WORLD);
        player_->takedamage = 1;
        player_->health = 100;
    }

    // Damage to the player is finished by the level's callback.
    void FinishPlayerDamageByScript()
    {
        GTest_InstallPlayerDamageCallback(
            [this](const std::string& text, const char* name)
            {
                AddFiles({{"maps/test.gsc", text}});
                return LoadHandles({"maps/test"}, {{"maps/test", name}})[0];
            });
    }

    gentity_s* door_ = nullptr;
    gentity_s* player_ = nullptr;
};

TEST_F(BlockedDoorTest, ADoorBlockedByThePlayerIsHeldBackAFrame)
{
    gentity_s* item = Item(20, 40, 1);
    RunScript("go() { self movex(400, 1); }", "go", door_);
    const int trTime = door_->s.lerp.pos.trTime;
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FLOAT_EQ(door_->r.currentOrigin[0], 0.0f);
    EXPECT_EQ(door_->s.lerp.pos.trTime, trTime + 3 * FRAME);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 30.0f);
    EXPECT_EQ(player_->health, 100);
    EXPECT_FLOAT_EQ(item->r.currentOrigin[0], 20.0f);
}

TEST_F(BlockedDoorTest, ASwingingDoorCrushesThePlayerAndKeepsMoving)
{
    FinishPlayerDamageByScript();
    trajectory_t& pos = door_->s.lerp.pos;
    pos.trType = TR_SINE;
    pos.trTime = level.time;
    pos.trDuration = 1000;
    pos.trDelta[0] = 64.0f; // about 20 units in the first frame
    Frame();
    EXPECT_EQ(player_->health, -999) << "crushed to death; a killed player's health stops at -999";
    EXPECT_EQ(pos.trTime, START);
    EXPECT_GT(door_->r.currentOrigin[0], 10.0f);
    EXPECT_FLOAT_EQ(player_->r.currentOrigin[0], 30.0f);
}

TEST_F(MoverTest, AFailedPushPutsBackEveryEntityItMovedOrUngrounded)
{
    // On a rising lift: an item it lifts, a player counted as standing on it whose way up is closed but
    // who may stay where he is (pushed without moving, his ground taken away), and a small body stuck in
    // a wall, which fails the push. Whether the world lists the blocker before or after the others, all are
    // as they were.
    bool itemAndPlayerFirst = false;
    for (int layout = 0; layout < 4; ++layout)
    {
        SCOPED_TRACE(layout);
        gentity_s* lift = BrushModel(2, 0, 0, 100);
        // The player floats a little above the lift with a ceiling just over his head; the body is
        // caught in a wall on the other side.
        const float side = layout & 2 ? 1.0f : -1.0f;
        BrushModel(2, 40.0f * side, 0, 188);
        BrushModel(1, -20.0f * side, 0, 60);
        // The layouts mirror the places and change the order of linking, and so the order in which the
        // world lists them.
        gentity_s* item = layout & 1 ? Item(0, -10, 108, 6.0f) : nullptr;
        gentity_s* body = G_Spawn();
        body->physicsObject = 1;
        body->spawnflags = 0x1; // held in place: the item movement of a physics body does not drop it
        Body(body, ET_GENERAL, 1.0f, 2.0f, -20.0f * side, 0, 120, lift->s.number, CONTENTS_BODY);
        if (!(layout & 1))
            item = Item(0, -10, 108, 6.0f);
        gentity_s* player = Player(20.0f * side, 0, 120, lift->s.number, 4.0f);

        int listed[MAX_GENTITIES];
        const float mins[3] = {-4096, -4096, -4096};
        const float maxs[3] = {4096, 4096, 4096};
        const int count = CM_AreaEntities(mins, maxs, listed, MAX_GENTITIES, CONTENTS_BODY | CONTENTS_ITEM);
        const auto at = [&](const gentity_s* e) { return std::find(listed, listed + count, e->s.number); };
        itemAndPlayerFirst |= at(item) < at(body) && at(player) < at(body);

        RunScript("go() { self movez(200, 1); }", "go", lift);
        Frame();
        EXPECT_FLOAT_EQ(lift->r.currentOrigin[2], 100.0f);
        EXPECT_FLOAT_EQ(item->r.currentOrigin[2], 108.0f);
        EXPECT_FLOAT_EQ(item->s.lerp.pos.trBase[2], 108.0f);
        EXPECT_EQ(item->s.groundEntityNum, ENTITYNUM_NONE);
        EXPECT_FLOAT_EQ(player->r.currentOrigin[2], 120.0f);
        EXPECT_EQ(player->s.groundEntityNum, lift->s.number);
        EXPECT_FLOAT_EQ(body->r.currentOrigin[2], 120.0f);

        for (int i = 1; i < level.num_entities; ++i)
            if (g_entities[i].r.inuse)
                G_FreeEntity(&g_entities[i]);
    }
    EXPECT_TRUE(itemAndPlayerFirst) << "no layout had the blocker listed last";
}

// ---- slide moves -----------------------------------------------------------------------------------------

TEST_F(MoverTest, ASlideMoveStopsAtAStepThatTheStepSlideMoveClimbs)
{
    BrushModel(2, 50, 0, 0); // a step 8 high from x 18 on
    const float mins[3] = {-4, -4, 0};
    const float maxs[3] = {4, 4, 16};

    float origin[3] = {0, 0, 0.25f};
    float velocity[3] = {60, 0, 0};
    EXPECT_TRUE(G_SlideMove(1.0f, origin, velocity, mins, maxs, false, ENTITYNUM_NONE, CONTENTS_SOLID));
    EXPECT_NEAR(origin[0], 14.0f, 0.25f);
    EXPECT_NEAR(velocity[0], 0.0f, 0.01f);

    float stepOrigin[3] = {0, 0, 0.25f};
    float stepVelocity[3] = {60, 0, 0};
    G_StepSlideMove(1.0f, stepOrigin, stepVelocity, mins, maxs, false, ENTITYNUM_NONE, CONTENTS_SOLID);
    EXPECT_NEAR(stepOrigin[0], 60.0f, 0.01f);
    EXPECT_NEAR(stepOrigin[2], 8.0f, 0.25f);

    // In the open the move is free; with gravity it falls 400 t^2 further and slows by 800 t.
    float freeOrigin[3] = {-500, 0, 100};
    float freeVelocity[3] = {10, 0, 0};
    EXPECT_FALSE(
        G_SlideMove(0.25f, freeOrigin, freeVelocity, mins, maxs, false, ENTITYNUM_NONE, CONTENTS_SOLID));
    EXPECT_FLOAT_EQ(freeOrigin[0], -497.5f);
    EXPECT_FLOAT_EQ(freeVelocity[0], 10.0f);
    float fallOrigin[3] = {-500, 0, 100};
    float fallVelocity[3] = {0, 0, 0};
    EXPECT_FALSE(
        G_SlideMove(0.25f, fallOrigin, fallVelocity, mins, maxs, true, ENTITYNUM_NONE, CONTENTS_SOLID));
    EXPECT_NEAR(fallOrigin[2], 100.0f - 25.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fallVelocity[2], -200.0f);
}

// ---- the spawn functions and the method table -----------------------------------------------------------

TEST_F(MoverTest, ScriptBrushModelsNeedAnInlineModel)
{
    SpawnMap("{ \"classname\" \"script_brushmodel\" \"model\" \"*2\" \"origin\" \"8 0 0\" }\n"
             "{ \"classname\" \"script_brushmodel\" \"model\" \"*9\" \"origin\" \"1 2 3\" }\n"
             "{ \"classname\" \"script_model\" \"origin\" \"0 0 4\" \"spawnflags\" \"1\" }\n"
             "{ \"classname\" \"script_origin\" }\n");
    const std::vector<gentity_s*> spawned = Spawned();
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(spawned[0]->s.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(spawned[0]->handler, EH_SCRIPT_MOVER);
    EXPECT_EQ(spawned[0]->r.bmodel, 1);
    EXPECT_EQ(spawned[0]->r.contents, CONTENTS_SOLID);
    EXPECT_FLOAT_EQ(spawned[0]->r.maxs[0], 32.0f);
    EXPECT_EQ(spawned[1]->handler, EH_SCRIPT_MODEL);
    EXPECT_EQ(spawned[1]->r.contents, 0x2080);
    EXPECT_EQ(spawned[1]->flags & 0x2300, 0x2300);
    EXPECT_EQ(spawned[2]->r.contents, 0);
    EXPECT_EQ(spawned[2]->r.svFlags & 1, 1);
    EXPECT_NE(
        ConsoleText(CON_CHANNEL_ERROR)
            .find("Killing script_brushmodel at (1.000000 2.000000 3.000000) because the brush model is "
                  "invalid.\n"),
        std::string::npos);
}

TEST_F(MoverTest, MethodsAreFoundByTheirExactNameAndRefuseOtherEntities)
{
    const char* name = "rotatevelocity";
    EXPECT_NE(ScriptEnt_GetMethod(&name), nullptr);
    name = "MoveTo";
    EXPECT_EQ(ScriptEnt_GetMethod(&name), nullptr);
    gentity_s* other = G_Spawn();
    G_SetConstString(&other->classname, "actor");
    RunScript("go() { self moveto((0, 0, 1), 1); }", "go", other);
    EXPECT_NE(PrintHistory().find("entity " + std::to_string(other->s.number) +
                                  " is not a script_brushmodel, script_model, script_origin, or light"),
              std::string::npos);
    EXPECT_EQ(other->s.lerp.pos.trType, TR_STATIONARY);
}

TEST_F(MoverTest, VibrateSwingsPitchAlongForwardAndRollAlongRight)
{
    gentity_s* ent = ScriptOrigin();
    RunScript("go() { self vibrate((1, 0, 0), 2, 0.5, 1); }", "go", ent);
    EXPECT_EQ(ent->s.lerp.apos.trType, TR_SINE);
    EXPECT_FLOAT_EQ(ent->s.lerp.apos.trDelta[0], 2.0f);
    EXPECT_FLOAT_EQ(ent->s.lerp.apos.trDelta[2], 0.0f);
    RunScript("go() { self vibrate((0, -1, 0), 2, 0.5, 1); }", "go", ent);
    EXPECT_NEAR(ent->s.lerp.apos.trDelta[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ent->s.lerp.apos.trDelta[2], -2.0f);
}
} // namespace
