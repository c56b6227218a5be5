// Animation-tree methods of scripts (goal weights and their variants, times, trees), root-motion deltas,
// and starting and stopping scripted animations, on script models and actors with a small tree.
#include "g_script_fixture.h"
#include "gscr_flat_world_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "anim/xmodel.h"
#include "bgame/bg_animation.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/common.h"
#include "core/dvar.h"
#include "ai/actor_local.h"
#include "game/g_dvars.h"
#include "game_script/game_script.h"
#include "game_script/gscr_animscripted.h"
#include "game_script/scr_data.h"
#include "script/scr_animtree.h"
#include "support/server_running.h"
#include "tools/xanim_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Drives the script engine with one-line function bodies and compares what each call leaves on an
// entity, in the print history or in the script log. Load compiles the bodies into one level
// beside a fixed animation tree and looks up the tree's indices, Model then spawns entities that
// play from that tree, and Run calls a body by its position. Load has to come first, since Model
// builds trees from the set it finds and Run needs its handles. Many tests write to engine globals
// such as dvars, actor 0 and the set's debug name, which they or TearDown put back. Several tables
// of calls are checked row by row, with the call text as trace.
constexpr const char* TREE = "body\n{\n\twalk\n\tstand\n}\n";

// Owns everything the engine is given pointers to, such as the bone name, the model and the
// encoded animations, so that these outlive each script run within a test.
class GScrAnimTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        world_.SetUp();
        GScr_LoadConsts();
        // The dvar pointers outlive a test, so registration happens for the first one that finds
        // them null.
        if (!g_dumpAnimsCommands)
            G_RegisterDvars();
        // Entity numbers are not negative, so -1 matches none of them and the commands print no
        // dump lines unless a test picks an entity.
        Dvar_SetInt(g_dumpAnimsCommands, -1);
        Dvar_SetBool(g_dumpAnimsReduceSpam, false);
        // A local server runs: the level's trees are the server's.
        svRunning_ = com_sv_running && com_sv_running->current.enabled;
        ServerRunning_Set(true);
        XAnimInit();
        DObjInit();
        Com_InitDObj();

        XAnimEncode({}, 1, &void_);
        void_.parts.name = "void";
        // The second argument is the frame count. 30 frames at 30 per second last one second,
        // hence the frequency of 1 below; stand gets the same with 10 frames at 10 per second.
        XAnimEncode({}, 30, &walk_);
        walk_.parts.name = "walk";
        // Looping matters to the time checks: time 1 is refused on walk, while stand, which does
        // not loop, accepts it.
        walk_.parts.bLoop = true;
        walk_.parts.framerate = 30.0f;
        walk_.parts.frequency = 1.0f;
        XAnimEncode({}, 10, &stand_);
        stand_.parts.name = "stand";
        stand_.parts.framerate = 10.0f;
        stand_.parts.frequency = 1.0f;
        FFZone zone;
        zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &void_.parts}},
                       {ASSET_TYPE_XANIMPARTS, {.parts = &walk_.parts}},
                       {ASSET_TYPE_XANIMPARTS, {.parts = &stand_.parts}}};
        // The animations go through a zone so that the tree's loader finds them by name like
        // ordinary assets; this has to happen before Load compiles the tree.
        FF_LoadZoneBytes(FF_WriteZone(zone), "anims", 1);
        // Loaded entries stay queued until they are linked, and linking is done under the
        // database's write lock.
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();

        boneName_ = (uint16_t)SL_GetString("tag_origin", 0, SV);
        model_.name = "prop";
        model_.numBones = 1;
        model_.numRootBones = 1;
        // The model keeps a pointer to the name, not a copy, which is why the name is a member and
        // not a local.
        model_.boneNames = &boneName_;
    }

    void TearDown() override
    {
        // Walks the whole entity array instead of a list of spawned models, so whatever a test or
        // a script left behind is released, including a tree that useanimtree created.
        for (int i = 0; i < MAX_GENTITIES; ++i)
        {
            gentity_s& ent = g_entities[i];
            // The link goes before the stop below, so the entity is stopped as a plain model and
            // not through its actor.
            ent.actor = nullptr;
            if (ent.scripted)
                G_StopAnimScripted(&ent);
            // The animated object was created with the entity's tree, so it is freed before the
            // tree it refers to.
            if (Com_GetServerDObj(i))
                Com_SafeServerDObjFree(i);
            if (ent.pAnimTree)
            {
                Com_XAnimFreeSmallTree(ent.pAnimTree);
                ent.pAnimTree = nullptr;
            }
        }
        std::memset(&g_actors[0], 0, sizeof(g_actors[0]));
        // Drops the script handle that the actor test stores in scripted_init, which means nothing
        // once this level is gone.
        g_scr_data = {};
        Com_ShutdownDObj();
        DObjShutdown();
        world_.TearDown();
        Dvar_SetBool(com_sv_running, svRunning_);
        GameScriptTest::TearDown();
    }

    // The level "maps/test" with the tree "t" and one function per body; the animations' indices are
    // known once it is loaded.
    void Load(const std::vector<std::string>& bodies, const std::string& extra = "")
    {
        AddFiles({{"animtrees/t.atr", TREE}});
        // The directive has to stand above the functions, because it tells the compiler which tree
        // their %names belong to.
        std::string text = "#using_animtree(\"t\");\n" + extra;
        std::vector<std::string> names;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            // Body i becomes function "f" plus i and handle i, so Run(2, ent) runs the third body
            // given to Load.
            names.push_back("f" + std::to_string(i));
            text += names.back() + "()\n{\n    " + bodies[i] + "\n}\n";
        }
        // Only the animations scripts name are kept in the set.
        text += "refs()\n{\n    a = %walk;\n    b = %stand;\n    c = %body;\n}\n";
        // Added last, so its handle is handles_.back(). The function records its six arguments,
        // which lets a test see what the engine passes to a scripted init thread.
        names.push_back("scriptedinit");
        // The developer builtins' blocks are kept, as on a developer's machine.
        gScrVarPub[SV].developer_script = true;
        handles_ =
            LoadLevel(text + "scriptedinit(a, b, c, d, e, f)\n{\n    record(a, b, c, d, e, f);\n}\n", names);
        gScrVarPub[SV].developer_script = false;
        // The level uses a single tree, and its set is fetched by index 1.
        anims_ = Scr_GetAnims(1, SV);
        ASSERT_NE(anims_, nullptr);
        // Indices are assigned by the tree's compiler, so they are searched for and not assumed.
        // The leaves are found by name, and body by its shape: a node with children directly under
        // the root. The test on i is needed because the root itself has children and parent 0 as
        // well.
        for (unsigned int i = 0; i < anims_->size; ++i)
        {
            const char* name = XAnimGetAnimDebugName(anims_, i);
            if (!std::strcmp(name, "walk"))
                walk_i_ = i;
            else if (!std::strcmp(name, "stand"))
                stand_i_ = i;
            else if (!XAnimIsLeafNode(anims_, i) && anims_->entries[i].parent == 0 && i)
                body_i_ = i;
        }
        // Index 0 is the root, so it can double as "not found" for the three nodes.
        ASSERT_NE(walk_i_, 0u);
        ASSERT_NE(stand_i_, 0u);
        ASSERT_NE(body_i_, 0u);
    }

    // Both logs are emptied first, so a check after Run sees the output of that one call. State on
    // the entity is kept, and several tests build on it from run to run.
    void Run(size_t i, gentity_s* self)
    {
        Scr_TestLog().clear();
        ClearPrintHistory();
        RunOn(self, handles_[i]);
    }

    // A script model that may play scripted animations, with its own tree and animated object unless
    // told otherwise.
    gentity_s* Model(const char* targetname, bool tree = true, bool dobj = true)
    {
        gentity_s* ent = Spawn("script_model", targetname);
        // Without this flag animscripted is refused, as the "stiff" model in the table of bad
        // calls shows.
        ent->flags |= FL_SUPPORTS_ANIMSCRIPTED;
        if (tree)
            ent->pAnimTree = Com_XAnimCreateSmallTree(anims_);
        if (dobj)
        {
            DObjModel_s list{&model_, 0, false};
            // The object takes the tree pointer the entity has at this moment, so the tree must be
            // created first; with tree set to false it would be null.
            Com_ServerDObjCreate(&list, 1, ent->pAnimTree, ent->s.number);
        }
        return ent;
    }

    // Returns a reference to the live state in the engine's info table. Info index 0 means the
    // tree has no entry for the animation, which is reported as a failure; where an entry may
    // rightly be absent, ask HasInfo first.
    XAnimState& State(gentity_s* ent, unsigned int anim)
    {
        const unsigned int info = XAnimGetInfoIndex(ent->pAnimTree, anim);
        EXPECT_NE(info, 0u) << anim;
        return GetAnimInfo((int)info)->state;
    }

    // Tells an animation that was never touched from one whose goal weight was set to 0: the
    // latter still has an entry.
    bool HasInfo(gentity_s* ent, unsigned int anim) { return XAnimGetInfoIndex(ent->pAnimTree, anim) != 0; }

    static bool Printed(const std::string& text) { return PrintHistory().find(text) != std::string::npos; }

    FlatWorld world_;
    bool svRunning_ = false;
    XAnimEncoded void_, walk_, stand_;
    uint16_t boneName_ = 0;
    XModel model_{};
    // Null until Load has run. The set belongs to the script system, so tests that alter its debug
    // name or an entry restore them before they end.
    XAnim_s* anims_ = nullptr;
    unsigned int walk_i_ = 0, stand_i_ = 0, body_i_ = 0;
    std::vector<int> handles_;
};

