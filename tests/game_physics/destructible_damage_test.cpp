// Server destructibles on a level of rigged models: the model list of a destructible entity, pieces found
// from hit models, and damage to pieces (stage holds, burns, children, blasts, tank treads and armour).
#include "tests/game/g_geom_fixture.h"
#include "tests/game_physics/destructible_fixture.h"

#include "bgame/bg_public.h"
#include "effects/fx_dynent.h"
#include "game/g_configstring_index.h"
#include "server/server.h"
#include "game/g_events.h"
#include "game_physics/destructible.h"
#include "game_script/scr_const.h"
#include "vehicle/veh_scr_vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Builds a destructible definition in memory, hangs it on a rig entity and drives the damage
// functions against it, then reads back piece health, model lists, events and returned damage.
// SetPiece calls come before MakeDestructible, whose G_DObjUpdate fills the record's health from
// the definition. Entities made in one test share def_ and pieces_, so a later change to a piece
// shows on them all, while health belongs to each record. Table-driven tests write pieceHealth
// directly before each row, so rows do not depend on their order.
class DestructibleDamageTest : public GeomTest
{
  protected:
    void SetUp() override
    {
        GeomTest::SetUp();
        Destructible_ResetTables();
        def_.name = "crate";
        def_.pieces = pieces_;
    }

    void TearDown() override
    {
        // The tread test hangs a local vehicle on an entity, so the pointers are cleared before
        // the base class tears the level down.
        for (gentity_s& e : g_entities)
            e.scr_vehicle = nullptr;
        Destructible_ResetTables();
        // The tables were just reset, so no entity may keep a pointer to a record in them when the
        // base teardown runs.
        for (gentity_s& e : g_entities)
            e.destructible = nullptr;
        GeomTest::TearDown();
    }

    static XModel* Model(const char* name) { return G_GetModel(G_ModelIndex(name)); }

    // Piece i: full health, stage thresholds (each stage gets the model), bone to hang on (null for none).
    DestructiblePiece& SetPiece(int i, int health, std::vector<float> thresholds, const char* model,
                                const char* bone = nullptr)
    {
        DestructiblePiece& p = pieces_[i];
        // Wipes whatever was set for this piece before, so direct writes to pieces_[i] must follow
        // the SetPiece call. It also leaves parentPiece at 0, which makes the base the parent
        // unless a test says otherwise.
        p = {};
        p.health = health;
        p.bulletDamageScale = 1.0f;
        p.explosiveDamageScale = 1.0f;
        // Thresholds are fractions of full health and run downwards: with health 100, 0.75 ends
        // the first stage at 75. A last threshold of 0 keeps that stage until the health is gone.
        // The list must fit in dmodels.
        for (size_t j = 0; j < thresholds.size(); ++j)
        {
            p.dmodels[j].model = Model(model);
            p.dmodels[j].breakHealth = thresholds[j];
        }
        if (bone)
        {
            // Both the name and its string id are set, because the damage code also looks at the
            // id: the blast test zeroes it and the piece is then measured at the origin.
            p.attachBone = bone;
            p.attachBoneHash = static_cast<uint16_t>(Str(bone));
        }
        // The count reaches up to the highest index set, so filling pieces 0 and 2 alone would
        // also count an empty piece 1.
        if (i >= def_.numPieces)
            def_.numPieces = i + 1;
        // Returned by reference so that a caller can set one more field in the same statement.
        return p;
    }

    // A rig that is a destructible of the definition, its record initialised by its first model list.
    gentity_s* MakeDestructible(const float* origin = nullptr)
    {
        gentity_s* e = Ent(ET_GENERAL, "rig");
        if (origin)
            G_SetOrigin(e, origin);
        e->s.lerp.eFlags |= EF_DESTRUCTIBLE_ENTITY;
        // The record is filled and hung on the entity before the update. Without one, G_DObjUpdate
        // would look for a definition through the entity's destructibleid and config string, as
        // the last test here does.
        Destructible* d = Destructible_GetFreeDestructible();
        d->entNum = e->s.number;
        d->ddef = &def_;
        e->destructible = d;
        G_DObjUpdate(e);
        return e;
    }

    static std::vector<std::string> ModelNames(const gentity_s* e)
    {
        std::vector<std::string> out;
        const DObj_s* obj = Com_GetServerDObj(e->s.number);
        // An entity without a server model object gives an empty list, since the loop condition
        // tests obj first.
        for (int i = 0; obj && i < DObjGetNumModels(obj); ++i)
            out.push_back(DObjGetModel(obj, i)->name);
        return out;
    }

