// An actor on a turret: being given the gun, taking it in the turret state, the hits that mark and
// unseat it, and the think's reasons to leave.
#include "tests/ai/turret_fixture.h"

#include "ai/ai_state.h"
#include "anim/xanim.h"
#include "anim/xanim_parts.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "game/g_dobj.h"
#include "game/g_link.h"
#include "game/g_model.h"
#include "game_script/scr_data.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class ActorTurretTest : public TurretTest
{
  protected:
    void SetUp() override
    {
        TurretTest::SetUp();
        turret_ = MakeTurret(0, 0, 0);
        actor_ = MakeActor(0, TEAM_AXIS, -30, 0, 0);
        actor_->ent->r.maxs[2] = 64.0f;
        actor_->eState[0] = AIS_TURRET;
        actor_->eSimulatedState[0] = AIS_TURRET;
        actor_->codeGoal.pos[0] = -30.0f;
        actor_->codeGoal.radius = 64.0f;
        actor_->codeGoal.height = 80.0f;
        // The script's goal, which the think copies into the code goal.
        actor_->scriptGoal = actor_->codeGoal;
        // The gun's AI anim script: it only waits, as the state runs it.
        g_scr_data.anim.weapons[turret_->s.weapon].func = LoadBodies({"wait 1;\n"})[0];
    }

    void TearDown() override
    {
        Actor_StopUseTurret(actor_);
        actor_->inuse = 0;
        TurretTest::TearDown();
    }

    // The actor takes the turret in its turret state.
    void Mount(ai_state_t prev = AIS_EXPOSED)
    {
        ASSERT_TRUE(Actor_UseTurret(actor_, turret_));
        ASSERT_TRUE(Actor_Turret_Start(actor_, prev));
    }

    // The state the queued commands lead to.
    ai_state_t QueuedState() const { return actor_->eSimulatedState[actor_->simulatedStateLevel]; }

    gentity_s* turret_ = nullptr;
    actor_s* actor_ = nullptr;
};

// "useturret" on a gun someone else holds fails and clears the assignment; a free one is assigned and its
// entity marked; the actor's own gun stays usable while it holds it.
TEST_F(ActorTurretTest, AnActorIsGivenOnlyAGunItMayUse)
{
    turret_->active = 1;
    actor_->pTurret = turret_;
    EXPECT_FALSE(Actor_UseTurret(actor_, turret_));
    EXPECT_EQ(actor_->pTurret, nullptr);
    turret_->active = 0;
    EXPECT_TRUE(Actor_UseTurret(actor_, turret_));
    EXPECT_EQ(actor_->pTurret, turret_);
    EXPECT_TRUE(turret_->flags & 0x4000000);
    ASSERT_TRUE(Actor_Turret_Start(actor_, AIS_EXPOSED));
    EXPECT_TRUE(Actor_IsUsingTurret(actor_));
    EXPECT_TRUE(turret_canuse(actor_, turret_));
    // A second actor may not start on a held gun.
    actor_s* other = MakeActor(1, TEAM_AXIS, -30, 40, 0);
    other->pTurret = turret_;
    EXPECT_FALSE(Actor_Turret_Start(other, AIS_EXPOSED));
    other->pTurret = nullptr;
    other->inuse = 0;
}

// Starting links the actor to the gun, takes it, clears the aim, snaps the pitch and restores the spawned
// yaw arc; leaving detaches both.
TEST_F(ActorTurretTest, StartingTakesTheGunAndStoppingGivesItBack)
{
    TurretInfo* info = turret_->pTurretInfo;
    info->arcmax[1] = 3.0f; // narrowed by an obstruction earlier
    info->flags |= TURRET_FLAG_USER_SETTLED | TURRET_FLAG_TARGET_BEHIND;
    Mount();
    EXPECT_EQ(turret_->active, 1);
    EXPECT_EQ(turret_->r.ownerNum.ent(), actor_->ent);
    ASSERT_NE(actor_->ent->tagInfo, nullptr);
    EXPECT_EQ(actor_->ent->tagInfo->parent, turret_);
    EXPECT_FLOAT_EQ(info->arcmax[1], 45.0f);
    EXPECT_TRUE(info->flags & TURRET_FLAG_PITCH_SNAP);
    EXPECT_FALSE(info->flags & (TURRET_FLAG_USER_SETTLED | TURRET_FLAG_TARGET_BEHIND));

    info->flags |= TURRET_FLAG_PITCH_CAP;
    Actor_StopUseTurret(actor_);
    EXPECT_EQ(actor_->pTurret, nullptr);
    EXPECT_EQ(turret_->active, 0);
    EXPECT_EQ(turret_->r.ownerNum.ent(), nullptr);
    EXPECT_EQ(actor_->ent->tagInfo, nullptr);
    EXPECT_FALSE(info->flags & TURRET_FLAG_PITCH_CAP);
}