TEST_F(GScrAnimTest, BadAnimationArgumentsAreRefusedBeforeAnythingChanges)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each row breaks one rule and names a part of the message it must print. Neighbouring rows
    // separate similar rules: for walk, time 1.5 is out of range, while 1 is in range but refused
    // because walk loops. A weight of 0 is an error for the flagged commands, yet the plain ones
    // object only to negative weights.
    const Case cases[] = {
        {"self setanim(%walk, 1.5);", "must set nonnegative weight"},
        {"self setanimlimited(%walk, -0.5);", "must set nonnegative weight"},
        {"self setanimknob(%walk, -1);", "must set nonnegative weight"},
        {"self setanimknoball(%walk, %body, -1);", "must set nonnegative weight"},
        {"self setanim(%walk, 1, -1);", "must set nonnegative goal time"},
        {"self setanimrestart(%walk, 1, 0.2, -1);", "must set nonnegative rate"},
        {"self setanim(%walk, 1, 0.2, 1, 5);", "too many parameters"},
        {"self setanimknob(%walk, 1, 0.2, 1, 5);", "too many parameters"},
        {"self setanimknoball(%walk);", "incorrect number of parameters"},
        {"self setanimknoball(%walk, %walk);", "root anim is not an ancestor of the anim"},
        {"self setflaggedanim(\"done\", %walk, 0);", "must set positive weight"},
        {"self setflaggedanimknob(\"done\", %walk, 0);", "must set positive weight"},
        {"self setflaggedanimknoball(\"done\", %walk, %body, 0);", "must set positive weight"},
        {"self setflaggedanim(\"done\");", "incorrect number of parameters"},
        {"self setflaggedanimknob(\"done\");", "too many parameters"},
        {"self setflaggedanimknoball(\"done\", %walk);", "illegal call to SetFlaggedAnimKnobAll()\n"},
        {"self setflaggedanimknoballrestart(\"done\", %walk);",
         "illegal call to SetFlaggedAnimKnobAllRestart()\n"},
        {"self setflaggedanim(\"done\", %body);", "blended nonsynchronized animation has no concept of time"},
        {"self getanimtime(%body);", "blended nonsynchronized animation has no concept of time"},
        {"self getanimcurrframecount(%body);", "non-primitive animation has no concept of length"},
        {"self setanimtime(%walk, -0.5);", "must be > 0"},
        {"self setanimtime(%walk, 1.5);", "must be < 1"},
        {"self setanimtime(%walk, 1);", "cannot set time 1 on looping animation"},
        {"self setanimtime(%body, 0.5);", "not a leaf animation"},
        {"self setanimtime(%walk, 0.5, 1);", "too many parameters"},
        {"getent(\"bare\", \"targetname\") setanim(%walk);",
         "entity of type 'ET_GENERAL', classname 'script_model', origin (0.000000, 0.000000, 0.000000) does "
         "not "
         "have an animation tree"},
        {"getent(\"ghost\", \"targetname\") setanim(%walk);", "No model exists."},
        {"getent(\"ghost\", \"targetname\") animscripted(\"done\", (0, 0, 0), (0, 0, 0), %walk);",
         "No model exists."},
        {"self animscripted(\"done\", (0, 0, 0), (0, 0, 0));",
         "Incorrect number of parameters for animscripted command"},
        {"self animrelative(\"done\", (0, 0, 0), (0, 0, 0));",
         "Incorrect number of parameters for ScrCmd_animrelative command"},
        {"self animscripted(\"done\", (0, 0, 0), (0, 0, 0), %walk, \"normal\", %body, 1);",
         "too many parameters"},
        {"self animscripted(\"done\", (0, 0, 0), (0, 0, 0), %walk, \"sideways\");",
         "Illegal mode sideways for animScripted. Valid modes are normal and deathplant"},
        {"getent(\"stiff\", \"targetname\") animscripted(\"done\", (0, 0, 0), (0, 0, 0), %walk);",
         "entity (classname: 'script_model') does not currently support animscripted"},
        {"self playeranimscriptevent(\"wave\");", "only valid on players"},
        {"getent(\"pawn\", \"targetname\") useanimtree(#animtree);",
         "cannot change the animtree of classname 'script_model'"},
        {"getent(\"pawn\", \"targetname\") stopuseanimtree();",
         "cannot change the animtree of classname 'script_model'"},
        {"findanimbyname(\"nosuch\", \"walk\");", "Couldn't find animtree nosuch\n"},
        {"getmovedelta(%walk, 0, 1.5);", "end time must be between 0 and 1"},
        {"getangledelta(%walk, -0.5, 1);", "start time must be between 0 and 1"},
        {"getmovedelta(%walk, 2);", "start time must be between 0 and 1"},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    gentity_s* ent = Model("prop");
    // "bare" has neither tree nor object and "ghost" has a tree but no object, so the two reach
    // different checks of the same command.
    Model("bare", false, false);
    Model("ghost", true, false);
    Model("stiff")->flags &= ~FL_SUPPORTS_ANIMSCRIPTED;
    gentity_s* pawn = Model("pawn"); // animated by a tree not its own
    // The entity type alone makes the tree commands refuse it; the class name stays script_model,
    // which is why the expected message says so.
    pawn->s.eType = ET_PLAYER;
    XAnimTree_s* pawnTree = pawn->pAnimTree;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].call);
        // Cleared before each call, since the flag could be set already, and the check below would
        // then say nothing about this call.
        ent->flags &= ~FL_ANIM_UPDATE;
        Run(i, ent);
        EXPECT_EQ(RuntimeErrors().size(), 1u) << PrintHistory();
        EXPECT_TRUE(Printed(cases[i].error)) << PrintHistory();
        // The same entity serves all rows, so a call that left an entry behind would make the
        // following rows fail too.
        EXPECT_FALSE(HasInfo(ent, walk_i_));
        EXPECT_FALSE(ent->flags & FL_ANIM_UPDATE);
        EXPECT_EQ(ent->scripted, nullptr);
    }
    // Neither useanimtree nor stopuseanimtree may have swapped or freed the tree when they
    // refused.
    EXPECT_EQ(pawn->pAnimTree, pawnTree);
}