    // The hit events sent about the entity, taken off the level.
    static std::vector<gentity_s*> HitEvents(const gentity_s* e)
    {
        std::vector<gentity_s*> out;
        for (gentity_s& t : g_entities)
        {
            // An event is an entity of its own that names its subject in otherEntityNum and
            // carries the event number as an offset from ET_EVENTS. The caller must free the ones
            // it has checked, or they are found again by the next call.
            if (t.r.inuse && t.s.otherEntityNum == e->s.number &&
                (t.s.eType == int(ET_EVENTS) + int(EV_DESTRUCTIBLE_BULLET_HIT) ||
                 t.s.eType == int(ET_EVENTS) + int(EV_DESTRUCTIBLE_EXPLOSION_HIT)))
                out.push_back(&t);
        }
        return out;
    }

    DestructiblePiece pieces_[DESTRUCTIBLE_MAX_PIECES]{};
    DestructibleDef def_{};
};

TEST_F(DestructibleDamageTest, TheModelListFollowsThePiecesStagesAndLabels)
{
    // The first stage lasts down to half health, so the blow of 60 below leaves 40 and moves the
    // base on to its second stage.
    SetPiece(0, 100, {0.5f, 0.0f}, "rig");
    pieces_[0].dmodels[1].model = Model("stub");
    pieces_[0].dmodels[0].loopSound = "crate_hum";
    SetPiece(1, 50, {0.0f}, "helmet", "tag_arm").enableLabel = static_cast<uint16_t>(Str("lid"));
    SetPiece(2, 50, {0.0f}, "gun");
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;

    // The base piece supplies the first model instead of adding another, so three pieces give
    // three models.
    EXPECT_EQ(ModelNames(e), (std::vector<std::string>{"rig", "helmet", "gun"}));
    const DObj_s* obj = Com_GetServerDObj(e->s.number);
    uint8_t bone = 0;
    EXPECT_TRUE(DObjGetModelBoneIndex(obj, 1, Str("tag_origin"), &bone));
    EXPECT_EQ(d->pieceHealth[0], 100);
    EXPECT_EQ(d->pieceHealth[2], 50);
    EXPECT_NE(d->flags & DESTRUCTIBLE_INITIALISED, 0u);
    EXPECT_EQ(e->takedamage, 1);
    EXPECT_EQ(e->s.loopSound.soundAlias, G_SoundAliasIndexPermanent("crate_hum"));
    EXPECT_EQ(e->s.loopSound.fadeTime, 1000);

    // The base's second stage replaces the entity's own model; while the level starts, its model too.
    EXPECT_TRUE(DamagePiece(e, 0, 60, e->r.currentOrigin, e->r.currentOrigin, MOD_RIFLE_BULLET, false));
    EXPECT_EQ(e->s.loopSound.soundAlias, 0) << "the new stage has no loop";
    // Damage changes the stage, but the model list is compared only after this update has rebuilt
    // it.
    G_DObjUpdate(e);
    EXPECT_EQ(ModelNames(e), (std::vector<std::string>{"stub", "helmet", "gun"}));
    EXPECT_EQ(e->model, G_ModelIndex("stub"));

    // A disabled label hides its piece for good: enabling all again does not bring it back.
    DisableDestructiblePiece(Str("lid"));
    // No G_DObjUpdate is called between, so disabling a label has to rebuild the list itself. The
    // health of -1 is what keeps the piece out of later lists.
    EXPECT_EQ(ModelNames(e), (std::vector<std::string>{"stub", "gun"}));
    EXPECT_EQ(d->pieceHealth[1], -1);
    EnableAllDestructiblePieces();
    G_DObjUpdate(e);
    EXPECT_EQ(ModelNames(e), (std::vector<std::string>{"stub", "gun"}));
    EXPECT_EQ(d->pieceHealth[1], -1);
    // Later updates keep the health they find.
    EXPECT_EQ(d->pieceHealth[0], 40);
}