// An enemy's first hit marks the attacker; the second while the mark stands unseats the gunner; a hit
// from a non-enemy does neither. Pain then resumption keeps the mark; a fresh start clears it.
TEST_F(ActorTurretTest, TheSecondEnemyHitUnseatsTheGunner)
{
    TurretInfo* info = turret_->pTurretInfo;
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 300, 0, 0);
    gentity_s* friendly = MakeTarget(TEAM_AXIS, 300, 50, 0);
    Mount();
    Actor_Turret_Pain(actor_, friendly, 10, nullptr, 0, nullptr, HITLOC_NONE);
    EXPECT_FALSE(info->flags & TURRET_FLAG_USER_ATTACKED);
    Actor_Turret_Pain(actor_, enemy, 10, nullptr, 0, nullptr, HITLOC_NONE);
    EXPECT_TRUE(info->flags & TURRET_FLAG_USER_ATTACKED);
    EXPECT_EQ(info->detachSentient.sentient(), enemy->sentient);

    // Resuming after pain keeps the mark.
    Actor_Turret_Suspend(actor_, AIS_PAIN);
    EXPECT_FALSE(Actor_IsUsingTurret(actor_));
    ASSERT_TRUE(Actor_Turret_Start(actor_, AIS_PAIN));
    EXPECT_TRUE(info->flags & TURRET_FLAG_USER_ATTACKED);
    EXPECT_EQ(info->detachSentient.sentient(), enemy->sentient);

    Actor_Turret_Pain(actor_, enemy, 10, nullptr, 0, nullptr, HITLOC_NONE);
    EXPECT_EQ(actor_->pTurret, nullptr);
    EXPECT_EQ(turret_->active, 0);

    // A fresh start clears the mark.
    Mount();
    EXPECT_FALSE(info->flags & TURRET_FLAG_USER_ATTACKED);
    EXPECT_EQ(info->detachSentient.sentient(), nullptr);
}