TEST_F(GScrAnimTest, GoalWeightCommandsSetWeightTimeRateNotifyAndAncestors)
{
    struct Case
    {
        const char* call;
        float weight, time, rate;
        bool parentRaised; // complete weight: the blend node above is raised too
        const char* notify;
        unsigned int notifyType;
    };
    // Left-out arguments become weight 1, time 0.2 and rate 1, as the first row shows. In the
    // second row the parent is raised by the complete setanim, and the limited call that follows
    // brings walk to 0 without lowering the parent again.
    const Case cases[] = {
        {"self setanim(%walk);", 1.0f, 0.2f, 1.0f, true, nullptr, 2},
        {"self setanim(%walk, 1, 0); self setanimlimited(%walk, 0);", 0.0f, 0.2f, 1.0f, true, nullptr, 0},
        {"self setanimknob(%walk, 1.5, 0.5, 2);", 1.5f, 0.5f, 2.0f, true, nullptr, 2},
        {"self setanimknoblimited(%walk, 0.5);", 0.5f, 0.2f, 1.0f, false, nullptr, 2},
        {"self setanimknoball(%walk, %body, 0.7, 0.3);", 0.7f, 0.3f, 1.0f, true, nullptr, 2},
        {"self setanimknoballlimited(%walk, %body);", 1.0f, 0.2f, 1.0f, false, nullptr, 2},
        {"self setflaggedanim(\"done\", %walk, 0.5, 0.1, 2);", 0.5f, 0.1f, 2.0f, true, "done", 2},
        {"self setflaggedanimlimited(\"done\", %walk);", 1.0f, 0.2f, 1.0f, false, "done", 2},
        {"self setflaggedanimknob(\"end\", %walk, 0.25);", 0.25f, 0.2f, 1.0f, true, "end", 2},
        {"self setflaggedanimknoball(\"end\", %walk, %body);", 1.0f, 0.2f, 1.0f, true, "end", 2},
        {"self setflaggedanimknoballrestart(\"end\", %walk, %body, 1, 0, 3);", 1.0f, 0.0f, 3.0f, true, "end",
         2},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        // A new entity with its own tree per row, so that a parent raised by one row is not seen
        // by the next.
        gentity_s* ent = Model("prop");
        Run(i, ent);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        const unsigned int info = XAnimGetInfoIndex(ent->pAnimTree, walk_i_);
        ASSERT_NE(info, 0u);
        const XAnimInfo* walk = GetAnimInfo((int)info);
        EXPECT_FLOAT_EQ(walk->state.goalWeight, c.weight);
        EXPECT_FLOAT_EQ(walk->state.goalTime, c.time);
        EXPECT_FLOAT_EQ(walk->state.rate, c.rate);
        EXPECT_EQ(walk->notifyType, c.notifyType);
        // Names are compared as string ids, with 0 standing for no notify.
        EXPECT_EQ(walk->notifyName, c.notify ? SL_FindString(c.notify, SV) : 0u);
        // A limited command may leave the blend node without an entry, which counts as weight 0
        // here.
        const float parentGoal = HasInfo(ent, body_i_) ? State(ent, body_i_).goalWeight : 0.0f;
        // A raised parent gets exactly 1 whatever the child's weight: the knob rows with 1.5 and
        // 0.25 both expect it.
        EXPECT_EQ(parentGoal == 1.0f, c.parentRaised);
        EXPECT_TRUE(ent->flags & FL_ANIM_UPDATE);
    }
}

