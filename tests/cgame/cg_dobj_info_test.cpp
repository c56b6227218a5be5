// The client game's records of what its entities' animated objects were built from: a script mover's
// attachments changing under a fitting object mark it for rebuilding; and the release at shutdown and map
// restart, where each object and its record go, and the model block the object kept in the server's script
// memory with it.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_snapshot.h"
#include "core/com_dobj.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/cg_arrays.h"
#include "support/dobj_systems.h"
#include "support/test_support.h"
#include "support/xmodel_store.h"

#include <gtest/gtest.h>

namespace
{
// The free nodes of the server's script memory, where an object's model block lies.
int ServerScriptNodesFree()
{
    int free = 0;
    for (int size = 0; size <= MT_NodeBits(SCRIPTINSTANCE_SERVER); ++size)
        free += MT_GetSubTreeSize(SCRIPTINSTANCE_SERVER, gScrMemTreeGlob[SCRIPTINSTANCE_SERVER].head[size])
                << size;
    return free;
}

class CgDObjInfoTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        arrays_ = std::make_unique<CgArrays>();
        cgArray = arrays_->cg.get();
        savedConst_ = StartDObjSystems();
        // The server's strings live in the memory just reset, so a table an earlier test left names none.
        SL_Init(SCRIPTINSTANCE_SERVER);
        const auto root = static_cast<uint16_t>(SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER));
        model_ = {&store_.Build("crate", {root}, {}, {}, {{0.0f, 0.0f, 0.0f}}, 10.0f), 0, false};
    }
    void TearDown() override
    {
        scr_const = savedConst_;
        Com_InitDObj(); // forget what a failed test left, so no later test frees it
        DObjShutdown();
        cgArray = nullptr;
        arrays_.reset();
        EngineTest::TearDown();
    }

    // An entity's object, built as the entity code builds it, with its record.
    void Build(int entnum)
    {
        ASSERT_NE(Com_ClientDObjCreate(&model_, 1, nullptr, entnum, 0), nullptr) << entnum;
        CG_SetDObjInfo(0, entnum, 4, model_.model, 2);
    }

    std::unique_ptr<CgArrays> arrays_;
    scr_const_t savedConst_{};
    XModelStore store_;
    DObjModel_s model_{};
};

TEST_F(CgDObjInfoTest, ShutdownFreesEveryEntityObjectWithItsRecordAndModelBlock)
{
    const int freeBefore = ServerScriptNodesFree();
    const int viewModel = CG_VIEWMODEL_HANDLE_BASE;
    for (int entnum : {0, 7, CG_MAX_ENTITIES - 1})
        Build(entnum);
    ASSERT_NE(Com_ClientDObjCreate(&model_, 1, nullptr, viewModel, 0), nullptr);
    ASSERT_LT(ServerScriptNodesFree(), freeBefore);

    // The network entities but the local player.
    CG_FreeEntityDObjInfo(0);
    for (int entnum : {7, CG_MAX_ENTITIES - 1})
    {
        EXPECT_EQ(Com_GetClientDObj(entnum, 0), nullptr) << entnum;
        EXPECT_EQ(cgArray->iEntityLastType[entnum], 0) << entnum;
        EXPECT_EQ(cgArray->pEntityLastXModel[entnum], nullptr) << entnum;
        EXPECT_EQ(cgArray->iEntityLastAnimtree[entnum], 0) << entnum;
    }
    EXPECT_NE(Com_GetClientDObj(0, 0), nullptr);
    EXPECT_EQ(cgArray->iEntityLastType[0], 4);
    EXPECT_EQ(cgArray->pEntityLastXModel[0], model_.model);

    // The local player.
    CG_FreeClientDObjInfo(0);
    EXPECT_EQ(Com_GetClientDObj(0, 0), nullptr);
    EXPECT_EQ(cgArray->iEntityLastType[0], 0);
    EXPECT_EQ(cgArray->pEntityLastXModel[0], nullptr);

    // The weapons' objects (handles from 2048) are theirs to free; once it goes, no model block is left.
    EXPECT_NE(Com_GetClientDObj(viewModel, 0), nullptr);
    Com_SafeClientDObjFree(viewModel, 0);
    EXPECT_EQ(ServerScriptNodesFree(), freeBefore);
}
TEST_F(CgDObjInfoTest, AScriptMoversChangedAttachmentMarksItsFittingObjectForRebuilding)
{
    constexpr int entnum = 7;
    constexpr int modelIndex = 3;
    cgsArray->gameModels[modelIndex] = model_.model;
    entityState_s before{};
    before.number = entnum;
    before.eType = ET_SCRIPTMOVER;
    before.index.xmodel = modelIndex;
    before.animtreeIndex = 2;
    before.lerp.u.scriptMover.attachModelIndex[1] = 5;
    before.lerp.u.scriptMover.attachTagIndex[1] = 1;
    ASSERT_NE(Com_ClientDObjCreate(&model_, 1, nullptr, entnum, 0), nullptr);

    struct Case
    {
        const char* what;
        void (*change)(entityState_s&);
        bool rebuild;
    };
    const Case cases[] = {
        {"nothing changes", [](entityState_s&) {}, false},
        {"an attached tag changes", [](entityState_s& s) { s.lerp.u.scriptMover.attachTagIndex[1] = 2; },
         true},
        {"a model is attached", [](entityState_s& s) { s.lerp.u.scriptMover.attachModelIndex[3] = 9; }, true},
        {"another kind of entity",
         [](entityState_s& s)
         {
             s.eType = ET_GENERAL;
             s.lerp.u.scriptMover.attachTagIndex[1] = 2;
         },
         false},
        {"another tree",
         [](entityState_s& s)
         {
             s.animtreeIndex = 1;
             s.lerp.u.scriptMover.attachTagIndex[1] = 2;
         },
         false},
    };
    for (const Case& c : cases)
    {
        entityState_s after = before;
        c.change(after);
        CG_SetDObjInfo(0, entnum, after.eType, model_.model, 2);
        EXPECT_EQ(CG_CheckDObjNeedToBeUpdated(0, entnum, &before, &after), c.rebuild) << c.what;
        EXPECT_EQ(CG_CheckDObjInfoMatches(0, entnum, after.eType, model_.model), !c.rebuild) << c.what;
    }

    // A record the new state no longer fits is rebuilt by the entity code, so a mark left on it goes.
    entityState_s after = before;
    after.lerp.u.scriptMover.attachTagIndex[0] = 4;
    CG_SetDObjInfo(0, entnum, ET_SCRIPTMOVER, model_.model, 2);
    ASSERT_TRUE(CG_CheckDObjNeedToBeUpdated(0, entnum, &before, &after));
    EXPECT_FALSE(CG_CheckDObjNeedToBeUpdated(0, entnum, &after, &after));
    EXPECT_FALSE(cgArray->bEntityDObjDirty[entnum]);

    // Without an object there is nothing to rebuild.
    Com_SafeClientDObjFree(entnum, 0);
    CG_SetDObjInfo(0, entnum, ET_SCRIPTMOVER, model_.model, 2);
    after = before;
    after.lerp.u.scriptMover.attachTagIndex[1] = 2;
    EXPECT_FALSE(CG_CheckDObjNeedToBeUpdated(0, entnum, &before, &after));
}
} // namespace
