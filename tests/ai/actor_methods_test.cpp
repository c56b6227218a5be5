// The actors' script methods for goals, moves, teleports, animation modes, prediction, stances and
// contacts, run from level scripts on an actor's entity.
#include "ai/actor_methods.h"
#include "ai/ai_actor.h"
#include "ai/ai_path.h"
#include "game_script/scr_const.h"
#include "tests/ai/actor_methods_fixture.h"
#include "tests/ai/path_search_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Checks both results of a lookup: the function returned and the name pointer passed by address,
// which a hit replaces with the table's own string and a miss leaves alone.
TEST_F(ActorMethodsTest, TheTableFindsEachOfItsNamesExactlyAndHandsBackItsOwnName)
{
    const char* names[] = {
        "startscriptedanim", "checkcoverexitposwithpath", "forceteleport",        "setruntopos", "animcustom",
        "knockback",         "settalktospecies",          "getnegotiationendnode"};
    for (const char* name : names)
    {
        // The name is copied into a local buffer so that its address cannot match the table's.
        // Equal string literals may share one address, and the pointer comparison below would then
        // fail for no real reason.
        char copy[64];
        std::strcpy(copy, name);
        const char* lookup = copy;
        EXPECT_NE(Actor_GetMethod(&lookup), nullptr) << name;
        EXPECT_NE(lookup, copy) << "the table's own name comes back for " << name;
        EXPECT_STREQ(lookup, name);
    }
    // Near misses: a different case, a trailing space, the mere beginning of setgoalpos, and a
    // word that is not an actor method. The match has to be exact.
    for (const char* name : {"Teleport", "teleport ", "setgoal", "giveweapon"})
    {
        const char* lookup = name;
        EXPECT_EQ(Actor_GetMethod(&lookup), nullptr) << name;
        // Both sides are char pointers, so this compares addresses, not text: a miss must not
        // touch the caller's pointer.
        EXPECT_EQ(lookup, name);
    }
    const char* a = "setruntopos";
    const char* b = "setgoalpos";
    EXPECT_NE(Actor_GetMethod(&a), Actor_GetMethod(&b));
}

// Both bodies run on a script_origin entity, which has no actor behind it. Each must end in the
// one error before any of its arguments has an effect.
TEST_F(ActorMethodsTest, AMethodOnAnEntityWithoutAnActorIsAnObjectError)
{
    const std::vector<int> f = LoadBodies({"self setgoalpos((1, 2, 3));\n", "self knockback(1);\n"});
    gentity_s* plain = Spawn("script_origin");
    for (int h : f)
        EXPECT_EQ(RunBody(plain, h), std::vector<std::string>{"not an actor"});
}

// One or three arguments give a goal yaw of 0, and only with two is the second argument used. The
// method therefore writes the angles in each case and does not leave the old ones.
TEST_F(ActorMethodsTest, GoalPositionsReadTheAnglesOnlyWithExactlyTwoParameters)
{
    const std::vector<int> f = LoadBodies({
        "self setgoalpos((10, 20, 30));\n",
        "self setgoalpos((10, 20, 30), (0, 90, 0));\n",
        "self setgoalpos((10, 20, 30), (0, 90, 0), 5);\n",
    });
    const float expectYaw[] = {0.0f, 90.0f, 0.0f};
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        // A yaw that no body asks for. If the angles were left alone, 45 would show up in place of
        // 0 or 90.
        actor->scriptGoal.ang[1] = 45.0f;
        actor->keepClaimedNode = 1;
        EXPECT_TRUE(RunBody(actor->ent, f[i]).empty()) << i;
        EXPECT_EQ(actor->scriptGoal.pos[0], 10.0f);
        EXPECT_EQ(actor->scriptGoal.pos[2], 30.0f);
        EXPECT_EQ(actor->scriptGoal.ang[1], expectYaw[i]) << i;
        EXPECT_EQ(actor->keepClaimedNode, 0) << "the claim is no longer kept";
        G_FreeEntity(actor->ent);
    }
}