TEST_F(GScrAnimTest, KnobsClearTheirSiblingsAndClearAnimFadesASubtree)
{
    Load({"self setanim(%stand); self setanimknob(%walk);",
          "self setanim(%walk); self clearanim(%body, 0.5);"});
    gentity_s* ent = Model("prop");
    Run(0, ent);
    // The knob leaves stand's entry in place and sets its goal to 0, so State can still read it.
    EXPECT_EQ(State(ent, stand_i_).goalWeight, 0.0f);
    EXPECT_EQ(State(ent, walk_i_).goalWeight, 1.0f);
    gentity_s* other = Model("other");
    other->flags &= ~FL_ANIM_UPDATE;
    Run(1, other);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The command named body, yet it is walk below it that fades to 0 over the given 0.5.
    EXPECT_EQ(State(other, walk_i_).goalWeight, 0.0f);
    EXPECT_FLOAT_EQ(State(other, walk_i_).goalTime, 0.5f);
}

TEST_F(GScrAnimTest, AnimationTimesAreSetAndReadOnLeaves)
{
    // The bodies run in order on one entity. Stand has 10 frames, so time 0.5 is frame 5 and the
    // log reads "0.5 5". The third body leaves out the time, which means 0, and the fourth shows
    // that a restart discards a time set just before. The /# #/ block survives because Load
    // compiles with developer scripts on.
    Load({"self setanim(%stand); self setanimtime(%stand, 0.5); record(self getanimtime(%stand), self "
          "getanimcurrframecount(%stand));",
          "self setanim(%stand); self setanimtime(%stand, 1); record(self getanimtime(%stand));",
          "self setanim(%walk); self setanimtime(%walk); /# record(self getanimtime(%walk), self "
          "getanimassettype(%walk)); #/",
          "self setanimtime(%stand, 0.5); self setanimrestart(%stand); record(self getanimtime(%stand));"});
    gentity_s* ent = Model("prop");
    Run(0, ent);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0.5 5"});
    EXPECT_TRUE(ent->flags & FL_ANIM_UPDATE);
    Run(1, ent); // a non-looping animation may stand at its end
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    Run(2, ent);
    EXPECT_EQ(Scr_TestLog(),
              std::vector<std::string>{"0 " + std::to_string(XAnimGetAssetType(ent->pAnimTree, walk_i_))});
    Run(3, ent);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrAnimTest, DumpsNameTheCommandAndWithReducedSpamOnlyChanges)
{
    Load({"self setanim(%walk, 1, 0);", "self setanimknoball(%walk, %body, 0.5);",
          "self clearanim(%walk, 0.3);"});
    gentity_s* ent = Model("prop");
    // Dumps are filtered by entity number, so just this entity's commands are printed.
    Dvar_SetInt(g_dumpAnimsCommands, ent->s.number);
    Dvar_SetBool(g_dumpAnimsReduceSpam, true);
    anims_->debugName = "t";
    level.time = 1250;
    Run(0, ent);
    // Weight and time come from the call's 1 and 0, the rate is the default, and the level time is
    // the value set above. The root reads "none" because setanim takes no root.
    const std::string line =
        "SetAnim (tree=t anim=walk root=none weight=1.000000 time=0.000000 rate=1.000000 "
        "level time=1250)\n";
    EXPECT_TRUE(Printed(line)) << PrintHistory();
    Run(0, ent); // the weight is 1 already
    EXPECT_FALSE(Printed("SetAnim ")) << PrintHistory();
    Dvar_SetBool(g_dumpAnimsReduceSpam, false);
    Run(0, ent);
    EXPECT_TRUE(Printed(line));
    Run(1, ent);
    // Here a root was given, and it is printed as its index, not by name.
    EXPECT_TRUE(
        Printed("SetAnimKnobAll (tree=t anim=walk root=" + std::to_string(body_i_) + " weight=0.500000"))
        << PrintHistory();
    Run(2, ent);
    EXPECT_TRUE(Printed("ClearAnim (tree=t anim=walk root=none weight=0.000000 time=0.300000 rate=1.000000"));
    // Run 2 left walk at weight 0, and spam reduction is off, so the silence that follows can come
    // only from the entity filter.
    Dvar_SetInt(g_dumpAnimsCommands, ent->s.number + 1);
    Run(0, ent);
    EXPECT_FALSE(Printed("SetAnim "));
    anims_->debugName = nullptr;
}

