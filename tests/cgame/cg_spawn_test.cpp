// The client-only map entities: their slots, their spawning from entity-string fixtures, the fields they
// read, the volumes collected beside them, and the escaped strings of their values.
#include "cscr_methods_fixture.h"

#include "anim/xmodel.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_spawn.h"
#include "collision/cm_types.h"
#include "core/common.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game_physics/destructible.h"
#include "hud/hud_pmove.h"
#include "script/scr_stringlist.h"

#include <string>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

class CgSpawnTest : public CScrMethodTest
{
  protected:
    void SetUp() override
    {
        CScrMethodTest::SetUp();
        savedMapEnts_ = cm.mapEnts;
        savedNumSubModels_ = cm.numSubModels;
        savedModels_ = cm.cmodels;
        for (int i = 0; i < 3; ++i)
        {
            models_[2].mins[i] = -8.0f;
            models_[2].maxs[i] = 16.0f;
        }
        cm.cmodels = models_;
        cm.numSubModels = 3;
        box_.name = "prop_box";
        cgsArray[0].gameModels[6] = &box_;
    }
    void TearDown() override
    {
        for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
        {
            if (cg_fakeEntitiesInuseArray[0][slot])
                CScr_FreeEntityFields(&cg_fakeEntitiesArray[0][slot].cent);
        }
        CG_ShutdownFakeEntities(0);
        cm.mapEnts = savedMapEnts_;
        cm.numSubModels = savedNumSubModels_;
        cm.cmodels = savedModels_;
        num_occlusion_overrides = 0;
        num_undertow_volumes = 0;
        CScrMethodTest::TearDown();
    }

    // Spawns the client-only entities of the text as the level's entity string.
    void Spawn(const std::string& text)
    {
        text_ = text;
        mapEnts_ = {"test", text_.data(), static_cast<int>(text_.size() + 1)};
        cm.mapEnts = &mapEnts_;
        CG_SpawnEntitiesFromString(0);
    }

    static std::string Block(const std::string& pairs) { return "{\n" + pairs + "}\n"; }
    static const char* Text(unsigned int string) { return string ? SL_ConvertToString(string, CL) : ""; }

    MapEnts* savedMapEnts_ = nullptr;
    unsigned int savedNumSubModels_ = 0;
    cmodel_t* savedModels_ = nullptr;
    cmodel_t models_[3] = {};
    XModel box_{};
    std::string text_;
    MapEnts mapEnts_ = {};
};