// The volume is accepted when the script goal lies inside it and no goal entity is set. It is
// dropped by an explicit clear or by a new goal outside it. The last two bodies cover isingoal,
// which takes neither zero nor two arguments.
TEST_F(ActorMethodsTest, GoalVolumesMustHoldTheGoalAndNeedNoGoalEntity)
{
    const std::vector<int> f = LoadBodies({
        "self setgoalvolume(getent(\"vol\", \"targetname\")); record(self getgoalvolume() == getent(\"vol\", "
        "\"targetname\"));\n",
        "self setgoalvolume(getent(\"vol\", \"targetname\")); self cleargoalvolume(); record(isdefined(self "
        "getgoalvolume()));\n",
        "self setgoalvolume(getent(\"vol\", \"targetname\"));\n",
        "self setgoalentity(getent(\"vol\", \"targetname\")); self setgoalvolume(getent(\"vol\", "
        "\"targetname\"));\n",
        "self setgoalvolume(getent(\"vol\", \"targetname\")); self setgoalpos((900, 0, 0)); "
        "record(isdefined(self getgoalvolume()));\n",
        "record(self isingoal());\n",
        "record(self isingoal((0, 0, 0), 1));\n",
    });
    // Reaches 64 from the origin, so a goal at x = 0 is inside while those at 500 and 900 are
    // outside.
    Box("trigger_multiple", "vol", 0.0f, 0.0f, 0.0f, 64.0f, 1);
    struct Case
    {
        // The goal the actor has before the body runs. It is written straight into scriptGoal, so
        // that no script call can affect the volume beforehand.
        float goalX;
        std::vector<std::string> log;
        // Errors and log are separate: isingoal() raises its error and the surrounding record()
        // still logs "undefined".
        std::vector<std::string> errors;
    } cases[] = {
        {0.0f, {"1"}, {}},
        {0.0f, {"0"}, {}},
        {500.0f,
         {},
         {"cannot set goal volume which does not contain goal position (goal pt 500.000000, 0.000000, "
          "0.000000)"}},
        {0.0f, {}, {"cannot set goal volume when a goal entity is set"}},
        {0.0f, {"0"}, {}}, // a new goal outside the volume drops it
        {0.0f, {"undefined"}, {"illegal call to isingoal()\n"}},
        {0.0f, {"undefined"}, {"illegal call to isingoal()\n"}},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        actor->scriptGoal.pos[0] = cases[i].goalX;
        actor->codeGoal.radius = 10.0f;
        actor->codeGoal.height = 80.0f;
        EXPECT_EQ(RunBody(actor->ent, f[i]), cases[i].errors) << i;
        EXPECT_EQ(Scr_TestLog(), cases[i].log) << i;
        G_FreeEntity(actor->ent);
    }
}

// The stored radius is that of a circle around the box seen from above. For a box reaching 30 each
// way it is 30 * 30 + 30 * 30 = 1800, with no share for the height. Clearing the volume sets it
// back to 0.
TEST_F(ActorMethodsTest, SafeVolumesKeepTheirSquaredRadius)
{
    const std::vector<int> f = LoadBodies({
        "self setfixednodesafevolume(getent(\"vol\", \"targetname\")); record(self getfixednodesafevolume() "
        "== getent(\"vol\", \"targetname\"));\n",
        "self setfixednodesafevolume(getent(\"vol\", \"targetname\")); self clearfixednodesafevolume(); "
        "record(isdefined(self getfixednodesafevolume()));\n",
    });
    Box("trigger_multiple", "vol", 0.0f, 0.0f, 0.0f, 30.0f, 0);
    // One actor serves both bodies, so the second starts with the volume the first has set and
    // still has to end without one.
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    EXPECT_FLOAT_EQ(actor->fixedNodeSafeVolumeRadiusSq, 1800.0f);
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(actor->fixedNodeSafeVolumeRadiusSq, 0.0f);
}

// An ordinary teleport is refused while the actor is coming to a stop. When it succeeds it also
// zeroes the velocity, and a long jump toggles bit 2 of eFlags, as the move of 200 does and the
// move of 9 does not.
TEST_F(ActorMethodsTest, TeleportChecksStoppingAndDistance)
{
    const std::vector<int> f = LoadBodies({
        "record(self teleport((9, 0, 1)));\n",
        "record(self teleport((200, 0, 1), (0, 90, 0)));\n",
        "record(self forceteleport((200, 0, 1)));\n",
    });
    struct Case
    {
        int handle;
        // Gives the actor a path that ends 100 milliseconds from now, which counts as stopping and
        // makes the call return 0.
        bool stopping;
        std::string result;
        float x;
        bool flipped;
    } cases[] = {
        {f[0], true, "0", 0.0f, false},
        {f[0], false, "1", 9.0f, false},
        {f[1], false, "1", 200.0f, true},
        {f[2], false, "1", 200.0f, false}, // a forced teleport flips the bit only when attached
    };
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        actor->Physics.vVelocity[0] = 50.0f;
        if (c.stopping)
        {
            actor->Path.wPathLen = 2;
            actor->Path.iPathEndTime = level.time + 100;
        }
        EXPECT_TRUE(RunBody(actor->ent, c.handle).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.result});
        EXPECT_EQ(actor->ent->r.currentOrigin[0], c.x);
        EXPECT_EQ((actor->ent->s.lerp.eFlags & 2) != 0, c.flipped) << c.result << " to " << c.x;
        // The speed of 50 survives only the refused call, so it also shows that a refusal changes
        // nothing in the movement.
        EXPECT_EQ(actor->Physics.vVelocity[0], c.stopping ? 50.0f : 0.0f);
        G_FreeEntity(actor->ent);
    }
    // The second body passes a yaw of 90 as well. A new actor is used because those in the loop
    // are freed before their look angles are read.
    actor_s* turned = Actor();
    EXPECT_TRUE(RunBody(turned->ent, f[1]).empty());
    EXPECT_FLOAT_EQ(turned->CodeOrient.fDesiredLookYaw, 90.0f);
    EXPECT_FLOAT_EQ(turned->fLookYaw, 90.0f);
}