TEST_F(GScrAnimTest, UseAnimTreeKeepsASameTreeButEndsTheScriptedAnimation)
{
    Load({"self animscripted(\"done\", (0, 0, 0), (0, 0, 0), %walk); self useanimtree(#animtree);",
          "self stopuseanimtree();", "self useanimtree(#animtree);"});
    gentity_s* ent = Model("prop");
    XAnimTree_s* tree = ent->pAnimTree;
    Run(0, ent);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The requested set is the one already in use, so the tree object itself is kept, although the
    // scripted animation is ended.
    EXPECT_EQ(ent->pAnimTree, tree);
    EXPECT_EQ(ent->scripted, nullptr);
    Run(1, ent);
    EXPECT_EQ(ent->pAnimTree, nullptr);
    Run(2, ent);
    // After the stop there is no tree to keep, so the same command now builds a new one from the
    // level's set.
    ASSERT_NE(ent->pAnimTree, nullptr);
    EXPECT_EQ(XAnimGetAnims(ent->pAnimTree), anims_);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrAnimTest, PlayerAnimEventsAreFlaggedWithTheEventsHash)
{
    Load({"self playeranimscriptevent(\"wave\");"});
    gentity_s* player = &g_entities[0];
    // The client is what makes entity 0 a player here; the same call on a model without one is
    // refused.
    player->client = &client_;
    Run(0, player);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    EXPECT_TRUE(client_.ps.pm_flags & PMF_SCRIPTED_ANIM);
    // The player state carries a hash of the event's name, not a string id.
    EXPECT_EQ(client_.ps.scriptedAnim, (unsigned int)BG_StringHashValue("wave"));
}