TEST_F(CgSpawnTest, ScriptModelsAndOriginsMarkedClientSideSpawnWithTheirFields)
{
    // The definition a block names; the server builds it, so the client spawns nothing for it.
    DestructibleDef barrel{};
    barrel.name = "barrel";
    DB_AddXAsset(ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &barrel});
    const std::string world = Block("\"classname\" \"script_model\"\n\"spawnflags\" \"2\"\n");
    Spawn(world +
          Block("\"classname\" \"script_model\"\n\"spawnflags\" \"3\"\n\"origin\" \"1 2 3\"\n"
                "\"angles\" \"0 90\"\n\"model\" \"PROP_BOX\"\n\"TargetName\" \"crate\"\n") +
          Block("\"classname\" \"script_origin\"\n\"clientside\" \"1\"\n\"model\" \"*2\"\n") +
          Block("\"classname\" \"script_model\"\n\"clientside\" \"0.5\"\n") +
          Block("\"classname\" \"script_model\"\n\"spawnflags\" \"1\"\n") +
          Block("\"classname\" \"Script_Model\"\n\"spawnflags\" \"2\"\n") +
          Block("\"classname\" \"script_model\"\n\"spawnflags\" \"2\"\n\"destructibledef\" \"barrel\"\n") +
          Block("\"spawnflags\" \"2\"\n"));
    // The world block and all but the first two of the others spawn nothing.
    EXPECT_EQ(cg_numFakeEntities[0], 2);
    const centity_s& crate = cg_fakeEntitiesArray[0][0].cent;
    EXPECT_EQ(crate.nextState.number, 1024);
    EXPECT_TRUE(crate.nextValid);
    EXPECT_EQ(crate.pose.origin[2], 3.0f);
    EXPECT_EQ(crate.pose.angles[1], 90.0f);
    EXPECT_EQ(crate.pose.angles[2], 0.0f);
    EXPECT_EQ(crate.nextState.index.xmodel, 6);
    EXPECT_STREQ(Text(crate.nextState.targetname), "crate");
    // A script mover standing where it was put, attached to nothing.
    EXPECT_EQ(crate.nextState.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(crate.pose.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(crate.nextState.lerp.eFlags & 0x10, 0x10);
    EXPECT_EQ(crate.nextState.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(crate.nextState.lerp.pos.trBase[1], 2.0f);
    EXPECT_EQ(crate.currentState.apos.trBase[1], 90.0f);
    EXPECT_EQ(crate.nextState.lerp.u.scriptMover.attachedEntNum, CG_ENTNUM_NONE);
    const centity_s& origin = cg_fakeEntitiesArray[0][1].cent;
    EXPECT_EQ(origin.nextState.index.brushmodel, 2);
    EXPECT_EQ(origin.nextState.targetname, 0);
    EXPECT_NE(PrintHistory().find("CG_CallSpawn: NULL classname\n"), std::string::npos) << PrintHistory();
}

TEST_F(CgSpawnTest, VolumesAreCollectedAndEmptiedOnEveryRead)
{
    const std::string world = Block("\"classname\" \"worldspawn\"\n");
    Spawn(world + Block("\"classname\" \"occlusion_override\"\n\"origin\" \"100 0 0\"\n\"model\" \"*2\"\n") +
          Block("\"classname\" \"undertow_volume\"\n\"origin\" \"0 50 0\"\n\"model\" \"*2\"\n") +
          // Without an origin or a model, or with a model the map lacks, there is nothing to read.
          Block("\"classname\" \"undertow_volume\"\n\"model\" \"*2\"\n") +
          Block("\"classname\" \"occlusion_override\"\n\"origin\" \"0 0 0\"\n") +
          Block("\"classname\" \"occlusion_override\"\n\"origin\" \"0 0 0\"\n\"model\" \"*7\"\n"));
    ASSERT_EQ(num_occlusion_overrides, 1);
    const float expected[6] = {92, -8, -8, 116, 16, 16};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(occlusion_overrides[0][i], expected[i]) << i;
    ASSERT_EQ(num_undertow_volumes, 1);
    EXPECT_EQ(undertow_volumes[0], 2u);
    EXPECT_EQ(undertow_origins[0][1], 50.0f);

    // A restart reads the string again from empty lists; a 33rd volume is ignored.
    std::string many = world;
    for (int i = 0; i < 33; ++i)
        many += Block("\"classname\" \"undertow_volume\"\n\"origin\" \"" + std::to_string(i) +
                      " 0 0\"\n\"model\" \"*1\"\n");
    Spawn(many);
    EXPECT_EQ(num_occlusion_overrides, 0);
    EXPECT_EQ(num_undertow_volumes, 32);
    EXPECT_EQ(undertow_origins[31][0], 31.0f);
}

TEST_F(CgSpawnTest, SlotsAreTakenLowestFirstAndTheCountFollowsTheHighestInUse)
{
    centity_s* first = CG_Spawn(0);
    centity_s* second = CG_Spawn(0);
    centity_s* third = CG_Spawn(0);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->nextState.number, 1024);
    EXPECT_EQ(third->nextState.number, 1026);
    EXPECT_EQ(cg_numFakeEntities[0], 3);
    third->pose.origin[0] = 5.0f;
    CG_Free(0, 1026);
    EXPECT_EQ(cg_numFakeEntities[0], 2);
    EXPECT_EQ(third->pose.origin[0], 0.0f) << "a freed slot is cleared";
    CG_Free(0, 1025);
    EXPECT_EQ(cg_numFakeEntities[0], 1);
    // Freeing a lower slot leaves the count; the next spawn takes it again.
    CG_Spawn(0);
    CG_Free(0, 1024);
    EXPECT_EQ(cg_numFakeEntities[0], 2);
    EXPECT_EQ(CG_Spawn(0), first);
    // Numbers outside the client-only range free nothing.
    CG_Free(0, 1023);
    CG_Free(0, 2048);
    EXPECT_EQ(cg_numFakeEntities[0], 2);
    for (int i = 2; i < CG_MAX_FAKE_ENTITIES; ++i)
        ASSERT_NE(CG_Spawn(0), nullptr);
    EXPECT_EQ(CG_Spawn(0), nullptr);
    EXPECT_EQ(cg_numFakeEntities[0], CG_MAX_FAKE_ENTITIES);
    CG_ShutdownFakeEntities(0);
    EXPECT_EQ(cg_numFakeEntities[0], 0);
}

TEST_F(CgSpawnTest, NewStringsReplaceTheirEscapesAndHaveALimit)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"}, {"a\\tb", "a\\b"},  {"end\\", "end\\"},
        {"\\\\n", "\\n"},  {"plain", "plain"}, {"", ""},
    };
    for (const auto& c : cases)
    {
        const unsigned int string = CG_NewString(c.in);
        EXPECT_STREQ(SL_ConvertToString(string, CL), c.out) << c.in;
        SL_RemoveRefToString(CL, string);
    }
    // The limit is checked before the text reaches the string store.
    const std::string tooLong(16384, 'x');
    const CaughtComError e = CatchComError([&] { CG_NewString(tooLong.c_str()); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    EXPECT_NE(e.message.find("CG_NewString: len = 16385 > 16384\n"), std::string::npos) << e.message;
}

TEST_F(CgSpawnTest, ModelsAreFoundByNameWithoutRegardToCase)
{
    EXPECT_EQ(CG_GetModelIndex("Prop_Box", 0), 6);
    EXPECT_EQ(CG_GetModelIndex("prop", 0), -1);
    centity_s* cent = CG_Spawn(0);
    cent->nextValid = false;
    CG_ParseEntityField("model", "no_such", cent, 0, 0);
    EXPECT_EQ(cent->nextState.index.brushmodel, -1);
    EXPECT_TRUE(cent->nextValid);
    CG_ParseEntityField("model", "prop_box", cent, 1, 0);
    EXPECT_EQ(cent->nextState.index.brushmodel, -1) << "the model key of a client-only destructible";
    CG_ParseEntityField("ORIGIN", "4 5", cent, 0, 0);
    EXPECT_EQ(cent->pose.origin[1], 5.0f);
    EXPECT_EQ(cent->pose.origin[2], 0.0f);
    CG_ParseEntityField("targetname", "a", cent, 0, 0);
    CG_ParseEntityField("targetname", "b", cent, 0, 0);
    EXPECT_STREQ(Text(cent->nextState.targetname), "b");
    CScr_FreeEntityFields(cent);
    EXPECT_EQ(cent->nextState.targetname, 0);
}

// Freeing a client-only entity lets go of what the client scripts hold of it: the string of its name and
// its script object, so that a script still holding the entity sees it removed.
TEST_F(CgSpawnTest, AFreedEntityReleasesItsNameAndItsScriptObject)
{
    Spawn(Block("\"classname\" \"worldspawn\"\n") +
          Block("\"classname\" \"script_origin\"\n\"spawnflags\" \"2\"\n\"targetname\" \"marker\"\n"));
    ASSERT_TRUE(cg_fakeEntitiesInuseArray[0][0]);
    // A reference of the test's own keeps the string alive to count its references.
    const unsigned int marker = SL_GetString("marker", 0, CL);
    RunCases({
        {"level.old = testent(1024);", "", nullptr, nullptr,
         [&]
         {
             const unsigned int refs = RefString_RefCount(GetRefString(CL, marker));
             CG_Free(0, 1024);
             EXPECT_EQ(RefString_RefCount(GetRefString(CL, marker)), refs - 1) << "the name is released";
         }},
        {"record(level.old);", "removed entity"},
    });
    SL_RemoveRefToString(CL, marker);
}
} // namespace