// The same destination is asked for twice. The ordinary teleport returns 0 and leaves the actor at
// x = 0 because of the player, while the forced one ignores him and moves it to 300.
TEST_F(ActorMethodsTest, TeleportIsRefusedWhileThePlayerCouldSeeButForceTeleportMoves)
{
    const std::vector<int> f = LoadBodies({
        "record(self teleport((300, 0, 1)));\n",
        "record(self forceteleport((300, 0, 1)));\n",
    });
    // A standing player 400 to the side, in a clear level: its view is 60 above its feet.
    level.fFogOpaqueDistSqrd = 1.0e12f;
    gentity_s* player = Spawn("player");
    Place(player, 0.0f, -400.0f, 0.0f);
    player->r.maxs[2] = 60.0f;
    // A local object: the entity's pointer to it is reset at the end, before the object goes out
    // of scope. Its origin repeats the place of the entity, since the view is taken from the
    // client's state.
    gclient_s client{};
    client.ps.origin[1] = -400.0f;
    client.ps.viewHeightCurrent = 60.0f;
    player->client = &client;
    MakeSentient(player, TEAM_ALLIES);
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(actor->ent->r.currentOrigin[0], 0.0f);
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    EXPECT_EQ(actor->ent->r.currentOrigin[0], 300.0f);
    player->client = nullptr;
}

// The start is 40 above the destination, a drop that the check refuses. A last argument of 0 turns
// the check off, and the same move is then allowed.
TEST_F(ActorMethodsTest, MoveChecksRefuseADropUnlessToldNotToCheck)
{
    const std::vector<int> f = LoadBodies({
        "record(self maymovetopoint((40, 0, 1)));\n",
        "record(self maymovetopoint((40, 0, 1), 0));\n",
        "record(self maymovefrompointtopoint((0, 0, 41), (40, 0, 1)));\n",
        "record(self maymovefrompointtopoint((0, 0, 41), (40, 0, 1), 0));\n",
    });
    struct Case
    {
        // The height the actor stands at. The last two bodies give the high start as an argument,
        // so there the actor can stay on the floor at 1 and the answer still depends on the drop.
        float z;
        std::string result;
    } cases[] = {{41.0f, "0"}, {41.0f, "1"}, {1.0f, "0"}, {1.0f, "1"}};
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor(0.0f, 0.0f, cases[i].z);
        EXPECT_TRUE(RunBody(actor->ent, f[i]).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{cases[i].result}) << i;
        // A successful check stamps the actor with the current time. After a refusal the field
        // keeps the 0 of a new actor.
        EXPECT_EQ(actor->mayMoveTime, cases[i].result == "1" ? level.time : 0) << i;
        G_FreeEntity(actor->ent);
    }
}

// The actor starts at x = 0 with a plane at x = 50. The move to 100 crosses it and is refused,
// while the move to -100 leads away from it and is allowed.
TEST_F(ActorMethodsTest, AMoveThatCrossesAMoveOnlySuppressionPlaneIsRefused)
{
    const std::vector<int> f = LoadBodies(
        {"record(self maymovetopoint((100, 0, 1)));\n", "record(self maymovetopoint((-100, 0, 1)));\n"});
    for (int i = 0; i < 2; ++i)
    {
        actor_s* actor = Actor();
        actor->Suppressant[0] = {level.time, nullptr, {1.0f, 0.0f, 50.0f}, 1}; // the plane x = 50
        EXPECT_TRUE(RunBody(actor->ent, f[i]).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{i == 0 ? "0" : "1"}) << i;
        G_FreeEntity(actor->ent);
    }
}

// Runs the words of traversemode and animmode through one table. Each body changes one of the two
// modes, and the other column holds the value it must keep.
TEST_F(ActorMethodsTest, ModeWordsSetTheirModesAndAnyOtherWordIsAnError)
{
    const std::vector<int> f = LoadBodies({
        "self traversemode(\"nogravity\");\n",
        "self traversemode(\"noclip\");\n",
        "self traversemode(\"fly\");\n",
        "self animmode(\"nophysics\");\n",
        "self animmode(\"nophysics\"); self animmode(\"gravity\");\n",
        "self animmode(\"zonly_physics\");\n",
        "self animmode(\"normal\");\n",
        "self animmode(\"none\");\n",
        "self animmode(\"walk\");\n",
    });
    const std::string traverseError = "traverseMode must be 'gravity', 'nogravity', or 'noclip'\n";
    struct Case
    {
        ai_traverse_mode_t traverse;
        ai_animmode_t anim;
        // The nophysics mode also sets a flag on the entity. The fifth body sets that mode and
        // then another, which shows that leaving it takes the flag away again.
        bool noPhysicsFlag;
        std::string error;
    } cases[] = {
        {AI_TRAVERSE_NOGRAVITY, AI_ANIM_POINT_RELATIVE, false, ""},
        {AI_TRAVERSE_NOCLIP, AI_ANIM_POINT_RELATIVE, false, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_POINT_RELATIVE, false, traverseError},
        {AI_TRAVERSE_INVALID, AI_ANIM_NOPHYSICS, true, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_USE_BOTH_DELTAS, false, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS, false, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_MOVE_CODE, false, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_UNKNOWN, false, ""},
        {AI_TRAVERSE_INVALID, AI_ANIM_POINT_RELATIVE, false, "illegal call to animmode()\n"},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        // None of the words stands for this mode, so finding it afterwards means that the body did
        // not change the animation mode.
        actor->eScriptSetAnimMode = AI_ANIM_POINT_RELATIVE;
        const std::vector<std::string> errors = RunBody(actor->ent, f[i]);
        EXPECT_EQ(errors, cases[i].error.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{cases[i].error})
            << i;
        EXPECT_EQ(actor->eTraverseMode, cases[i].traverse) << i;
        EXPECT_EQ(actor->eScriptSetAnimMode, cases[i].anim) << i;
        EXPECT_EQ((actor->ent->flags & FL_NOPHYSICS_ANIM) != 0, cases[i].noPhysicsFlag) << i;
        G_FreeEntity(actor->ent);
    }
}

