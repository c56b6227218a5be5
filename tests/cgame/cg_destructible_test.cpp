// Client destructibles: the model list, the hits that break pieces in stages with their props, effects and
// sounds, the hit events of the server, burning, the shake of a piece and the shared poses.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_frame.h"
#include "collision/cm_physconstraint.h"
#include "core/com_print.h"
#include "database/xasset.h"
#include "game/g_local.h"
#include "game_physics/destructible.h"
#include "game_physics/phys_pose.h"
#include "script/scr_memorytree.h"
#include "sound/sound.h"
#include "support/heap_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kEnt = 5;
constexpr uint16_t kDoorBone = 77; // canonical string of the door's hinge bone
constexpr uint16_t kRootBone = 76;

std::vector<std::string> Args(const char* name)
{
    std::vector<std::string> out;
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == name)
            out.push_back(com_callTraceArgs[i]);
    return out;
}

// An effect or sound list only ever compared by address or name.
template <typename T> T* Fake(int n)
{
    static char storage[64];
    return reinterpret_cast<T*>(&storage[n]);
}

void ResetClientTable()
{
    Destructible* client = CG_DestructibleClientTable();
    for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
        if (client[i].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            CG_FreeDestructible(&client[i]);
    CG_EnableAllDestructiblePieces();
    CG_FreeAllDestructiblePoses();
}

// A model of two bones, the root and the door's hinge, its pose at rest.
struct Model
{
    explicit Model(const char* name, PhysPreset* preset = nullptr)
    {
        model.name = name;
        model.numBones = 2;
        model.numRootBones = 2;
        model.boneNames = names;
        model.baseMat = base;
        model.physPreset = preset;
        model.mins[0] = model.mins[1] = model.mins[2] = -4.0f;
        model.maxs[0] = model.maxs[1] = model.maxs[2] = 4.0f;
    }
    XModel model{};
    uint16_t names[2] = {kRootBone, kDoorBone};
    DObjAnimMat base[2] = {{{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 0}, 2}};
};

class CgDestructibleTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        MT_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        DObjInit();
        Com_InitDObj();
        ResetClientTable();
        CG_ClearSoundPlaybackTracking(); // a sound at one place is played once a screen update
        cg().time = 10000;

        // Piece 0 is the body, drawn in two stages; piece 1 a door of three stages on its hinge that
        // throws bits off at each break; piece 2 a sign on a fake-shake constraint.
        PhysConstraint& shake = shakeSet_.data[0];
        shake.type = CONSTRAINT_FAKE_SHAKE;
        shake.power = 20.0f; // spring
        shake.damp = 4.0f;
        shake.scale[0] = shake.scale[1] = shake.scale[2] = 1.0f;
        shakeSet_.count = 1;

        DestructiblePiece& body = pieces_[0];
        body.health = 100;
        body.dmodels[0].model = &body0_.model;
        body.dmodels[0].breakHealth = 0.5f;
        body.dmodels[1].model = &body1_.model;
        body.dmodels[1].breakHealth = 0.0f;
        body.bulletDamageScale = 1.0f;
        body.explosiveDamageScale = 1.0f;

        DestructiblePiece& door = pieces_[1];
        door.health = 100;
        door.attachBone = "tag_door";
        door.attachBoneHash = 0; // measured from the entity: no animated object in these tests
        door.parentPiece = 0xFF;
        door.bulletDamageScale = 1.0f;
        door.explosiveDamageScale = 1.0f;
        door.damageSound = &damageSound_;
        const float thresholds[3] = {0.75f, 0.5f, 0.0f};
        Model* stages[3] = {&door0_, &door1_, &door2_};
        for (int s = 0; s < 3; ++s)
        {
            DestructibleModel& m = door.dmodels[s];
            m.model = &stages[s]->model;
            m.breakHealth = thresholds[s];
            m.breakEffect = Fake<FxEffectDef>(s);
            m.breakSound = &breakSounds_[s];
            m.spawnModel[0] = &bits_.model;
        }

        DestructiblePiece& sign = pieces_[2];
        sign.health = 100;
        sign.attachBone = "tag_door";
        sign.attachBoneHash = kDoorBone;
        sign.parentPiece = 0xFF;
        sign.bulletDamageScale = 1.0f;
        sign.physConstraints = &shakeSet_;
        sign.dmodels[0].model = &sign0_.model;
        sign.dmodels[0].breakHealth = 0.0f;

        def_.name = "car";
        def_.numPieces = 3;
        def_.pieces = pieces_;

        cent_ = &Place(kEnt);
        d_ = Attach(*cent_, def_);
        Com_ClearCallTrace();
    }
    void TearDown() override
    {
        ResetClientTable();
        DObjShutdown();
        CgTest::TearDown();
    }

    static centity_s& Place(int entnum)
    {
        centity_s& cent = cg_entitiesArray[0][entnum];
        cent.nextState.number = entnum;
        cent.nextState.eType = ET_SCRIPTMOVER;
        cent.nextState.lerp.eFlags = EF_DESTRUCTIBLE_ENTITY;
        cent.pose.origin[0] = 100.0f;
        return cent;
    }
    // A record for the entity, its pieces at full health.
    static Destructible* Attach(centity_s& cent, DestructibleDef& def)
    {
        Destructible* d = CG_GetFreeDestructible(0, cent.nextState.number);
        d->ddef = &def;
        d->entNum = cent.nextState.number;
        d->clientNum = 0;
        d->flags = DESTRUCTIBLE_INITIALISED;
        for (int i = 0; i < def.numPieces; ++i)
            d->pieceHealth[i] = static_cast<int16_t>(def.pieces[i].health);
        cent.destructible = d;
        return d;
    }
    bool Health(int piece, int health, int mod = MOD_RIFLE_BULLET)
    {
        return CG_DestructibleDamage(cent_, dir_, point_, static_cast<unsigned>(piece), health, mod, true);
    }

    PhysPreset preset_{};
    Model body0_{"body0"}, body1_{"body1"}, door0_{"door0"}, door1_{"door1"}, door2_{"door2", &preset_};
    Model sign0_{"sign0"}, bits_{"bits", &preset_}, whole_{"whole"};
    snd_alias_list_t damageSound_{"door_dent", nullptr, 0};
    snd_alias_list_t breakSounds_[3] = {
        {"door_crack", nullptr, 0}, {"door_split", nullptr, 0}, {"door_off", nullptr, 0}};
    PhysConstraints shakeSet_{};
    DestructiblePiece pieces_[3]{};
    DestructibleDef def_{};
    centity_s* cent_ = nullptr;
    Destructible* d_ = nullptr;
    const float dir_[3] = {0.0f, 1.0f, 0.0f};
    const float point_[3] = {100.0f, -20.0f, 10.0f};
};