TEST_F(GScrAnimTest, LoadedTreesAndTheirAnimationsAreFoundByName)
{
    Load({"a = getatrloaded(); record(a.size);", "record(findanimbyname(\"\", \"walk\"));",
          "self setanim(findanimbyname(\"t\", \"walk\"));", "findanimbyname(\"t\", \"run\");"});
    gentity_s* ent = Model("prop");
    Run(0, ent); // a set without a debug name is not listed
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    anims_->debugName = "t";
    Run(0, ent);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"1"});
    Run(1, ent);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"undefined"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The animation found by name is a full animation value, which setanim accepts like a literal
    // %walk.
    Run(2, ent);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    EXPECT_EQ(State(ent, walk_i_).goalWeight, 1.0f);
    Run(3, ent);
    // A known tree without the animation has its own message, different from the one for an
    // unknown tree.
    EXPECT_TRUE(Printed("Couldn't find anim run in animtree t\n")) << PrintHistory();
    anims_->debugName = nullptr;
}

TEST_F(GScrAnimTest, DeltasAreTheRootMotionBetweenTheFractions)
{
    // A walk of 100 units along x over its length.
    std::vector<uint64_t> mem((sizeof(XAnimPartTrans) + 8) / 8 + 1, 0);
    // The structure is laid over zeroed 64-bit words, which gives it alignment and spare bytes for
    // the frame index that lies past its one-element array.
    XAnimPartTrans* trans = (XAnimPartTrans*)mem.data();
    // Two keys of three 16-bit values each: the first is all zero, the second has 1 on x. Scaled
    // by the size of 100 set below, that gives 0 and 100 units, at frames 0 and 30.
    std::vector<uint16_t> keys = {0, 0, 0, 1, 0, 0};
    trans->size = 1;
    trans->u.frames.size[0] = 100.0f;
    trans->u.frames.frames._2 = (uint16_t(*)[3])keys.data();
    trans->u.frames.indices._1[0] = 0;
    ((uint8_t*)trans->u.frames.indices._1)[1] = 30;
    // There is no rotation part, so the angle delta read at the end has to be 0.
    XAnimDeltaPart delta{trans, nullptr};

    Load({"record(getmovedelta(%walk));", "record(getmovedelta(%walk, 0.5));",
          "record(getmovedelta(%walk, 0.25, 0.5));", "record(getangledelta(%walk, 0.25, 0.5));"});
    // The delta is put on a copy, and the tree's entry is pointed at that copy, so the loaded
    // asset stays as it was. This can be done only after Load, which fills the set.
    XAnimParts parts = *anims_->entries[walk_i_].parts;
    parts.bDelta = true;
    parts.deltaPart = &delta;
    XAnimParts* saved = anims_->entries[walk_i_].parts;
    anims_->entries[walk_i_].parts = &parts;
    // Asks the engine for the same range directly and cuts the result to whole units. The checks
    // thus prove which fractions the script call passes on, including the defaults of 0 for the
    // start and 1 for the end, and not the interpolation itself.
    auto expected = [&](float start, float end)
    {
        float rot[2], t[3];
        XAnimGetRelDelta(anims_, walk_i_, rot, t, start, end);
        return "(" + std::to_string((int)t[0]) + ", 0, 0)";
    };
    Run(0, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{expected(0.0f, 1.0f)});
    Run(1, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{expected(0.5f, 1.0f)});
    // Guards the comparisons: if the delta were ignored, each range would give the same text and
    // the checks above would pass for nothing.
    EXPECT_NE(expected(0.5f, 1.0f), expected(0.0f, 1.0f));
    Run(2, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{expected(0.25f, 0.5f)});
    Run(3, &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"0"});
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    // The copy is a local, so the entry must not point to it once the test returns.
    anims_->entries[walk_i_].parts = saved;
}