// Words that give a direction are turned at once into a fixed yaw with the mode DONT_CHANGE: (0,
// -1, 0) gives 270 and the point (0, 100, 0) gives 90. Facing the enemy or the motion only sets
// the mode and leaves the yaw to be found later.
TEST_F(ActorMethodsTest, OrientModesSetTheScriptOrientation)
{
    const std::vector<int> f = LoadBodies({
        "self orientmode(\"face angle\", 90);\n",
        "self orientmode(\"face direction\", (0, -1, 0));\n",
        "self orientmode(\"face direction\", (0, 0, 1));\n",
        "self orientmode(\"face point\", (0, 100, 0));\n",
        "self orientmode(\"face point\", (0.5, 0, 0));\n",
        "self orientmode(\"face enemy\");\n",
        "self orientmode(\"face motion\");\n",
        "self orientmode(\"face default\");\n",
        "self orientmode(\"face angle\", 90, 1);\n",
        "self orientmode(\"face north\");\n",
    });
    struct Case
    {
        ai_orient_mode_t mode;
        // 10 is the yaw set before the run, so a 10 here means no new yaw was taken. That is so
        // for the errors, for the modes without an angle and for the point half a unit away, which
        // is too close to give a direction but still changes the mode.
        float bodyYaw;
        // True only for the call with the extra argument 1, which turns the entity itself to 90
        // instead of only asking for that yaw.
        bool turned;
        bool error;
    } cases[] = {
        {AI_ORIENT_DONT_CHANGE, 90.0f, false, false}, {AI_ORIENT_DONT_CHANGE, 270.0f, false, false},
        {AI_ORIENT_TO_GOAL, 10.0f, false, true},      {AI_ORIENT_DONT_CHANGE, 90.0f, false, false},
        {AI_ORIENT_DONT_CHANGE, 10.0f, false, false}, {AI_ORIENT_TO_ENEMY, 10.0f, false, false},
        {AI_ORIENT_TO_MOTION, 10.0f, false, false},   {AI_ORIENT_INVALID, 10.0f, false, false},
        {AI_ORIENT_DONT_CHANGE, 90.0f, true, false},  {AI_ORIENT_TO_GOAL, 10.0f, false, true},
    };
    for (size_t i = 0; i < f.size(); ++i)
    {
        actor_s* actor = Actor();
        // The start is a mode that no body asks for, so both failures, the vertical direction and
        // the unknown word, can be told by TO_GOAL remaining.
        actor->ScriptOrient = {AI_ORIENT_TO_GOAL, 0.0f, 10.0f, 10.0f};
        const std::vector<std::string> errors = RunBody(actor->ent, f[i]);
        EXPECT_EQ(errors.size(), cases[i].error ? 1u : 0u) << i;
        EXPECT_EQ(actor->ScriptOrient.eMode, cases[i].mode) << i;
        EXPECT_FLOAT_EQ(actor->ScriptOrient.fDesiredBodyYaw, cases[i].bodyYaw) << i;
        EXPECT_EQ(actor->ent->r.currentAngles[1] == 90.0f, cases[i].turned) << i;
        G_FreeEntity(actor->ent);
    }
}