// ---- model lists --------------------------------------------------------------------------------------

TEST_F(CgDestructibleTest, AWholeDestructibleShowsItsCombinedModelUntilItsFirstHit)
{
    def_.baseModel = &whole_.model;
    d_->flags = 0;
    DObjModel_s models[DOBJ_MAX_MODELS]{};
    models[0] = {&body0_.model, 0, false};
    ASSERT_EQ(CG_DestructibleUpdate(cent_, models, 1, 0), 1);
    EXPECT_EQ(models[0].model, &whole_.model);
    EXPECT_EQ(d_->pieceHealth[1], 100); // the first update gave every piece its full health

    // A network destructible keeps its health at a bullet; the server's event brings it. The entity
    // still leaves its combined model for good.
    CG_DestructibleDamage(cent_, nullptr, dir_, point_, 30, MOD_RIFLE_BULLET, 0, 0);
    EXPECT_EQ(d_->pieceHealth[0], 100);
    EXPECT_TRUE(cg().bEntityDObjDirty[kEnt]);
    ASSERT_EQ(CG_DestructibleUpdate(cent_, models, 1, 0), 3);
    EXPECT_EQ(models[0].model, &body0_.model);
    EXPECT_EQ(models[1].model, &door0_.model);
    EXPECT_EQ(models[1].boneName, 0) << "the door's bone has no name here";
    EXPECT_EQ(models[2].model, &sign0_.model);
    EXPECT_EQ(models[2].boneName, kDoorBone);

    // A destroyed piece and a disabled one add nothing.
    pieces_[2].enableLabel = 900;
    CG_DisableDestructiblePiece(900);
    Health(1, -1);
    ASSERT_EQ(CG_DestructibleUpdate(cent_, models, 1, 0), 1);
    EXPECT_EQ(models[0].model, &body0_.model);
}