TEST_F(GScrAnimTest, ScriptedAnimationsStartWithTheirModeAndRootAndStopCleanly)
{
    struct Case
    {
        const char* call;
        // 0 is the mode for "normal" or no mode at all, 1 for "deathplant".
        unsigned char mode;
        bool root;
    };
    const Case cases[] = {
        {"self animscripted(\"done\", (10, 0, 0), (0, 90, 0), %walk);", 0, false},
        {"self animscripted(\"done\", (10, 0, 0), (0, 90, 0), %walk, \"normal\");", 0, false},
        {"self animscripted(\"done\", (10, 0, 0), (0, 90, 0), %walk, \"deathplant\");", 1, false},
        {"self animscripted(\"done\", (10, 0, 0), (0, 90, 0), %walk, \"normal\", %body);", 0, true},
        {"self animrelative(\"done\", (10, 0, 0), (0, 90, 0), %walk, \"deathplant\", %body);", 1, true},
    };
    std::vector<std::string> bodies;
    for (const Case& c : cases)
        bodies.push_back(c.call);
    // The stop command comes after the table's bodies, so its index is the number of cases.
    bodies.push_back("self stopanimscripted();");
    Load(bodies);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.call);
        gentity_s* ent = Model("prop");
        Run(i, ent);
        EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
        ASSERT_NE(ent->scripted, nullptr);
        EXPECT_EQ(ent->scripted->anim, walk_i_);
        EXPECT_EQ(ent->scripted->mode, c.mode);
        // Without a root argument the field holds 0.
        EXPECT_EQ(ent->scripted->root, c.root ? body_i_ : 0u);
        EXPECT_EQ(State(ent, walk_i_).goalWeight, 1.0f);
        Run(std::size(cases), ent);
        EXPECT_EQ(ent->scripted, nullptr);
        // Stopping fades walk by setting its goal to 0; its entry in the tree remains, as State
        // requires.
        EXPECT_EQ(State(ent, walk_i_).goalWeight, 0.0f);
    }
}