// The result is the yaw of the movement minus the yaw of the body: a velocity of (-10, 0) has yaw
// 180, and from a body at 270 that is -90. A slow actor uses its path's lookahead direction
// instead, and without a path the answer is 0.
TEST_F(ActorMethodsTest, TheMotionAngleIsTheVelocityOrLookaheadYawFromTheBody)
{
    const std::vector<int> f = LoadBodies({"record(self getmotionangle());\n"});
    struct Case
    {
        float vel[2];
        bool path;
        float yaw;
        float expect;
    } cases[] = {
        {{0.0f, 10.0f}, false, 0.0f, 90.0f},
        {{-10.0f, 0.0f}, false, 270.0f, -90.0f},
        {{0.5f, 0.5f}, true, 0.0f, 180.0f}, // too slow: the lookahead (-1, 0)
        {{0.5f, 0.5f}, false, 30.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        actor_s* actor = Actor();
        actor->Physics.vVelocity[0] = c.vel[0];
        actor->Physics.vVelocity[1] = c.vel[1];
        actor->ent->r.currentAngles[1] = c.yaw;
        if (c.path)
        {
            actor->Path.wPathLen = 2;
            actor->Path.lookaheadDir[0] = -1.0f;
        }
        EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
        ASSERT_EQ(Scr_TestLog().size(), 1u);
        // Only the size is compared, because a half turn may come out as 180 or as -180, and both
        // mean the same.
        EXPECT_NEAR(std::fabs(std::stof(Scr_TestLog()[0])), std::fabs(c.expect), 0.01f) << c.expect;
        G_FreeEntity(actor->ent);
    }
}

// The bodies run one after another on the same actor, so the order matters: each starts in the
// animation mode and prediction depth that the earlier ones left or the test has reset.
TEST_F(ActorMethodsTest, PredictionRestoresTheActorAndPairsItsCalls)
{
    const std::vector<int> f = LoadBodies({
        "self beginprediction(); self animmode(\"nophysics\"); self lerpposition((30, 0, 1), (0, 45, 0)); "
        "self endprediction();\n",
        "self beginprediction(); self beginprediction();\n",
        "self endprediction();\n",
        "self lerpposition((30, 0, 1), (0, 45, 0));\n",
        "self animmode(\"nophysics\"); self lerpposition((30, 0, 1), (0, 45, 0));\n",
        "self animmode(\"nophysics\"); self predictoriginandangles();\n",
        "self predictoriginandangles();\n",
    });
    // A prediction saves the actor here and restores it from here. The object is local, so the
    // global pointer is cleared again at the end of the test.
    actorBackup_s backup{};
    g_scr_data.actorBackup = &backup;
    actor_s* actor = Actor();
    actor->eScriptSetAnimMode = AI_ANIM_MOVE_CODE;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    // Inside the body the actor was moved to x = 30, turned to 45 and put in the nophysics mode.
    // Ending the prediction has to undo all three.
    EXPECT_EQ(actor->ent->r.currentOrigin[0], 0.0f);
    EXPECT_EQ(actor->ent->r.currentAngles[1], 0.0f);
    EXPECT_EQ(actor->eScriptSetAnimMode, AI_ANIM_MOVE_CODE);
    EXPECT_EQ(level.actorPredictDepth, 0);

    EXPECT_EQ(RunBody(actor->ent, f[1]), std::vector<std::string>{"beginPrediction already called"});
    // The first begin of that body succeeded and nothing closed it. The depth is reset by hand so
    // that the next body really has an end without a beginning.
    level.actorPredictDepth = 0;
    EXPECT_EQ(RunBody(actor->ent, f[2]), std::vector<std::string>{"endPrediction already called"});
    // The unmatched end leaves no prediction open: a paired prediction still works.
    EXPECT_EQ(level.actorPredictDepth, 0);
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());

    EXPECT_EQ(RunBody(actor->ent, f[3]),
              std::vector<std::string>{"cannot lerp position if animMode is not 'nophysics'"});
    // No prediction surrounds this one, so the move stays, unlike in the first body.
    EXPECT_TRUE(RunBody(actor->ent, f[4]).empty());
    EXPECT_EQ(actor->ent->r.currentOrigin[0], 30.0f);
    // The velocity is the distance covered in one step of 66 milliseconds: 30 units give about
    // 454.5 a second.
    EXPECT_NEAR(actor->Physics.vVelocity[0], 30.0f * 1000.0f / 66.0f, 0.01f);
    EXPECT_EQ(actor->Physics.groundEntNum, ENTITYNUM_NONE);
    EXPECT_FLOAT_EQ(actor->CodeOrient.fDesiredLookYaw, 45.0f);
    EXPECT_EQ(RunBody(actor->ent, f[5]), std::vector<std::string>{"cannot predict when using no physics"});
    // With no mode chosen by the script, the prediction has to fall back on one of its own: both
    // deltas, weighted by the goal weights.
    actor->eScriptSetAnimMode = AI_ANIM_UNKNOWN;
    EXPECT_TRUE(RunBody(actor->ent, f[6]).empty());
    EXPECT_EQ(actor->eAnimMode, AI_ANIM_USE_BOTH_DELTAS);
    EXPECT_TRUE(actor->bUseGoalWeight);
    g_scr_data.actorBackup = nullptr;
}