TEST_F(CgDestructibleTest, AnEntityThatIsNoDestructibleOrNamesNoDefinitionKeepsItsList)
{
    DObjModel_s models[DOBJ_MAX_MODELS]{};
    models[0] = {&body0_.model, 0, false};
    centity_s& other = Place(9);
    other.nextState.lerp.eFlags = 0;
    EXPECT_EQ(CG_DestructibleUpdate(&other, models, 1, 0), 1);
    EXPECT_EQ(other.destructible, nullptr);
    // A definition number beyond the destructibles' config strings is the server's fault: no definition.
    other.nextState.lerp.eFlags = EF_DESTRUCTIBLE_ENTITY;
    other.nextState.un1.destructibleid = 200;
    EXPECT_EQ(CG_DestructibleUpdate(&other, models, 1, 0), 1);
    EXPECT_EQ(other.destructible, nullptr);
    EXPECT_EQ(models[0].model, &body0_.model);
}

// The client's animated object of a script model or vehicle that is a destructible is built from the
// destructible's list: the combined model while whole, the pieces' stage models after its first hit.
TEST_F(CgDestructibleTest, TheEntitysAnimatedObjectDrawsTheDestructiblesModels)
{
    def_.baseModel = &whole_.model;
    d_->flags = 0;
    const DObj_s* obj = CG_PreProcess_GetDObj(0, kEnt, ET_SCRIPTMOVER, &body0_.model, 0);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->numModels, 1);
    EXPECT_EQ(obj->models[0], &whole_.model);

    Health(1, 70);
    obj = Com_GetClientDObj(kEnt, 0);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->numModels, 3);
    EXPECT_EQ(obj->models[0], &body0_.model);
    EXPECT_EQ(obj->models[1], &door0_.model) << "rebuilt at the hit, before the door took it";
    EXPECT_EQ(obj->models[2], &sign0_.model);
}

// A script model whose destructible has no combined model (a crate, a sign) is drawn from its pieces'
// stage models from the first frame: it never goes without an animated object.
TEST_F(CgDestructibleTest, AScriptModelWithoutACombinedModelIsDrawnFromItsPieces)
{
    def_.baseModel = nullptr;
    for (int frame = 0; frame < 2; ++frame)
    {
        CG_ScriptMover(0, cent_);
        const DObj_s* obj = Com_GetClientDObj(kEnt, 0);
        ASSERT_NE(obj, nullptr) << "frame " << frame;
        ASSERT_EQ(obj->numModels, 3);
        EXPECT_EQ(obj->models[0], &body0_.model);
        EXPECT_EQ(obj->models[2], &sign0_.model);
    }
}

// ---- breaks -------------------------------------------------------------------------------------------

TEST_F(CgDestructibleTest, AHealthChangeBreaksOncePerStageLeftInOrder)
{
    struct Case
    {
        int health;
        std::vector<std::string> breaks; // entity, piece, stage left, stage reached
        std::vector<std::string> sounds;
        int effects;
    };
    const Case cases[] = {
        {40, {"5 1 0 1", "5 1 1 2"}, {"door_crack 5", "door_split 5"}, 2},
        // From full health to destroyed: three breaks, the last to no stage.
        {-1, {"5 1 0 1", "5 1 1 2", "5 1 2 -1"}, {"door_crack 5", "door_split 5", "door_off 5"}, 3},
        // Inside the first stage: the damage sound and nothing broken.
        {90, {}, {"door_dent 5"}, 0},
    };
    for (const Case& c : cases)
    {
        d_->pieceHealth[1] = 100;
        CG_ClearSoundPlaybackTracking(); // each case a screen update of its own
        Com_ClearCallTrace();
        EXPECT_EQ(Health(1, c.health), !c.breaks.empty()) << c.health;
        EXPECT_EQ(Args("CG_DestructibleBreakPiece"), c.breaks) << c.health;
        EXPECT_EQ(Args("Com_PickSoundAliasFromList"), c.sounds) << c.health;
        const std::vector<std::string> effects = Args("FX_PlayOrientedEffect");
        ASSERT_EQ(static_cast<int>(effects.size()), c.effects) << c.health;
        for (int s = 0; s < c.effects; ++s)
        {
            char expected[64];
            std::snprintf(expected, sizeof(expected), "%p 10000 100 0 0",
                          static_cast<const void*>(Fake<FxEffectDef>(s)));
            EXPECT_EQ(effects[s], expected) << "stage " << s << "'s effect at the entity";
        }
        // Each break throws off its stage's bits; the last also the door itself, which has a preset.
        std::vector<std::string> props(c.breaks.size(), "bits 2 0");
        if (c.health < 0)
            props.push_back("door2 2 0");
        EXPECT_EQ(Args("CG_DestructibleSpawnDynEnt"), props) << c.health;
    }
}