// Every reason the think leaves the gun for the exposed state; with none the think goes on to place the
// actor (here it then stops for want of a turret animation).
TEST_F(ActorTurretTest, TheThinkLeavesTheGunForItsReasons)
{
    struct Case
    {
        const char* what;
        void (*set)(actor_s* actor, gentity_s* turret);
        bool early; // leaves before placing the actor
    };
    const Case cases[] = {
        {"nothing amiss", [](actor_s*, gentity_s*) {}, false},
        {"the gun taken away", [](actor_s*, gentity_s* t) { t->r.ownerNum.setEnt(nullptr); }, true},
        {"the goal moved off", [](actor_s* a, gentity_s*) { a->scriptGoal.pos[0] = -200.0f; }, true},
        {"the goal moved off, goals ignored",
         [](actor_s* a, gentity_s* t)
         {
             a->scriptGoal.pos[0] = -200.0f;
             t->pTurretInfo->flags |= TURRET_FLAG_IGNORE_GOALS;
         },
         false},
        {"the goal above", [](actor_s* a, gentity_s*) { a->scriptGoal.pos[2] = 100.0f; }, true},
        {"unlinked", [](actor_s* a, gentity_s*) { G_EntUnlink(a->ent); }, true},
        {"the target behind",
         [](actor_s*, gentity_s* t) { t->pTurretInfo->flags |= TURRET_FLAG_TARGET_BEHIND; }, true},
        {"flash banged", [](actor_s* a, gentity_s*) { a->flashBanged = 1; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        actor_->scriptGoal.pos[0] = -30.0f;
        actor_->scriptGoal.pos[2] = 0.0f;
        actor_->flashBanged = 0;
        actor_->pszDebugInfo = nullptr;
        actor_->transitionCount = 0;
        actor_->simulatedStateLevel = 0;
        actor_->eSimulatedState[0] = AIS_TURRET;
        turret_->pTurretInfo->flags &= ~(TURRET_FLAG_IGNORE_GOALS | TURRET_FLAG_TARGET_BEHIND);
        // A gun taken away by someone else is left as it was: free it for the next case.
        turret_->active = 0;
        if (actor_->ent->tagInfo)
            G_EntUnlink(actor_->ent);
        Mount();
        c.set(actor_, turret_);
        ClearPrintHistory();
        EXPECT_EQ(Actor_Turret_Think(actor_), ACTOR_THINK_REPEAT);
        EXPECT_EQ(actor_->pTurret, nullptr);
        EXPECT_EQ(QueuedState(), AIS_EXPOSED);
        EXPECT_EQ(actor_->pszDebugInfo == nullptr, c.early);
        if (!c.early)
        {
            EXPECT_STREQ(actor_->pszDebugInfo, "auto_turret_idle");
            EXPECT_NE(PrintHistory().find(
                          "WARNING: aborting turret behavior since no turret animation specified\n"),
                      std::string::npos);
        }
    }
}

// A gun whose weapon has no AI anim script cannot be manned.
TEST_F(ActorTurretTest, AGunWithoutAnAnimScriptEndsTheLevel)
{
    Mount();
    g_scr_data.anim.weapons[turret_->s.weapon].func = 0;
    EXPECT_COM_ERROR(ERR_DROP, "\x15no script specified for weapon in fo 'mg42' being used by AI",
                     Actor_Turret_Think(actor_));
}

// Dying on the gun keeps the weapon in hand; whoever touches the gunner is known exactly.
TEST_F(ActorTurretTest, FinishingAndTouching)
{
    Mount();
    gentity_s* enemy = MakeTarget(TEAM_ALLIES, 300, 0, 0);
    Actor_Turret_Touch(actor_, enemy);
    const sentient_info_t& known = actor_->sentientInfo[Slot(enemy->sentient)];
    EXPECT_EQ(known.lastKnownPosTime, level.time);
    EXPECT_FLOAT_EQ(known.vLastKnownPos[0], 300.0f);
    actor_->bDropWeapon = 1;
    Actor_Turret_Finish(actor_, AIS_DEATH);
    EXPECT_EQ(actor_->bDropWeapon, 0);
    EXPECT_FALSE(Actor_IsUsingTurret(actor_));
    EXPECT_EQ(turret_->active, 0);
}

// Freeing the turret takes the actor off it.
TEST_F(ActorTurretTest, FreeingTheGunUnseatsTheGunner)
{
    Mount();
    G_FreeEntity(turret_);
    EXPECT_EQ(actor_->pTurret, nullptr);
    EXPECT_EQ(actor_->ent->tagInfo, nullptr);
    EXPECT_TRUE(G_CanSpawnTurret());
}
// The gunner placed behind the gun by its turret animations: rows 30 and 50 below tag_weapon, three
// columns each, every leaf standing 35 behind the tag.
class ActorTurretPlaceTest : public ActorTurretTest
{
  protected:
    void SetUp() override
    {
        ActorTurretTest::SetUp();
        mg42_.fAnimHorRotateInc = 10.0f;
        anims_ = XAnimCreateAnims("gunner", 9, Alloc);
        XAnimBlend(anims_, 0, "gunner_base", 1, 2, 0);
        XAnimBlend(anims_, 1, "gunner_high", 3, 3, 0);
        XAnimBlend(anims_, 2, "gunner_low", 6, 3, 0);
        for (int leaf = 0; leaf < 6; ++leaf)
        {
            trans_[leaf].u.frame0[0] = -35.0f;
            trans_[leaf].u.frame0[2] = leaf < 3 ? -30.0f : -50.0f;
            delta_[leaf].trans = &trans_[leaf];
            parts_[leaf].name = "gunner_leaf";
            parts_[leaf].numframes = 1;
            parts_[leaf].framerate = 30.0f;
            parts_[leaf].frequency = 1.0f;
            parts_[leaf].bDelta = true;
            parts_[leaf].deltaPart = &delta_[leaf];
            anims_->entries[3 + leaf].parts = &parts_[leaf];
        }
        level.actors = g_actors;
        g_scr_data.actorXAnimTrees[0] = XAnimCreateTree(anims_, Alloc);
        actor_->ent->s.eType = ET_ACTOR;
        G_SetModel(actor_->ent, "turret_bare");
        G_DObjUpdate(actor_->ent);
        actor_->turretAnim = 0;
        actor_->turretAnimSet = 1;
        // The gunner walks to its place by the body physics: a live body of its box on the floor.
        actor_physics_t& p = actor_->Physics;
        p.iEntNum = actor_->ent->s.number;
        p.iMsec = 50;
        p.bIsAlive = 1;
        p.iTraceMask = 0x2820011;
        p.iHitEntnum = ENTITYNUM_NONE;
        p.groundEntNum = ENTITYNUM_WORLD;
        for (int i = 0; i < 3; ++i)
        {
            p.vMins[i] = actor_->ent->r.mins[i];
            p.vMaxs[i] = actor_->ent->r.maxs[i];
        }
    }

    void TearDown() override
    {
        Com_SafeServerDObjFree(actor_->ent->s.number);
        XAnimClearTree(g_scr_data.actorXAnimTrees[0]);
        g_scr_data.actorXAnimTrees[0] = nullptr;
        level.loading = LOADING_DONE;
        ActorTurretTest::TearDown();
        for (void* p : blocks_)
            std::free(p);
        blocks_.clear();
    }

    void Frame()
    {
        NextFrame();
        ASSERT_EQ(Actor_Turret_Think(actor_), ACTOR_THINK_DONE);
    }

    static void* Alloc(int size)
    {
        blocks_.push_back(std::calloc(1, size));
        return blocks_.back();
    }

    XAnim_s* anims_ = nullptr;
    XAnimPartTrans trans_[6]{};
    XAnimDeltaPart delta_[6]{};
    XAnimParts parts_[6]{};
    static inline std::vector<void*> blocks_;
};

// The first placement marks the gunner settled and measures how far it stands from its place behind the
// gun; it then slides in 3 units a frame; while it slides the gun rests at its drop pitch.
TEST_F(ActorTurretPlaceTest, TheGunnerSlidesIntoPlaceBehindTheGun)
{
    TurretInfo* info = turret_->pTurretInfo;
    Place(actor_->ent, -40, 10, 0);
    Mount();
    Frame();
    EXPECT_TRUE(info->flags & TURRET_FLAG_USER_SETTLED);
    // The place is 35 behind tag_weapon (5 in front of the origin): (-30, 0).
    const float first =
        std::sqrt(info->originError[0] * info->originError[0] + info->originError[1] * info->originError[1]);
    EXPECT_NEAR(first, std::sqrt(200.0f) - 3.0f, 0.01f);
    EXPECT_FALSE(info->flags & TURRET_FLAG_PITCH_CAP); // between the rows
    int frames = 1;
    while (info->originError[0] != 0.0f || info->originError[1] != 0.0f)
    {
        ASSERT_LT(frames, 10);
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_NEAR(actor_->ent->r.currentOrigin[0], -30.0f, 0.01f);
    EXPECT_NEAR(actor_->ent->r.currentOrigin[1], 0.0f, 0.01f);
    EXPECT_STREQ(actor_->pszDebugInfo, "auto_turret_idle");
}

// A gunner whose body carries no animation tree cannot be blended behind the gun: it leaves the gun
// instead of reaching into the missing tree.
TEST_F(ActorTurretPlaceTest, AGunnerWhoseBodyHasNoAnimationTreeLeavesTheGun)
{
    Com_SafeServerDObjFree(actor_->ent->s.number);
    XAnimTree_s* tree = g_scr_data.actorXAnimTrees[0];
    g_scr_data.actorXAnimTrees[0] = nullptr;
    G_DObjUpdate(actor_->ent);
    g_scr_data.actorXAnimTrees[0] = tree;
    const DObj_s* obj = Com_GetServerDObj(actor_->ent->s.number);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->tree, nullptr);
    Place(actor_->ent, -40, 10, 0);
    Mount();
    NextFrame();
    ClearPrintHistory();
    EXPECT_EQ(Actor_Turret_Think(actor_), ACTOR_THINK_REPEAT);
    EXPECT_EQ(actor_->pTurret, nullptr);
    EXPECT_NE(PrintHistory().find(
                  "WARNING: aborting turret behavior since the actor's model has no animation tree\n"),
              std::string::npos);
}

// While the level loads the gunner is placed where it stands with no slide; a height below every row
// caps the gun's pitch to what the animations can follow.
TEST_F(ActorTurretPlaceTest, BelowEveryRowTheGunsPitchIsCapped)
{
    TurretInfo* info = turret_->pTurretInfo;
    level.loading = LOADING_LEVEL;
    Place(actor_->ent, -30, 0, -20);
    Mount();
    Frame();
    EXPECT_FLOAT_EQ(info->originError[0], 0.0f);
    EXPECT_FLOAT_EQ(actor_->ent->r.currentOrigin[2], -20.0f);
    EXPECT_FALSE(info->flags & TURRET_FLAG_PITCH_CAP); // not yet settled when the cap was judged
    Frame();
    EXPECT_TRUE(info->flags & TURRET_FLAG_PITCH_CAP);
    EXPECT_FALSE(info->flags & TURRET_FLAG_PITCH_CAP_MIN);
    // tag_weapon level with tag_aim, 5 in front; the lowest row 30 short of the wanted height over 5.
    EXPECT_NEAR(info->pitchCap, -std::atan2(10.0f, 5.0f) * 57.29578f, 0.01f);
    EXPECT_STREQ(actor_->pszDebugInfo, "auto_turret EXCEEDED ANIM PITCH");
}
} // namespace