// The height of the target seen from the eye chooses the animations: level with the eye at 61 the
// middle ones get full weight, straight up the high ones, and straight down the low ones. The
// method returns the blend time, 0.1.
TEST_F(ActorMethodsTest, AimingBlendsTheAimAndShootAnimationsByTheHeightOfTheAim)
{
    const std::vector<int> f = LoadBodies({
        "record(self aimatpos((100, 0, 61)));\n",
        "record(self aimatpos((0, 0, 500)));\n",
        "record(self aimatpos((0, 0, -500)));\n",
    });
    // Each of the six animations (aim low, level, high, shoot low, level, high at 7..12) alone under a blend
    // of its own (1..6), so that a complete blend shows in that animation's parent.
    actor_s* actor = Actor();
    // Each row gives an index, a name, the first child and the number of children. The root owns
    // blends 1 to 6, and blend n owns the single animation n + 6. This is why the checks can use 1
    // + k and 4 + k as parents of 7 + k and 10 + k.
    anim_.Give(actor, 13,
               {{0, "aim_root", 1, 6},
                {1, "aim_low", 7, 1},
                {2, "aim_level", 8, 1},
                {3, "aim_high", 9, 1},
                {4, "shoot_low", 10, 1},
                {5, "shoot_level", 11, 1},
                {6, "shoot_high", 12, 1}});
    // The places stand for aim low, level, high and then shoot low, level, high, in the order the
    // indices 7 to 12 were given to the tree.
    actor->animSets = {7, 8, 9, 10, 11, 12, 0, 0, 0};
    // The eye where the last think left it.
    actor->eyeInfo.pos[2] = 61.0f;
    struct Case
    {
        float low, level, high;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    // The same actor is aimed three times, so each round also proves that the weight of the
    // previous direction has gone back to 0.
    for (size_t i = 0; i < f.size(); ++i)
    {
        EXPECT_TRUE(RunBody(actor->ent, f[i]).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0.1"});
        const float expect[3] = {cases[i].low, cases[i].level, cases[i].high};
        for (unsigned int k = 0; k < 3; ++k)
        {
            for (unsigned int anim : {7 + k, 10 + k})
            {
                EXPECT_NEAR(anim_.GoalWeight(anim), expect[k], 1e-5f) << i << " " << anim;
                // An animation that was never given weight may have no node in the tree, and then
                // there is no goal time to read.
                if (anim_.HasNode(anim))
                {
                    EXPECT_NEAR(anim_.GoalTime(anim), 0.1f, 1e-6f) << i << " " << anim;
                }
            }
            // Aim blends completely, raising its parent; shoot plainly, leaving its parent as it was.
            EXPECT_EQ(anim_.GoalWeight(1 + k), 1.0f) << i << " " << k;
            EXPECT_EQ(anim_.GoalWeight(4 + k), 0.0f) << i << " " << k;
        }
    }
}

// First the words that set the stances, then the query, which combines the actor's stances with
// those its path allows. If the two have nothing in common, the path is ignored.
TEST_F(ActorMethodsTest, StancesAreWordsAndThePlaceNarrowsThemUnlessNothingIsLeft)
{
    const std::vector<int> f = LoadBodies({
        "self allowedstances(\"stand\", \"prone\");\n",
        "self allowedstances();\n",
        "self allowedstances(\"crouch\", \"sit\");\n",
        "record(self isstanceallowed(\"prone\"), self isstanceallowed(\"stand\"), self "
        "isstanceallowed(\"crouch\"));\n",
        "record(self isstanceallowed(\"lie\"));\n",
    });
    actor_s* actor = Actor();
    // Crouch is not among the words of the first body, so its absence afterwards shows that the
    // call replaces the old set instead of adding to it.
    actor->eAllowedStances = STANCE_CROUCH;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->eAllowedStances, STANCE_STAND | STANCE_PRONE);
    EXPECT_EQ(RunBody(actor->ent, f[1]), std::vector<std::string>{"no stances given in allowedStances()\n"});
    EXPECT_EQ(RunBody(actor->ent, f[2]),
              std::vector<std::string>{"invalid stance 'sit' in allowedStances()\n"});
    EXPECT_EQ(actor->eAllowedStances, STANCE_STAND | STANCE_PRONE) << "an error changes nothing";
    EXPECT_EQ(RunBody(actor->ent, f[4]),
              std::vector<std::string>{"invalid stance 'lie' in isStanceAllowed()\n"});

    // A path over a node that forbids prone.
    pathnode_t nodes[1] = {};
    nodes[0].constant.spawnflags = 16;
    SetGraph(nodes, 1, nullptr);
    actor->Path.wPathLen = 1;
    actor->Path.pts[0].iNodeNum = 0;
    struct Case
    {
        int allowed;
        // The answers for prone, stand and crouch, in the order of the body. With all stances
        // allowed, the node takes away prone and leaves "0 1 1"; with prone and crouch, only
        // crouch is left.
        std::string result;
    } cases[] = {
        {STANCE_ANY, "0 1 1"},
        {STANCE_PRONE, "1 0 0"}, // the path leaves nothing: the actor's own stances stand
        {STANCE_PRONE | STANCE_CROUCH, "0 0 1"},
    };
    for (const Case& c : cases)
    {
        actor->eAllowedStances = static_cast<ai_stance_e>(c.allowed);
        EXPECT_TRUE(RunBody(actor->ent, f[3]).empty());
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.result}) << c.allowed;
    }
    SetGraph(nullptr, 0, nullptr);
}

// The type is worked out from an entity number: ENTITYNUM_NONE gives "none", the world's number
// gives "world", and an entity with the obstacle flag gives "obstacle". The same naming serves
// both the thing hit and the ground.
TEST_F(ActorMethodsTest, ContactsNameWhatTheBodyTouched)
{
    const std::vector<int> f = LoadBodies({
        "record(self gethitenttype(), self getgroundenttype(), self isdeflected());\n",
        "record(self gethityaw());\n",
    });
    gentity_s* crate = Spawn("script_model");
    crate->flags |= FL_OBSTACLE;
    actor_s* actor = Actor();
    actor->Physics.iHitEntnum = ENTITYNUM_NONE;
    actor->Physics.groundEntNum = ENTITYNUM_WORLD;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"none world 0"});
    // Asking for a hit yaw is an error as long as no entity is recorded as hit, whatever the
    // normal holds.
    EXPECT_EQ(RunBody(actor->ent, f[1]), std::vector<std::string>{"nothing was hit"});
    actor->Physics.iHitEntnum = crate->s.number;
    actor->Physics.groundEntNum = static_cast<uint16_t>(crate->s.number);
    actor->Physics.bDeflected = 1;
    // The normal points from the obstacle back at the actor, and the yaw looks the other way. The
    // opposite of (0, -1) is (0, 1), which is 90.
    actor->Physics.vHitNormal[0] = 0.0f;
    actor->Physics.vHitNormal[1] = -1.0f;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"obstacle obstacle 1"});
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"90"});
}