TEST_F(CgDestructibleTest, ASpawnModelWithoutPresetIsLeftOutWithAWarningAndTheBreakStillPlays)
{
    pieces_[1].dmodels[0].spawnModel[1] = &door1_.model;
    const int line = com_consoleBufferCurLine;
    Health(1, 70);
    EXPECT_EQ(Args("CG_DestructibleSpawnDynEnt"), (std::vector<std::string>{"bits 2 0"}));
    std::string printed;
    for (int l = line; l != com_consoleBufferCurLine; l = (l + 1) % CONSOLE_BUFFER_LINES)
        printed += com_consoleBuffer[l];
    EXPECT_NE(printed.find("Spawn model door1 for destructible car doesn't have physPreset."),
              std::string::npos)
        << printed;
    EXPECT_EQ(Args("FX_PlayOrientedEffect").size(), 1u);
}

TEST_F(CgDestructibleTest, AVehiclesPiecesAlwaysTakeTheRiflePush)
{
    cgVehicle_s vehicle{};
    cent_->vehicleInfo = &vehicle;
    Health(1, 70, MOD_GRENADE_SPLASH);
    Health(1, 40, MOD_PISTOL_BULLET);
    EXPECT_EQ(Args("CG_DestructibleSpawnDynEnt"), (std::vector<std::string>{"bits 2 1", "bits 2 1"}));
    cent_->vehicleInfo = nullptr;
}

// ---- hit events ---------------------------------------------------------------------------------------

TEST_F(CgDestructibleTest, AHitEventAppliesOnlyLowerHealth)
{
    entityState_s es{};
    es.otherEntityNum = kEnt;
    es.un1.destructibleid = MOD_RIFLE_BULLET;
    // Body whole, door in stage 2, sign whole.
    es.lerp.u.destructibleHit.modelState0 = (1u << 0) | (1u << 2);
    es.lerp.u.destructibleHit.modelState2 = 1u << 1;
    CG_DestructibleHitEvent(0, EV_DESTRUCTIBLE_BULLET_HIT, &es);
    EXPECT_EQ(Args("CG_DestructibleBreakPiece"), (std::vector<std::string>{"5 1 0 1", "5 1 1 2"}));
    EXPECT_EQ(d_->pieceHealth[1], 49);
    EXPECT_EQ(d_->pieceHealth[0], 100);

    // An event that says stage 1 (higher health than the client holds) changes nothing.
    Com_ClearCallTrace();
    es.lerp.u.destructibleHit.modelState2 = 0;
    es.lerp.u.destructibleHit.modelState1 = 1u << 1;
    CG_DestructibleHitEvent(0, EV_DESTRUCTIBLE_BULLET_HIT, &es);
    EXPECT_EQ(d_->pieceHealth[1], 49);
    EXPECT_TRUE(Args("CG_DestructibleBreakPiece").empty());

    // Entity numbers from the server outside the network entities reach no record.
    es.lerp.u.destructibleHit = {};
    for (int bad : {1024, 2047, 65535})
    {
        es.otherEntityNum = static_cast<uint16_t>(bad);
        CG_DestructibleHitEvent(0, EV_DESTRUCTIBLE_EXPLOSION_HIT, &es);
    }
    EXPECT_EQ(d_->pieceHealth[0], 100);
}

// ---- client-only destructibles ------------------------------------------------------------------------