TEST_F(DestructibleDamageTest, PiecesBeyondTheAnimatedModelsRoomAreNotDrawn)
{
    SetPiece(0, 100, {0.0f}, "rig");
    SetPiece(1, 50, {0.0f}, "helmet");
    SetPiece(2, 50, {0.0f}, "gun");
    gentity_s* e = Ent(ET_GENERAL, "rig");
    // The entity is put together by hand because the attachments must already be in place when the
    // first update fills the health and builds the list; MakeDestructible would run that update
    // too early.
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
        ASSERT_EQ(G_EntAttach(e, "pack", Str("tag_origin"), 0), 1);
    e->s.lerp.eFlags |= EF_DESTRUCTIBLE_ENTITY;
    Destructible* d = Destructible_GetFreeDestructible();
    d->entNum = e->s.number;
    d->ddef = &def_;
    e->destructible = d;
    G_DObjUpdate(e);
    // Attachments take their places before the pieces, and the list stops at DOBJ_MAX_MODELS
    // instead of growing past it.
    EXPECT_EQ(ModelNames(e).size(), size_t(DOBJ_MAX_MODELS));
    EXPECT_EQ(d->pieceHealth[2], 50) << "a piece not drawn still has its health";
}

// Hidden pieces and attachments both shift the mapping. With piece 2 hidden, model 2 of the plain
// entity is piece 3. The attached gun takes one more place before the pieces, so on the armed
// entity piece 1 is model 2 and piece 3 is model 3, and model 4 is past the end.
TEST_F(DestructibleDamageTest, AHitModelNamesThePieceAmongTheDrawnOnes)
{
    for (int i = 0; i < 4; ++i)
        SetPiece(i, 50, {0.0f}, "helmet");
    gentity_s* plain = MakeDestructible();
    plain->destructible->pieceHealth[2] = -1; // hidden: it adds no model
    gentity_s* armed = MakeDestructible();
    // The lookup goes by pieceHealth at the time of the call: the plain entity's models are not
    // rebuilt after its piece is hidden, yet model 3 is no longer found.
    armed->destructible->pieceHealth[2] = -1;
    ASSERT_EQ(G_EntAttach(armed, "gun", Str("tag_hand"), 0), 1);
    struct Case
    {
        gentity_s* ent;
        int modelIndex;
        bool found;
        int piece;
    };
    const Case cases[] = {
        {plain, 0, true, 0}, {plain, 1, true, 1}, {plain, 2, true, 3}, {plain, 3, false, 0},
        {armed, 0, true, 0}, {armed, 2, true, 1}, {armed, 3, true, 3}, {armed, 4, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ent == plain ? "plain " : "with an attachment ") +
                     std::to_string(c.modelIndex));
        // Seeded with a value that no row expects, which proves that the function writes 0 even
        // when it finds no piece.
        unsigned char piece = 99;
        EXPECT_EQ(Destructible_GetPieceIndexFromPartAndModelIndex(c.ent, &def_, c.modelIndex, 0, &piece),
                  c.found);
        EXPECT_EQ(piece, c.piece);
    }
}