// The same call is made with and without a state pushed on top of the base one. On an empty stack
// the arrival replaces the base state, stops the actor and takes over its orientation; otherwise
// the call does nothing and raises no error.
TEST_F(ActorMethodsTest, ArrivalStatesStartOnlyOnAnEmptyStack)
{
    const std::vector<int> f = LoadBodies({"self startcoverarrival((10, 5, 1), 90);\n"});
    for (unsigned int pushed : {0u, 1u})
    {
        actor_s* actor = Actor();
        actor->eState[0] = AIS_EXPOSED;
        actor->eSimulatedState[0] = AIS_EXPOSED;
        if (pushed)
        {
            actor->eSimulatedState[1] = AIS_PAIN;
            actor->simulatedStateLevel = 1;
        }
        // A speed and a script orientation are set beforehand, so that both outcomes can be seen:
        // they are either reset or left exactly as they are.
        actor->Physics.vVelocity[0] = 20.0f;
        actor->ScriptOrient.eMode = AI_ORIENT_TO_ENEMY;
        EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
        if (pushed)
        {
            EXPECT_EQ(actor->Physics.vVelocity[0], 20.0f) << "nothing at all";
            EXPECT_EQ(actor->ScriptOrient.eMode, AI_ORIENT_TO_ENEMY);
            EXPECT_EQ(actor->transitionCount, 0u);
        }
        else
        {
            EXPECT_EQ(actor->Physics.vVelocity[0], 0.0f);
            EXPECT_EQ(actor->ScriptOrient.eMode, AI_ORIENT_INVALID);
            EXPECT_FLOAT_EQ(actor->CodeOrient.fDesiredLookYaw, 90.0f);
            // The stored value is the given position minus the actor's own: (10, 5, 1) - (0, 0, 1)
            // = (10, 5, 0).
            EXPECT_EQ(actor->arrivalInfo.animscriptOverrideOriginError[0], 10.0f);
            EXPECT_EQ(actor->arrivalInfo.animscriptOverrideOriginError[2], 0.0f);
            EXPECT_EQ(actor->eSimulatedState[0], AIS_COVERARRIVAL);
        }
        G_FreeEntity(actor->ent);
    }
}

// The method takes a new state and a reason, both required. Naming the state the actor is already
// in is an error, because only changes are to be reported.
TEST_F(ActorMethodsTest, ScriptStatesTrackTransitionsOnly)
{
    const std::vector<int> f = LoadBodies({
        "self trackscriptstate(\"cover\", \"arrived\");\n",
        "self trackscriptstate(\"cover\");\n",
    });
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_STREQ(SL_ConvertToString(actor->scriptState, SV), "cover");
    EXPECT_STREQ(SL_ConvertToString(actor->stateChangeReason, SV), "arrived");
    EXPECT_EQ(RunBody(actor->ent, f[1]),
              std::vector<std::string>{"trackScriptState newStateName, reasonForTransition"});
    const std::vector<std::string> again = RunBody(actor->ent, f[0]);
    // Stops the test if the list has another size, since its first entry is read next.
    ASSERT_EQ(again.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with that sentence and leaves the rest of it open.
    EXPECT_EQ(again[0].rfind("trackScriptState should only be called on script state transitions.", 0), 0u);
    EXPECT_STREQ(SL_ConvertToString(actor->lastScriptState, SV), "cover");
}

// Each switch is run from the opposite setting, so a call that did nothing would fail. For
// knockback only the value 1 takes the blocking bit away; 0 and 2 both set it.
TEST_F(ActorMethodsTest, SwitchesSetAndClearTheirBits)
{
    const std::vector<int> f = LoadBodies({
        "self knockback(1);\n",
        "self knockback(0);\n",
        "self knockback(2);\n",
        "self pushplayer(1);\n",
        "self pushplayer(0);\n",
        "self clearpitchorient();\n",
    });
    actor_s* actor = Actor();
    actor->ent->flags = FL_NO_KNOCKBACK;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->ent->flags & FL_NO_KNOCKBACK, 0);
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(actor->ent->flags & FL_NO_KNOCKBACK, FL_NO_KNOCKBACK);
    // Cleared by hand, because the previous body left the bit set and the effect of the value 2
    // could not be seen.
    actor->ent->flags = 0;
    EXPECT_TRUE(RunBody(actor->ent, f[2]).empty());
    EXPECT_EQ(actor->ent->flags & FL_NO_KNOCKBACK, FL_NO_KNOCKBACK);
    // Allowing the push takes the high bit out of the trace mask and forbidding it puts the bit
    // back. The low 1 has to survive both calls.
    actor->Physics.iTraceMask = 0x2000001;
    EXPECT_TRUE(RunBody(actor->ent, f[3]).empty());
    EXPECT_EQ(actor->Physics.iTraceMask, 1);
    EXPECT_TRUE(RunBody(actor->ent, f[4]).empty());
    EXPECT_EQ(actor->Physics.iTraceMask, 0x2000001);
    actor->ProneInfo.prone = true;
    actor->ProneInfo.orientPitch = true;
    EXPECT_TRUE(RunBody(actor->ent, f[5]).empty());
    EXPECT_FALSE(actor->ProneInfo.prone);
    EXPECT_FALSE(actor->ProneInfo.orientPitch);
}