TEST_F(CgDestructibleTest, AClientOnlyDestructibleTakesBulletsBurnsAndBlastsItself)
{
    def_.clientOnly = 1;
    pieces_[1].parentPiece = 0;
    pieces_[1].parentDamagePercent = 0.5f;
    // A bullet on the body: the door, its child, takes half.
    CG_DestructibleDamage(cent_, nullptr, dir_, point_, 30, MOD_RIFLE_BULLET, 0, 0);
    EXPECT_EQ(d_->pieceHealth[0], 70);
    EXPECT_EQ(d_->pieceHealth[1], 85);

    // A blast 40 units from the entity's origin, radius 80: half way between outer and inner.
    const float blast[3] = {140.0f, 0.0f, 0.0f};
    pieces_[0].entityDamageTransfer = 0.5f;
    const float entityDamage =
        CG_DestructibleRadiusDamage(cent_, blast, 100.0f, 20.0f, 80.0f, MOD_GRENADE_SPLASH);
    EXPECT_FLOAT_EQ(entityDamage, 30.0f);
    EXPECT_EQ(d_->pieceHealth[0], 10);

    // A burn of no damage takes nothing; it does not divide by zero.
    CG_DestructibleDamage(cent_, nullptr, dir_, point_, 0, MOD_BURNED, 0, 0);
    EXPECT_EQ(d_->pieceHealth[0], 10);

    // A network destructible takes no radius damage here.
    def_.clientOnly = 0;
    EXPECT_EQ(CG_DestructibleRadiusDamage(cent_, blast, 100.0f, 20.0f, 80.0f, MOD_GRENADE_SPLASH), 0.0f);
    EXPECT_EQ(d_->pieceHealth[0], 10);
}

TEST_F(CgDestructibleTest, PiecesThatNameEachOtherAsParentsStopPassingDamageOn)
{
    def_.clientOnly = 1;
    pieces_[0].parentPiece = 1;
    pieces_[0].parentDamagePercent = 1.0f;
    pieces_[1].parentPiece = 0;
    pieces_[1].parentDamagePercent = 1.0f;
    pieces_[2].parentPiece = 2; // its own parent
    pieces_[2].parentDamagePercent = 1.0f;
    CG_DamagePiece(cent_, 0, 1, point_, dir_, MOD_RIFLE_BULLET, true);
    CG_DamagePiece(cent_, 2, 1, point_, dir_, MOD_RIFLE_BULLET, true);
    EXPECT_LT(d_->pieceHealth[0], 100);
    EXPECT_LT(d_->pieceHealth[1], 100);
    EXPECT_EQ(d_->pieceHealth[2], 99);
}

// The rule is the server's: a bullet is held at a flagged stage only when it would land on or past it onto
// a later stage, never when it knocks the piece off altogether or finds it already off.
TEST_F(CgDestructibleTest, ABulletStopsAtAnExplosiveOnlyStageAndASplashGoesThrough)
{
    def_.clientOnly = 1;
    pieces_[1].dmodels[1].flags = DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY;
    struct Case
    {
        const char* what;
        int start;
        int damage;
        int mod;
        int health;
        bool changed;
    };
    const Case cases[] = {
        {"held one above the flagged stage's threshold", 100, 90, MOD_RIFLE_BULLET, 51, true},
        {"already in the flagged stage: nothing", 60, 90, MOD_RIFLE_BULLET, 60, false},
        {"explosive damage goes through", 100, 90, MOD_GRENADE_SPLASH, 10, true},
        {"a bullet that leaves no stage at all", 100, 200, MOD_RIFLE_BULLET, -1, true},
        {"a bullet on a piece already broken off", -1, 90, MOD_RIFLE_BULLET, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        d_->pieceHealth[1] = static_cast<int16_t>(c.start);
        EXPECT_EQ(CG_DamagePiece(cent_, 1, c.damage, point_, dir_, c.mod, false), c.changed);
        EXPECT_EQ(d_->pieceHealth[1], c.health);
    }
}

// ---- burning ------------------------------------------------------------------------------------------

TEST_F(CgDestructibleTest, OnlyTheFirstBurnStartsAnEffectAndTheFractionGrowsOverFiveSeconds)
{
    pieces_[0].burnEffect = Fake<FxEffectDef>(10);
    pieces_[1].burnEffect = Fake<FxEffectDef>(11);
    CG_DestructibleSetBurn(cent_, d_, 0, true);
    cg().time += 100;
    CG_DestructibleSetBurn(cent_, d_, 1, true);
    EXPECT_EQ(Args("FX_SpawnOrientedEffect"), (std::vector<std::string>{"10000"}));
    EXPECT_EQ(d_->burnData[0].burnTime, 10000);
    EXPECT_EQ(d_->burnData[1].burnTime, 0);

    struct Case
    {
        int after;
        float frac;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{2500, 0.5f}, Case{5000, 1.0f}, Case{9000, 1.0f}})
    {
        cg().time = 10000 + c.after;
        EXPECT_FLOAT_EQ(CG_DestructibleGetBurnFrac(d_), c.frac) << c.after;
    }
    Destructible none{};
    EXPECT_EQ(CG_DestructibleGetBurnFrac(&none), 0.0f);
}