TEST_F(GScrAnimTest, StoppingWithoutAScriptedAnimationOnlyClearsTheMoverAndActorState)
{
    Load({"self stopanimscripted();"});
    gentity_s* mover = Model("mover");
    mover->s.eType = ET_SCRIPTMOVER;
    // Any value but 0 would do; it lets the reset to 0 be seen.
    mover->s.lerp.u.scriptMover.animScriptedAnim = 3;
    Run(0, mover);
    EXPECT_EQ(mover->s.lerp.u.scriptMover.animScriptedAnim, 0);
    // With no scripted animation on the entity, the tree must be left alone, so walk gets no
    // entry.
    EXPECT_FALSE(HasInfo(mover, walk_i_));

    gentity_s* ent = Model("actor");
    actor_s* actor = &g_actors[0];
    ent->actor = actor;
    // The scripted state sits on top of level 0, so the stop has one level to go back to.
    actor->simulatedStateLevel = 1;
    actor->eSimulatedState[1] = AIS_SCRIPTEDANIM;
    Run(0, ent);
    EXPECT_EQ(actor->simulatedStateLevel, 0u);
    Run(0, ent); // level 0 holds another state
    // The level is lowered only when its top state is the scripted one. Were it lowered
    // regardless, this unsigned level would wrap below 0.
    EXPECT_EQ(actor->simulatedStateLevel, 0u);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
}

TEST_F(GScrAnimTest, ALivingActorWaitsForItsScriptedInitThreadAndADeadOneIsRefused)
{
    Load({"self animscripted(\"done\", (1, 2, 3), (0, 90, 0), %walk, \"deathplant\");",
          "self animscripted(\"done\", (1, 2, 3), (0, 90, 0), %walk);",
          "self animrelative(\"done\", (1, 2, 3), (0, 90, 0), %walk);"});
    // Points the engine at the recording function, so that the thread logs its arguments and
    // starts no animation itself.
    g_scr_data.scripted_init = handles_.back();
    gentity_s* ent = Model("guard");
    actor_s* actor = &g_actors[0];
    actor->Physics.bIsAlive = 1;
    ent->actor = actor;
    Run(0, ent);
    EXPECT_EQ(RuntimeErrors(), std::vector<std::string>{});
    EXPECT_EQ(actor->eSimulatedState[actor->simulatedStateLevel], AIS_SCRIPTEDANIM);
    // animscripted on a living actor changes its state and starts the thread, but leaves playing
    // to that script, so nothing is scripted yet.
    EXPECT_EQ(ent->scripted, nullptr);
    ASSERT_EQ(Scr_TestLog().size(), 1u);
    const std::string& args = Scr_TestLog()[0];
    // Searching backwards from position 0 tests for a prefix. The text of the animation argument
    // comes next and is left unchecked; the mode and the missing root are matched after it.
    EXPECT_EQ(args.rfind("done (1, 2, 3) (0, 90, 0) ", 0), 0u) << args;
    EXPECT_NE(args.find(" deathplant undefined"), std::string::npos) << args;

    Run(1, ent);
    // With neither mode nor root given, both reach the thread as undefined; "normal" is not filled
    // in.
    EXPECT_NE(Scr_TestLog()[0].find(" undefined undefined"), std::string::npos) << Scr_TestLog()[0];

    Run(2, ent); // plays at once, relative to the point
    ASSERT_NE(ent->scripted, nullptr);
    EXPECT_EQ(actor->eAnimMode, AI_ANIM_POINT_RELATIVE);
    EXPECT_EQ(actor->eScriptSetAnimMode, AI_ANIM_POINT_RELATIVE);
    // Ended by hand, so that the null checks on the dead actor below cannot be upset by this
    // animation.
    G_StopAnimScripted(ent);

    actor->Physics.bIsAlive = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        Run(i, ent);
        // Both commands refuse a dead actor with the same message, whether they would have used
        // the init thread or played at once.
        EXPECT_TRUE(Printed("tried to play a scripted animation on a dead AI; entity " +
                            std::to_string(ent->s.number) +
                            " team invalid origin 0 0 0 targetname guard classname script_model\n"))
            << PrintHistory();
        EXPECT_EQ(ent->scripted, nullptr);
    }
}
} // namespace