// Covers two pairs with a precondition: going prone needs the pitch limits and prone animations,
// and looking at a point needs its set-up flag. Each is first called without it and has to leave
// an error.
TEST_F(ActorMethodsTest, ProneNeedsItsAnimationNodesAndLookAtItsSetUp)
{
    const std::vector<int> f = LoadBodies({
        "self enterprone(0.5);\n",
        "self exitprone(0.25);\n",
        "self setlookat((1, 2, 3));\n",
        "self setlookat((1, 2, 3), 40); self setlookatyawlimits(30, 60, 0.2);\n",
        "self stoplookat();\n",
    });
    actor_s* actor = Actor();
    EXPECT_EQ(RunBody(actor->ent, f[0]),
              std::vector<std::string>{"Must call SetProneAnimNodes before calling EnterProne"});
    EXPECT_FALSE(actor->ProneInfo.prone);
    // The limits are kept as inverses, here for 45 degrees down and up. They are written directly,
    // in place of the script call that the error message asks for.
    actor->fInvProneAnimLowPitch = -1.0f / 45.0f;
    actor->fInvProneAnimHighPitch = 1.0f / 45.0f;
    actor->animSets.animProneLow = 7;
    actor->animSets.animProneLevel = 8;
    actor->animSets.animProneHigh = 9;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    // Going down over the seconds given, in milliseconds.
    EXPECT_TRUE(actor->ProneInfo.prone);
    EXPECT_EQ(actor->ProneInfo.iProneTrans, 500);
    EXPECT_EQ(actor->ProneInfo.iProneTime, level.time);
    // Getting up at once from where it is: not yet down at all, so a whole get-up already behind it.
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    // A negative duration marks getting up: 0.25 seconds become -250. Both calls happen at the
    // same level time, so the start is set back by the full 250.
    EXPECT_EQ(actor->ProneInfo.iProneTrans, -250);
    EXPECT_EQ(actor->ProneInfo.iProneTime, level.time - 250);

    EXPECT_EQ(RunBody(actor->ent, f[2]),
              std::vector<std::string>{"LookAt Called without setLookAtAnimNodes being called first."});
    actor->lookAtInfo.bLookAtSetup = true;
    EXPECT_TRUE(RunBody(actor->ent, f[3]).empty());
    EXPECT_TRUE(actor->lookAtInfo.bDoLookAt);
    EXPECT_EQ(actor->lookAtInfo.vLookAtPos[2], 3.0f);
    // The second argument of setlookatyawlimits. The call has to come after setlookat in the body,
    // which passes values of its own.
    EXPECT_EQ(actor->lookAtInfo.fLookAtYawLimit, 60.0f);
    EXPECT_TRUE(RunBody(actor->ent, f[4]).empty());
    EXPECT_FALSE(actor->lookAtInfo.bDoLookAt);
}

// With no path at all, the actor counts as being within any distance tested here, but its path
// does not count as direct.
TEST_F(ActorMethodsTest, RunToOverridesAndPathQueries)
{
    const std::vector<int> f = LoadBodies({
        "self setruntopos((5, 6, 7));\n",
        "record(self withinapproxpathdist(100), self ispathdirect());\n",
    });
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->arrivalInfo.animscriptOverrideRunTo, 1);
    EXPECT_EQ(actor->arrivalInfo.animscriptOverrideRunToPos[1], 6.0f);
    EXPECT_TRUE(RunBody(actor->ent, f[1]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1 0"});
}

// The waiting thread is started first, since a notification sent before anyone waits would be
// lost. Its endless loop would log a second entry if the repeated position were announced too.
TEST_F(ActorMethodsTest, ANewRunToPositionTellsTheScriptsTheGoalChanged)
{
    // The bodies become script functions named f0, f1 and so on by their place in the list, so the
    // f1 called in the first body is the second one.
    const std::vector<int> f = LoadBodies({
        "self thread f1(); self setruntopos((5, 6, 7)); self setruntopos((5, 6, 7));\n",
        "for (;;) { self waittill(\"goal_changed\"); record(\"changed\"); }\n",
    });
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    // The same position again is no change.
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"changed"});
    EXPECT_EQ(actor->arrivalInfo.animscriptOverrideRunToPos[2], 7.0f);
}

// The custom state goes on top of the base state, at level 1, and the function passed by the
// script is kept with the fixed name _custom. The second body exists only to be that function.
TEST_F(ActorMethodsTest, ACustomAnimationPushesItsStateAndTakesTheFunction)
{
    const std::vector<int> f = LoadBodies({"self animcustom(::f1);\n", "return;\n"});
    actor_s* actor = Actor();
    actor->eState[0] = AIS_EXPOSED;
    actor->eSimulatedState[0] = AIS_EXPOSED;
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(actor->simulatedStateLevel, 1u);
    EXPECT_EQ(actor->eSimulatedState[1], AIS_CUSTOMANIM);
    EXPECT_NE(actor->AnimScriptSpecific.func, 0);
    EXPECT_EQ(actor->AnimScriptSpecific.name, scr_const._custom);
}

// Asks for prone at the origin with a yaw of 0. The level here is an open floor with nothing in
// the way, so the answer is 1.
TEST_F(ActorMethodsTest, ProneFitsOnTheOpenFloor)
{
    const std::vector<int> f = LoadBodies({"record(self checkprone((0, 0, 0), 0, 1));\n"});
    actor_s* actor = Actor();
    EXPECT_TRUE(RunBody(actor->ent, f[0]).empty());
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
}

} // namespace