// The run's counts of the client's pieces: a health change from the server breaks each stage it passes
// (the health is the server's to count), the client's own damage counts the health its piece lost, and a
// destructible catches fire once however often its pieces are set burning.
TEST_F(CgDestructibleTest, TheRunCountsEveryStageBrokenTheHealthLostAndOneFireADestructible)
{
    const DestructibleRunCounts before = destructible_runCounts;
    EXPECT_TRUE(Health(1, -1));
    EXPECT_EQ(destructible_runCounts.clientBreaks - before.clientBreaks, 3) << "three stages, the last to none";
    EXPECT_EQ(destructible_runCounts.clientDamage, before.clientDamage);
    CG_DamagePiece(cent_, 0, 30, point_, dir_, MOD_RIFLE_BULLET, false);
    EXPECT_EQ(destructible_runCounts.clientDamage - before.clientDamage, 30);
    CG_DamagePiece(cent_, 0, 500, point_, dir_, MOD_RIFLE_BULLET, false);
    EXPECT_EQ(destructible_runCounts.clientDamage - before.clientDamage, 101) << "down to -1, no further";
    CG_DestructibleSetBurn(cent_, d_, 0, true);
    CG_DestructibleSetBurn(cent_, d_, 1, true);
    CG_DestructibleSetBurn(cent_, d_, 0, true);
    EXPECT_EQ(destructible_runCounts.fires - before.fires, 1);
    EXPECT_EQ(destructible_runCounts.serverBreaks, before.serverBreaks);
}

TEST_F(CgDestructibleTest, ALongFrameRunsOneBurnCheckAndLeavesTheRestToTheNextFrames)
{
    // A record without a definition loses its burn time at every check, which counts the checks.
    Destructible* orphan = CG_GetFreeDestructible(0, 30);
    orphan->entNum = 30;
    int checks = 0;
    const int frames[] = {1000, 0, 0, 0, 0};
    for (int msec : frames)
    {
        orphan->oldestBurnTime = 5;
        CG_UpdateDestructibles(msec);
        checks += orphan->oldestBurnTime == 0;
    }
    EXPECT_EQ(checks, 3) << "1000 ms leave 700, then 400 and 100";

    // A piece that caught 6000 ms ago or less keeps burning; older, it stops.
    d_->oldestBurnTime = 1;
    d_->burnData[0].burnTime = cg().time - 6000;
    d_->burnData[1].burnTime = cg().time - 6001;
    CG_UpdateDestructibles(301);
    EXPECT_EQ(d_->burnData[0].burnTime, cg().time - 6000);
    EXPECT_EQ(d_->burnData[1].burnTime, 0);
    EXPECT_EQ(d_->oldestBurnTime, 1);
}

// ---- shaking and the shared poses ---------------------------------------------------------------------

TEST_F(CgDestructibleTest, ASplashShakesAboutSevenTimesABulletAndKicksAdd)
{
    const float hit[3] = {100.0f, 0.0f, 10.0f}; // above the origin: a push along y turns about x
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    CG_DestructibleShake(cent_, 2, dir, hit, MOD_RIFLE_BULLET);
    ASSERT_NE(d_->destructiblePoseID, 0);
    EXPECT_EQ(cent_->pose.destructiblePose, d_->destructiblePoseID);
    DestructiblePose* pose = CG_GetDestructiblePose(d_->destructiblePoseID);
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->numBones, 1);
    EXPECT_EQ(pose->bones[0].boneid, kDoorBone);
    const float bullet = pose->bones[0].angles_vel[2]; // roll takes the bone's x
    EXPECT_FLOAT_EQ(bullet, -10.0f * 1.4f);

    CG_DestructibleShake(cent_, 2, dir, hit, MOD_GRENADE_SPLASH);
    EXPECT_EQ(pose->numBones, 1) << "the same bone is kicked again";
    EXPECT_NEAR((pose->bones[0].angles_vel[2] - bullet) / bullet, 10.0f / 1.4f, 1e-4f);

    // A fire's kick has its own fixed shape.
    CG_DestructibleShake(cent_, 2, dir, hit, MOD_BURNED);
    EXPECT_FLOAT_EQ(pose->bones[0].angles_vel[0], 0.75f);
}