// A flagged stage holds all but splash damage; the run's counts of the server's pieces take the health a
// piece lost (not the blow it took, which a held stage or the end of its health cuts short) and each hit
// that took it on to a later stage.
TEST_F(DestructibleDamageTest, AFlaggedStageHoldsAllButSplashDamage)
{
    SetPiece(0, 100, {0.0f}, "rig");
    // Piece 1: stages at 75, 50 (explosives only) and 25, nothing below.
    SetPiece(1, 100, {0.75f, 0.5f, 0.25f}, "helmet");
    pieces_[1].dmodels[1].flags = DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    struct Case
    {
        const char* what;
        int health;
        int damage;
        int mod;
        int after;
        bool changed;
        int lost;
        int breaks;
    };
    // A bullet that would enter the flagged stage leaves the health at its threshold plus one: 100
    // - 30 = 70 and 100 - 60 = 40 both end at 51. A blow that destroys the piece is not held.
    // Destruction is stored as -1, so the health lost from 100 is 101. A hit counts as one break
    // however many stages it skips. The 65600 row needs arithmetic wider than the field: 100 -
    // 65600 cut to 16 bits would be 36, a living piece.
    const Case cases[] = {
        {"a scratch", 100, 10, MOD_RIFLE_BULLET, 90, false, 10, 0},
        {"a bullet into the flagged stage", 100, 30, MOD_RIFLE_BULLET, 51, true, 49, 1},
        {"a bullet held at the threshold + 1", 100, 60, MOD_RIFLE_BULLET, 51, true, 49, 1},
        {"a bullet on the flagged stage", 60, 5, MOD_RIFLE_BULLET, 60, false, 0, 0},
        {"a grenade's direct hit on it", 60, 30, MOD_GRENADE, 60, false, 0, 0},
        {"a grenade splash on it", 60, 5, MOD_GRENADE_SPLASH, 55, false, 5, 0},
        {"a splash through it", 60, 40, MOD_GRENADE_SPLASH, 20, true, 40, 1},
        {"a bullet to no stage at all", 100, 200, MOD_RIFLE_BULLET, -1, true, 101, 1},
        {"a blow past 16 bits", 100, 65600, MOD_EXPLOSIVE, -1, true, 101, 1},
        {"a hit on a destroyed piece", -1, 50, MOD_EXPLOSIVE, -1, false, 0, 0},
        {"a bullet on a destroyed piece", -1, 50, MOD_RIFLE_BULLET, -1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        d->pieceHealth[1] = static_cast<int16_t>(c.health);
        // The run counts are global and keep growing, so each row compares against a copy taken
        // before its blow.
        const DestructibleRunCounts before = destructible_runCounts;
        EXPECT_EQ(DamagePiece(e, 1, c.damage, e->r.currentOrigin, e->r.currentOrigin, c.mod, false),
                  c.changed);
        EXPECT_EQ(d->pieceHealth[1], c.after);
        EXPECT_EQ(destructible_runCounts.serverDamage - before.serverDamage, c.lost);
        EXPECT_EQ(destructible_runCounts.serverBreaks - before.serverBreaks, c.breaks);
        EXPECT_EQ(destructible_runCounts.clientBreaks, before.clientBreaks) << "the client breaks its own";
    }
}

// Shares multiply down the chain and are truncated at each step. A blow of 40 on the base gives
// piece 1 half, 20, and piece 2 a quarter of that, 5. A blow of 7 gives 3.5, cut to 3, and then
// 0.75, cut to 0. What is passed on is the damage given, not the health lost, so a destroyed
// parent still hands 10 of 40 to its child.
TEST_F(DestructibleDamageTest, ChildrenTakeTheirShareOfTheDamageTheirParentWasGiven)
{
    SetPiece(0, 1000, {0.0f}, "rig");
    SetPiece(1, 100, {0.5f, 0.0f}, "helmet").parentDamagePercent = 0.5f;
    // With this flag piece 1 turns bullets away while in its first stage, which the third row
    // needs; the explosive rows are not held.
    pieces_[1].dmodels[0].flags = DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY;
    SetPiece(2, 100, {0.0f}, "gun");
    pieces_[2].parentPiece = 1;
    pieces_[2].parentDamagePercent = 0.25f;
    SetPiece(3, 100, {0.0f}, "pack"); // a child of the base with no share
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    struct Case
    {
        const char* what;
        int piece;
        int parentHealth; // piece 1's before the blow
        int damage;
        int mod;
        int after[4];
    };
    const Case cases[] = {
        {"the base passes half on, and that a quarter", 0, 100, 40, MOD_EXPLOSIVE, {960, 80, 95, 100}},
        {"a destroyed parent still passes its share", 1, -1, 40, MOD_EXPLOSIVE, {1000, -1, 90, 100}},
        {"a hit the parent's stage turns away passes nothing",
         1,
         80,
         40,
         MOD_RIFLE_BULLET,
         {1000, 80, 100, 100}},
        {"a share truncated to 0 goes no further", 0, 100, 7, MOD_EXPLOSIVE, {993, 97, 100, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            d->pieceHealth[i] = static_cast<int16_t>(pieces_[i].health);
        // Must come after the loop above, which has just reset every piece, piece 1 included.
        d->pieceHealth[1] = static_cast<int16_t>(c.parentHealth);
        DamagePiece(e, static_cast<unsigned char>(c.piece), c.damage, e->r.currentOrigin, e->r.currentOrigin,
                    c.mod, true);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d->pieceHealth[i], c.after[i]) << "piece " << i;
    }
}

TEST_F(DestructibleDamageTest, PiecesThatAreTheirOwnAncestorsTakeTheirShareOnce)
{
    // The base is its own parent at full share, and pieces 1 and 2 each other's.
    SetPiece(0, 1000, {0.0f}, "rig").parentDamagePercent = 1.0f;
    SetPiece(1, 1000, {0.0f}, "helmet").parentPiece = 2;
    // At full share the amount passed on does not shrink, so truncation to 0 would never end the
    // cycle; each piece has to be visited once.
    pieces_[1].parentDamagePercent = 1.0f;
    SetPiece(2, 1000, {0.0f}, "gun").parentPiece = 1;
    pieces_[2].parentDamagePercent = 1.0f;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    DamagePiece(e, 0, 10, e->r.currentOrigin, e->r.currentOrigin, MOD_EXPLOSIVE, true);
    // Pieces 1 and 2 have each other as parent and are not children of the base, so the first blow
    // misses them. This one takes 10 off each, without coming back to piece 1.
    DamagePiece(e, 1, 10, e->r.currentOrigin, e->r.currentOrigin, MOD_EXPLOSIVE, true);
    EXPECT_EQ(d->pieceHealth[0], 990);
    EXPECT_EQ(d->pieceHealth[1], 990);
    EXPECT_EQ(d->pieceHealth[2], 990);
}

TEST_F(DestructibleDamageTest, ABurnSpreadsOverEveryPieceAndReachesTheEntityWhole)
{
    SetPiece(0, 1000, {0.0f}, "rig");
    for (int i = 1; i < 6; ++i)
        SetPiece(i, 1000, {0.0f}, "helmet");
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    struct Case
    {
        const char* what;
        int oldestBefore;
        int damage;
        int oldestAfter;
    };
    level.time = 10000;
    // The time limit is inclusive: at 10000 a fire from 7000 is exactly 3000 old and stays the
    // oldest, while one from 6999 is 3001 old and is replaced by the present time.
    const Case cases[] = {
        {"the first fire", 0, 10, 10000},
        {"a fire within 3 s of the oldest", 7000, 10, 7000},
        {"a fire later than that", 6999, 10, 10000},
        {"a burn of nothing", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < def_.numPieces; ++i)
        {
            d->pieceHealth[i] = 1000;
            d->burnData[i].burnTime = 0;
        }
        d->oldestBurnTime = c.oldestBefore;
        // A hit model is named, yet a burn reaches all six pieces. The entity gets the damage
        // whole, with no scale or transfer applied.
        EXPECT_EQ(DestructibleDamage(e, nullptr, e->r.currentOrigin, e->r.currentOrigin, c.damage, MOD_BURNED,
                                     3, 0),
                  c.damage);
        EXPECT_EQ(d->oldestBurnTime, c.oldestAfter);
        for (int i = 0; i < def_.numPieces; ++i)
        {
            const int lost = 1000 - d->pieceHealth[i];
            if (c.damage)
            {
                // A piece's loss is checked as a range, at least 1 and at most the damage, and not
                // as an exact amount.
                EXPECT_GE(lost, 1) << "piece " << i;
                EXPECT_LE(lost, c.damage) << "piece " << i;
                EXPECT_EQ(d->burnData[i].burnTime, level.time) << "piece " << i;
            }
            else
                EXPECT_EQ(lost, 0) << "piece " << i;
        }
    }
}

TEST_F(DestructibleDamageTest, HitsScaleByTheirKindAndPassTheirTransferOn)
{
    // A negative transfer counts as none: the base loses health but the entity gets 0, not a
    // negative amount.
    SetPiece(0, 1000, {0.9f, 0.0f}, "rig").entityDamageTransfer = -1.0f;
    SetPiece(1, 1000, {0.9f, 0.0f}, "helmet");
    pieces_[1].bulletDamageScale = 0.5f;
    pieces_[1].explosiveDamageScale = 3.0f;
    pieces_[1].entityDamageTransfer = 0.25f;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    const float point[3] = {4, 5, 6};
    const float dir[3] = {0, 3, 4};
    struct Case
    {
        const char* what;
        int modelIndex;
        int mod;
        int entityDamage;
        int piece1Lost;
        bool event;
        float eventDir[3];
    };
    // Piece 1 scales first and transfers after. A bullet of 100 becomes 50, and a quarter of it is
    // 12.5, returned as 12. A rocket becomes 300 and passes on 75. The rocket alone takes the
    // piece under its 0.9 threshold, to 700; the halved hits leave it at 950.
    const Case cases[] = {
        {"a bullet at half", 1, MOD_RIFLE_BULLET, 12, 50, false, {}},
        {"a rocket at three times, its direction made unit",
         1,
         MOD_PROJECTILE,
         75,
         300,
         true,
         {0, 0.6f, 0.8f}},
        {"a rocket's splash counts as a bullet", 1, MOD_PROJECTILE_SPLASH, 12, 50, false, {}},
        {"a melee blow at the bullet scale", 1, MOD_MELEE, 12, 50, false, {}},
        {"the base passes nothing on", 0, MOD_RIFLE_BULLET, 0, 0, false, {}},
        {"a model that is no piece", 2, MOD_RIFLE_BULLET, 0, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        d->pieceHealth[0] = 1000;
        d->pieceHealth[1] = 1000;
        EXPECT_EQ(
            DestructibleDamage(e, nullptr, dir, point, 100, c.mod, static_cast<unsigned>(c.modelIndex), 0),
            c.entityDamage);
        EXPECT_EQ(1000 - d->pieceHealth[1], c.piece1Lost);
        const std::vector<gentity_s*> events = HitEvents(e);
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (!c.event)
            continue;
        const gentity_s* ev = events[0];
        EXPECT_EQ(ev->s.eType, int(ET_EVENTS) + int(EV_DESTRUCTIBLE_BULLET_HIT));
        EXPECT_EQ(ev->s.un1.eventParm2, c.mod);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ev->s.lerp.pos.trBase[k], point[k]);
            EXPECT_NEAR(ev->s.lerp.pos.trDelta[k], c.eventDir[k], 1e-6f);
        }
        // Freed so that the next row's count of events starts from zero.
        G_FreeEntity(events[0]);
    }

    // The other overload takes a piece index instead of a model index, and float damage, so its
    // transfer keeps the fraction: 12.5 where the integer form returned 12. An index outside the
    // pieces hands the full 100 to the entity, whereas the integer form returned 0 for a model
    // that is no piece.
    struct IndexCase
    {
        const char* what;
        int piece;
        float entityDamage;
        int piece1Lost;
    };
    const IndexCase indexCases[] = {
        {"a scripted blow at the bullet scale whatever its kind", 1, 12.5f, 50},
        {"an index beyond the pieces is the entity's", 2, 100.0f, 0},
        {"so is a negative one", -1, 100.0f, 0},
    };
    for (const IndexCase& c : indexCases)
    {
        SCOPED_TRACE(c.what);
        d->pieceHealth[1] = 1000;
        EXPECT_EQ(DestructibleDamage(e, dir, point, 100.0f, MOD_EXPLOSIVE, c.piece), c.entityDamage);
        EXPECT_EQ(1000 - d->pieceHealth[1], c.piece1Lost);
    }

    // The record points at def_, so the flag takes effect on the entity already made. All three
    // entry points must then return 0 and leave the health alone.
    def_.clientOnly = 1;
    EXPECT_EQ(DestructibleDamage(e, nullptr, dir, point, 100, MOD_RIFLE_BULLET, 1, 0), 0);
    EXPECT_EQ(DestructibleDamage(e, dir, point, 100.0f, MOD_RIFLE_BULLET, 1), 0.0f);
    EXPECT_EQ(DestructibleRadiusDamage(e, point, 100.0f, 0.0f, 100.0f, MOD_EXPLOSIVE, nullptr), 0.0f);
    EXPECT_EQ(d->pieceHealth[1], 1000);
}

// Damage falls off in a straight line from 100 at the blast to 0 at the radius. Between the two
// points both are 7.5 away with radius 10, so each loses 25. Just inside the radius, 100 * (1 - 40
// / 40.5) is about 1.23: the piece loses a whole 1, while the entity gets half of the untruncated
// amount. The base is then sqrt(15 * 15 + 40 * 40), about 42.7, away and out of reach.
TEST_F(DestructibleDamageTest, ABlastReachesThePiecesStrictlyInsideItsRadius)
{
    SetPiece(0, 1000, {0.0f}, "rig");
    SetPiece(1, 1000, {0.0f}, "helmet", "tag_hand").entityDamageTransfer = 0.5f;
    SetPiece(2, 1000, {0.0f}, "gun", "tag_missing");
    // A bone named with no string for it: measured at the origin, as the base.
    SetPiece(3, 1000, {0.0f}, "pack", "tag_arm").attachBoneHash = 0;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    struct Case
    {
        const char* what;
        float blast[3];
        float radius;
        // The first value serves for the base and for piece 3, both measured at the origin; the
        // second is for piece 1.
        int lost[2];
        float entityDamage;
    };
    // The base is measured at the origin, piece 1 at its bone, 15 units forward.
    const Case cases[] = {
        {"exactly at the radius", {15, 0, 40}, 40.0f, {0, 0}, 0.0f},
        {"just inside it", {15, 0, 40}, 40.5f, {0, 1}, 0.5f * 100.0f * (1.0f - 40.0f / 40.5f)},
        {"on the bone", {15, 0, 0}, 10.0f, {0, 100}, 50.0f},
        {"between the two", {7.5f, 0, 0}, 10.0f, {25, 25}, 12.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        d->pieceHealth[0] = 1000;
        d->pieceHealth[1] = 1000;
        d->pieceHealth[3] = 1000;
        ClearPrintHistory();
        EXPECT_FLOAT_EQ(DestructibleRadiusDamage(e, c.blast, 100.0f, 0.0f, c.radius, MOD_EXPLOSIVE, nullptr),
                        c.entityDamage);
        EXPECT_EQ(1000 - d->pieceHealth[0], c.lost[0]);
        EXPECT_EQ(1000 - d->pieceHealth[1], c.lost[1]);
        EXPECT_EQ(1000 - d->pieceHealth[3], c.lost[0]);
        EXPECT_EQ(d->pieceHealth[2], 1000) << "a piece whose bone is missing is skipped";
        EXPECT_NE(
            PrintHistory().find("ERROR: expected bone not found for destructible while calculating radius "
                                "damage"),
            std::string::npos);
    }
}

TEST_F(DestructibleDamageTest, TreadsTakeWhatTheArmourLeavesAndTheHullLosesTheLargerShield)
{
    // A tank: hull on the origin passing all its damage on, armour 10 units forward, treads 15.
    const uint16_t savedLeft = scr_const.left_tread;
    const uint16_t savedRight = scr_const.right_tread;
    // Both labels must hold real strings before the SetPiece calls below copy them, since a tread
    // is recognised by its label matching these constants.
    scr_const.left_tread = static_cast<uint16_t>(Str("left_tread"));
    scr_const.right_tread = static_cast<uint16_t>(Str("right_tread"));
    SetPiece(0, 1000, {0.0f}, "rig", "tag_origin").entityDamageTransfer = 1.0f;
    SetPiece(1, 1000, {0.0f}, "helmet", "tag_arm").entityDamageTransfer = 0.2f;
    SetPiece(2, 1000, {0.0f}, "gun", "tag_hand").enableLabel = scr_const.left_tread;
    pieces_[2].entityDamageTransfer = 0.5f;
    SetPiece(3, 1000, {0.0f}, "pack", "tag_hand").enableLabel = scr_const.right_tread;
    pieces_[3].entityDamageTransfer = 0.25f;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    scr_vehicle_s vehicle{};
    struct Case
    {
        const char* what;
        bool isVehicle;
        float blast[3];
        int lost[4];
        float entityDamage;
    };
    const Case cases[] = {
        // Armour hit square: shield 80; treads at 95 - 80; hull 90 - max(80, 15 - 15 * 0.5).
        {"on the armour", true, {10, 0, 0}, {90, 100, 15, 15}, 10.0f},
        // At the core with armour 10 away: no shield counts; treads at 85 - 72 absorb 6.5.
        {"at the core", true, {0, 0, 0}, {100, 90, 13, 13}, 93.5f},
        // Not a vehicle: nothing taken off the largest share.
        {"on the armour of a plain entity", false, {10, 0, 0}, {90, 100, 15, 15}, 90.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            d->pieceHealth[i] = 1000;
        // A zeroed vehicle is enough here; the rows differ just in whether the pointer is set.
        e->scr_vehicle = c.isVehicle ? &vehicle : nullptr;
        EXPECT_FLOAT_EQ(DestructibleRadiusDamage(e, c.blast, 100.0f, 0.0f, 100.0f, MOD_EXPLOSIVE, nullptr),
                        c.entityDamage);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(1000 - d->pieceHealth[i], c.lost[i]) << "piece " << i;
    }
    // The vehicle is a local and the constants are global, so neither change may outlast the test.
    e->scr_vehicle = nullptr;
    scr_const.left_tread = savedLeft;
    scr_const.right_tread = savedRight;
}
TEST_F(DestructibleDamageTest, ABaseWhoseNewStageIsAPropIsLaunchedByItsHitsForce)
{
    DynEntCl_RegisterDvars();
    XModel* prop = Model("stub");
    PhysPreset preset{};
    // The preset is what makes the stage's model a prop. It is a local hung on a model that is
    // looked up by name, so it is taken off again at the end.
    prop->physPreset = &preset;
    SetPiece(0, 100, {0.5f, 0.0f}, "rig");
    pieces_[0].dmodels[1].model = prop;
    gentity_s* e = MakeDestructible();
    Destructible* d = e->destructible;
    const float point[3] = {1, 2, 3};
    const float dir[3] = {0, 0, 2};
    PhysConstraints hinged{};
    struct Case
    {
        const char* what;
        int health;
        int mod;
        PhysConstraints* wholeConstraints;
        float force; // along the direction as given; 0: no launch
    };
    // The blow of 60 takes the health from 100 to 40, past the 0.5 threshold and into the prop
    // stage; the row starting at 40 is there already. A launch is also refused when the whole
    // model has constraints.
    const Case cases[] = {
        {"a bullet into the prop stage", 100, MOD_RIFLE_BULLET, nullptr, 800.0f},
        {"a splash", 100, MOD_GRENADE_SPLASH, nullptr, 12500.0f},
        {"a burn", 100, MOD_BURNED, nullptr, 0.1f},
        {"any hit while the base is the prop", 40, MOD_MELEE, nullptr, 800.0f},
        {"a scratch in the whole stage", 100, MOD_RIFLE_BULLET, nullptr, 0.0f},
        {"a whole model with constraints", 100, MOD_RIFLE_BULLET, &hinged, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        d->pieceHealth[0] = static_cast<int16_t>(c.health);
        pieces_[0].dmodels[0].model->physConstraints = c.wholeConstraints;
        // A launch leaves TR_PHYSICS behind, so the trajectory is set back or the rows that expect
        // no launch would see the previous one.
        e->s.lerp.pos.trType = TR_STATIONARY;
        e->s.lerp.apos.trType = TR_STATIONARY;
        e->s.lerp.apos.trDelta[2] = 0.0f;
        // The damage depends on the row's label: renaming that row would turn its scratch of 1
        // into a blow of 60.
        const int damage = std::string(c.what) == "a scratch in the whole stage" ? 1 : 60;
        DamagePiece(e, 0, damage, point, dir, c.mod, false);
        if (c.force == 0.0f)
        {
            EXPECT_EQ(e->s.lerp.pos.trType, TR_STATIONARY);
            continue;
        }
        EXPECT_EQ(e->s.lerp.pos.trType, TR_PHYSICS);
        // The launch force travels in the angular delta and is not normalised: the direction is 2
        // along z, so a force of 800 shows as 1600. The linear delta holds the contact point.
        EXPECT_EQ(e->s.lerp.apos.trDelta[2], 2.0f * c.force);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(e->s.lerp.pos.trDelta[k], point[k]) << "the contact point";
    }
    pieces_[0].dmodels[0].model->physConstraints = nullptr;
    prop->physPreset = nullptr;
}
TEST_F(DestructibleDamageTest, AnEntityTakesItsRecordFromItsConfigStringAndGivesItBackWhenFreed)
{
    SetPiece(0, 250, {0.0f}, "stub");
    SetPiece(1, 50, {0.0f}, "helmet", "tag_arm");
    def_.name = "yard_crate";
    DB_AddXAsset(ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &def_});
    // The offset of 5 has to match the destructibleid set on the entity below; the string there
    // names the definition registered above.
    SV_SetConfigstring(CS_DESTRUCTIBLES + 5, "yard_crate");
    // Counted first, so the checks rest on the change and not on how many records were in use
    // before.
    const int inUse = Destructible_ServerCount();

    gentity_s* e = Ent(ET_GENERAL, "rig");
    e->s.un1.destructibleid = 5;
    e->s.lerp.eFlags |= EF_DESTRUCTIBLE_ENTITY;
    // The entity has no record yet, so this update has to find the definition, take a free record
    // and fill it.
    G_DObjUpdate(e);
    Destructible* d = e->destructible;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->entNum, e->s.number);
    EXPECT_STREQ(d->ddef->name, "yard_crate");
    // The entity's own health is taken from the base piece, 250.
    EXPECT_EQ(e->health, 250);
    EXPECT_EQ(ModelNames(e), (std::vector<std::string>{"stub", "helmet"}));
    EXPECT_EQ(Destructible_ServerCount(), inUse + 1);

    // A second update keeps the record.
    G_DObjUpdate(e);
    EXPECT_EQ(e->destructible, d);
    EXPECT_EQ(Destructible_ServerCount(), inUse + 1);

    G_FreeEntity(e);
    // The record is part of a table and not freed memory, so d can still be read here. It must be
    // marked free and let go of its definition before another entity takes it.
    EXPECT_EQ(d->entNum, DESTRUCTIBLE_FREE_ENTNUM);
    EXPECT_EQ(d->ddef, nullptr);
    EXPECT_EQ(Destructible_ServerCount(), inUse);
}
} // namespace