TEST_F(CgDestructibleTest, ThePoseIsFreedWithItsLastBone)
{
    const float hit[3] = {100.0f, 0.0f, 10.0f};
    CG_DestructibleShake(cent_, 2, dir_, hit, MOD_RIFLE_BULLET);
    const int slot = d_->destructiblePoseID;
    ASSERT_NE(slot, 0);
    DestructiblePose* pose = CG_GetDestructiblePose(static_cast<short>(slot));
    int frames = 0;
    while (pose->destructibleID && frames < 2000)
    {
        CG_DestructibleUpdatePoses(33);
        ++frames;
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(pose->destructibleID, 0);
    EXPECT_EQ(pose->numBones, 0);
    EXPECT_EQ(pose->bones[0].boneid, 0u);
    EXPECT_EQ(d_->destructiblePoseID, 0);
    EXPECT_EQ(cent_->pose.destructiblePose, 0);
}

TEST_F(CgDestructibleTest, ABoneShakenAgainAfterItSettledStartsFromRest)
{
    // The body wobbles on the root bone, hard; the sign on its own bone, lightly, and settles first.
    pieces_[0].attachBone = "tag_root";
    pieces_[0].attachBoneHash = kRootBone;
    pieces_[0].physConstraints = &shakeSet_;
    const float hit[3] = {100.0f, 0.0f, 10.0f};
    CG_DestructibleShake(cent_, 2, dir_, hit, MOD_RIFLE_BULLET);
    CG_DestructibleShake(cent_, 0, dir_, hit, MOD_GRENADE_SPLASH);
    DestructiblePose* pose = CG_GetDestructiblePose(d_->destructiblePoseID);
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->numBones, 2);
    for (int frame = 0; frame < 2000 && pose->numBones == 2; ++frame)
        CG_DestructibleUpdatePoses(33);
    ASSERT_EQ(pose->numBones, 1);
    ASSERT_EQ(pose->bones[0].boneid, kRootBone) << "the moving bone took the settled one's place";

    // The sign's bone takes the vacated entry, which still held the root's motion.
    CG_DestructibleShake(cent_, 2, dir_, hit, MOD_RIFLE_BULLET);
    ASSERT_EQ(pose->numBones, 2);
    const Destructible_BonePose& bone = pose->bones[1];
    EXPECT_EQ(bone.boneid, kDoorBone);
    EXPECT_EQ(bone.angles_offset[2], 0.0f);
    EXPECT_EQ(bone.angles_vel[2], -10.0f * 1.4f);
}

TEST_F(CgDestructibleTest, WithEveryPoseTakenAFurtherDestructibleStaysStill)
{
    const float hit[3] = {100.0f, 0.0f, 10.0f};
    std::vector<Destructible*> held;
    for (int i = 0; i < 32; ++i)
    {
        centity_s& cent = Place(100 + i);
        Destructible* d = Attach(cent, def_);
        CG_DestructibleShake(&cent, 2, dir_, hit, MOD_RIFLE_BULLET);
        ASSERT_NE(d->destructiblePoseID, 0) << i;
    }
    EXPECT_EQ(CG_GetFreeDestructiblePose(), 0);
    CG_DestructibleShake(cent_, 2, dir_, hit, MOD_RIFLE_BULLET);
    EXPECT_EQ(d_->destructiblePoseID, 0);
    EXPECT_EQ(cent_->pose.destructiblePose, 0);
}

// ---- allocations --------------------------------------------------------------------------------------

TEST_F(CgDestructibleTest, TheFrameAndTheBreaksAllocateNothing)
{
    const float hit[3] = {100.0f, 0.0f, 10.0f};
    d_->oldestBurnTime = 1;
    d_->burnData[0].burnTime = 1;
    CG_DestructibleShake(cent_, 2, dir_, hit, MOD_GRENADE_SPLASH);
    pieces_[1].damageSound = nullptr;
    for (DestructibleModel& m : pieces_[1].dmodels)
        m.breakSound = nullptr; // a sound that is not loaded prints a warning, which may allocate
    HeapCount_Start();
    for (int frame = 0; frame < 20; ++frame)
        CG_UpdateDestructibles(100);
    Health(1, -1);
    const int allocations = HeapCount_Stop();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(Args("CG_DestructibleBreakPiece").size(), 3u);
}
} // namespace
