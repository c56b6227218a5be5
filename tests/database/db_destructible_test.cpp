// Destructible definitions and constraint sets load from their stored layouts, models load the constraint
// sets they name, a missing definition takes the type's default, and a definition or set that the
// damage, the stages or the articulated bodies could not walk is refused with the asset it came in.
#include "support/fastfile_support.h"

#include "anim/xmodel.h"
#include "collision/cm_physconstraint.h"
#include "database/database.h"
#include "game_physics/destructible.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Loads zones through the fastfile loader and compares the registered assets with what was put in.
// The zones come from three places: bytes spelled out in HandWrittenZone, structures turned into a
// zone by FF_WriteZone, and files of the built disc. The hand-written one checks the stored layout
// without relying on the writer. In each case FF_LoadZoneBytes loads the zone first, and the
// assets are then looked up by name. The refusal test instead spoils one field at a time and
// expects the load to stop with an error naming the zone, the asset and the field.
class DestructibleLoadTest : public DatabaseTest
{
};

// The caller must read the header member that matches the type it asked for. A name that was never
// loaded can come back as the type's default, so a result that is not null does not prove that the
// asset itself was loaded.
XAssetHeader Find(XAssetType type, const char* name)
{
    return DB_FindXAssetHeader(type, name, false, 0);
}

// A stored script string is an index into its zone's list; after loading, the field holds an id
// that this call can turn into text.
const char* ScriptString(unsigned id)
{
    return SL_ConvertToString(id, SCRIPTINSTANCE_SERVER);
}

void PutFloat(std::vector<uint8_t>& c, float v)
{
    // The float goes through its bit pattern so that FF_PutU32 gives it the same byte order as the
    // integers.
    uint32_t bits;
    memcpy(&bits, &v, 4);
    FF_PutU32(c, bits);
}

// An enumeration's field holding a value the type has not, as a file may store it.
template <typename E> void SetStoredEnum(E& field, int value)
{
    static_assert(sizeof(E) == sizeof(int));
    // Copying the bytes avoids a cast, which is undefined for a value outside the range of an
    // enumeration that has no fixed underlying type. The assertion above keeps the copy within the
    // field.
    memcpy(&field, &value, sizeof(value));
}

// Zero bytes up to the record's stored size, from where the record began.
void PadTo(std::vector<uint8_t>& c, size_t start, size_t size)
{
    // resize also shortens, so a record that has already grown past its size would be cut here
    // without a message. Call this only while the record is still at or below the given size.
    c.resize(start + size, 0);
}

// The stored bytes written by hand at the layout's offsets: a definition of one piece hanging on a bone,
// whose first stage sends a notify and loops a sound when it is left, its constraint set inline with one
// hinge from the piece's bone to "parent".
std::vector<uint8_t> HandWrittenZone()
{
    std::vector<uint8_t> c;
    const uint32_t blocks[8] = {8192, 0, 0, 0, 8192, 0, 0, 0};
    FF_PutXFile(c, blocks);
    FF_PutU32(c, 2); // script strings
    FF_PutU32(c, DB_PTR_INLINE);
    FF_PutU32(c, 1); // assets
    FF_PutU32(c, DB_PTR_INLINE);
    // One marker for each of the two strings; their texts follow in the same order. Data behind an
    // inline marker comes after the record that holds the marker, in the order of the fields.
    FF_PutU32(c, DB_PTR_INLINE);
    FF_PutU32(c, DB_PTR_INLINE);
    FF_PutString(c, "tag_door");
    FF_PutString(c, "door_label");
    FF_PutU32(c, ASSET_TYPE_DESTRUCTIBLEDEF);
    FF_PutU32(c, DB_PTR_INLINE);

    // DestructibleDef, 20 bytes.
    FF_PutU32(c, DB_PTR_INLINE); // name
    FF_PutU32(c, 0);             // baseModel
    FF_PutU32(c, 1);             // numPieces
    FF_PutU32(c, DB_PTR_INLINE); // pieces
    FF_PutU32(c, 1);             // clientOnly
    // The name's text comes before the pieces because the name is the earlier of the two inline
    // fields.
    FF_PutString(c, "car");

    // DestructiblePiece, 248 bytes: five stages of 40, then the piece's own fields.
    const size_t piece = c.size();
    FF_PutU32(c, 0); // stage 0: model
    PutFloat(c, 0.5f);
    FF_PutU32(c, DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY);
    FF_PutU32(c, 0);             // breakEffect
    FF_PutU32(c, 0);             // breakSound
    FF_PutU32(c, DB_PTR_INLINE); // breakNotify
    FF_PutU32(c, DB_PTR_INLINE); // loopSound
    PadTo(c, piece, 40);         // spawn models
    FF_PutU32(c, 0);             // stage 1: model
    PutFloat(c, 0.25f);
    // The size is counted from the start of the piece, not of the stage: 5 stages of 40 bytes make
    // 200. This one call therefore finishes stage 1 and leaves stages 2 to 4 all zero.
    PadTo(c, piece, 200);
    FF_PutU32(c, DB_PTR_INLINE); // attachBone
    FF_PutU16(c, 0);             // attachBoneHash: the zone's "tag_door"
    c.push_back(0);              // parentPiece
    // Not zero on purpose: a loader that read parentPiece as more than one byte would pick this
    // up, and the test expects parent 0.
    c.push_back(0xAB);           // padding
    PutFloat(c, 0.0f);           // parentDamagePercent
    PutFloat(c, 0.75f);          // bulletDamageScale
    PutFloat(c, 2.0f);           // explosiveDamageScale
    PutFloat(c, 0.1f);           // entityDamageTransfer
    FF_PutU32(c, DB_PTR_INLINE); // physConstraints
    FF_PutU32(c, 300);           // health
    FF_PutU32(c, 0);             // damageSound
    FF_PutU32(c, 0);             // burnEffect
    FF_PutU32(c, 0);             // burnSound
    FF_PutU16(c, 1);             // enableLabel: the zone's "door_label"
    FF_PutU16(c, 0);
    // 200 bytes of stages, 8 for the bone, its string, the parent and the padding, 16 for four
    // floats, 20 for five words and 4 for the label with its padding make 248. A field missed
    // above shows here and not as a puzzling value after loading.
    EXPECT_EQ(c.size() - piece, 248u);
    // The piece's walk: its stages' texts, then its bone, then its constraint set.
    FF_PutString(c, "hood_off");
    FF_PutString(c, "car_idle");
    FF_PutString(c, "tag_door");

    // PhysConstraints, 2440 bytes: name, count, sixteen constraints of 152.
    const size_t set = c.size();
    FF_PutU32(c, DB_PTR_INLINE);
    FF_PutU32(c, 1);
    const size_t hinge = c.size();
    FF_PutU16(c, 0); // targetname
    FF_PutU16(c, 0);
    FF_PutU32(c, CONSTRAINT_HINGE);
    FF_PutU32(c, ATTACH_POINT_BONE);
    FF_PutU32(c, 0);
    FF_PutU16(c, 0);
    FF_PutU16(c, 0);
    FF_PutU32(c, DB_PTR_INLINE); // target_bone1
    FF_PutU32(c, ATTACH_POINT_WORLD);
    FF_PutU32(c, 0);
    FF_PutU16(c, 0);
    FF_PutU16(c, 0);
    FF_PutU32(c, DB_PTR_INLINE); // target_bone2
    for (float v : {1.0f, 2.0f, 3.0f})
        PutFloat(c, v); // offset
    // The offset ends at byte 52 of the constraint. The 40 bytes up to 92 are fields this test
    // leaves at zero, and the fifteen words that follow fill the record to exactly 152.
    PadTo(c, hinge, 92);
    FF_PutU32(c, 5);   // timeout
    FF_PutU32(c, 0);   // min_health
    FF_PutU32(c, 100); // max_health
    PutFloat(c, 0.0f); // distance
    PutFloat(c, 0.5f); // damp
    PutFloat(c, 3.0f); // power
    for (float v : {4.0f, 5.0f, 6.0f})
        PutFloat(c, v); // scale
    PutFloat(c, 7.0f);  // spin_scale
    PutFloat(c, -90.0f);
    PutFloat(c, 10.0f);
    FF_PutU32(c, 0);          // material
    FF_PutU32(c, 0xDEADBEEF); // the live constraint: never read
    FF_PutU32(c, 0);          // rope_index
    // 8 bytes of name and count plus 16 constraints of 152 make 2440. All sixteen are stored
    // whatever the count says, so the fifteen unused ones are written as zeros.
    PadTo(c, set, 2440);
    FF_PutString(c, "door_hinge");
    FF_PutString(c, "tag_door");
    FF_PutString(c, "parent");
    // Fifteen unused constraints with no texts.
    return c;
}

TEST_F(DestructibleLoadTest, AHandWrittenDefinitionAndItsConstraintSetLoadEveryField)
{
    FF_LoadZoneBytes(FF_WrapFile(HandWrittenZone()), "z");
    const DestructibleDef* def = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "car").destructibleDef;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->baseModel, nullptr);
    EXPECT_EQ(def->numPieces, 1);
    EXPECT_EQ(def->clientOnly, 1);
    const DestructiblePiece& p = def->pieces[0];
    EXPECT_EQ(p.dmodels[0].breakHealth, 0.5f);
    EXPECT_EQ(p.dmodels[0].flags, DESTRUCTIBLE_STAGE_EXPLOSIVE_ONLY);
    EXPECT_STREQ(p.dmodels[0].breakNotify, "hood_off");
    EXPECT_STREQ(p.dmodels[0].loopSound, "car_idle");
    EXPECT_EQ(p.dmodels[1].breakHealth, 0.25f);
    EXPECT_EQ(p.dmodels[1].breakNotify, nullptr);
    EXPECT_STREQ(p.attachBone, "tag_door");
    // The bone is stored twice, as plain text and as a script string, and the two are loaded
    // separately, so both are checked.
    EXPECT_STREQ(ScriptString(p.attachBoneHash), "tag_door");
    EXPECT_EQ(p.parentPiece, 0);
    EXPECT_EQ(p.bulletDamageScale, 0.75f);
    EXPECT_EQ(p.explosiveDamageScale, 2.0f);
    EXPECT_EQ(p.entityDamageTransfer, 0.1f);
    EXPECT_EQ(p.health, 300);
    EXPECT_STREQ(ScriptString(p.enableLabel), "door_label");

    const PhysConstraints* set = p.physConstraints;
    ASSERT_NE(set, nullptr);
    // A set stored inline in a piece is still registered as an asset of its own, and the piece
    // points at that registered set.
    EXPECT_EQ(set, Find(ASSET_TYPE_PHYSCONSTRAINTS, "door_hinge").physConstraints);
    EXPECT_EQ(set->count, 1u);
    const PhysConstraint& h = set->data[0];
    EXPECT_EQ(h.type, CONSTRAINT_HINGE);
    EXPECT_EQ(h.attach_point_type1, ATTACH_POINT_BONE);
    EXPECT_STREQ(h.target_bone1, "tag_door");
    EXPECT_STREQ(h.target_bone2, "parent");
    EXPECT_EQ(h.offset[2], 3.0f);
    EXPECT_EQ(h.timeout, 5);
    EXPECT_EQ(h.max_health, 100);
    EXPECT_EQ(h.damp, 0.5f);
    EXPECT_EQ(h.power, 3.0f);
    EXPECT_EQ(h.scale[0], 4.0f);
    EXPECT_EQ(h.scale[2], 6.0f);
    EXPECT_EQ(h.spin_scale, 7.0f);
    EXPECT_EQ(h.minAngle, -90.0f);
    EXPECT_EQ(h.maxAngle, 10.0f);
    // The file holds 0xDEADBEEF in this field, so the zero shows that a stored handle does not get
    // through to the loaded constraint.
    EXPECT_EQ(h.constraintHandle, 0u);
    EXPECT_EQ(set->data[1].target_bone1, nullptr);
}

// A model names its constraint set, and a definition names the model, the set and each other's assets
// by the aliases of the assets loaded before it in the zone.
TEST_F(DestructibleLoadTest, ModelsAndPiecesReachTheAssetsTheyName)
{
    PhysConstraints sign = {"sign_chain", 1, {}};
    sign.data[0].type = CONSTRAINT_FAKE_SHAKE;
    sign.data[0].power = 2.0f;
    XModel model = {};
    model.name = "sign";
    model.physConstraints = &sign;
    XModel plank = {};
    plank.name = "plank";
    DestructiblePiece pieces[2] = {};
    pieces[0].health = 100;
    // The empty slot between the two planks checks that a null spawn model keeps its place and
    // does not end or shift the list.
    pieces[0].dmodels[0] = {&model, 0.5f, 0, nullptr, nullptr, nullptr, nullptr, {&plank, nullptr, &plank}};
    pieces[0].dmodels[1].model = &plank;
    pieces[1].health = 50;
    pieces[1].parentPiece = 0;
    pieces[1].parentDamagePercent = 0.5f;
    // The same set that the model names, so after loading both must lead to one asset and not to
    // two copies.
    pieces[1].physConstraints = &sign;
    DestructibleDef def = {"sign_def", &model, 2, pieces, 0};

    FFZone zone;
    // Pieces in this zone leave their script strings at 0, which has to mean no string here. In
    // the hand-written zone index 0 is a real one, "tag_door".
    zone.firstStringNull = true;
    zone.scriptStrings = {""};
    // The order matters: the definition comes last so that its pointers can refer to assets
    // already in the zone. The constraint set is not listed, because it comes in with the model
    // that names it.
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &plank}},
                   {ASSET_TYPE_XMODEL, {.model = &model}},
                   {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &def}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");

    XModel* loadedModel = Find(ASSET_TYPE_XMODEL, "sign").model;
    XModel* loadedPlank = Find(ASSET_TYPE_XMODEL, "plank").model;
    const DestructibleDef* d = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "sign_def").destructibleDef;
    ASSERT_NE(d, nullptr);
    ASSERT_NE(loadedModel->physConstraints, nullptr);
    EXPECT_STREQ(loadedModel->physConstraints->name, "sign_chain");
    EXPECT_EQ(loadedModel->physConstraints->data[0].type, CONSTRAINT_FAKE_SHAKE);
    EXPECT_EQ(loadedModel->physConstraints->data[0].power, 2.0f);
    EXPECT_EQ(d->baseModel, loadedModel);
    EXPECT_EQ(d->pieces[0].dmodels[0].model, loadedModel);
    EXPECT_EQ(d->pieces[0].dmodels[0].spawnModel[0], loadedPlank);
    EXPECT_EQ(d->pieces[0].dmodels[0].spawnModel[1], nullptr);
    EXPECT_EQ(d->pieces[0].dmodels[0].spawnModel[2], loadedPlank);
    EXPECT_EQ(d->pieces[0].dmodels[1].model, loadedPlank);
    EXPECT_EQ(d->pieces[1].physConstraints, loadedModel->physConstraints);
    EXPECT_EQ(d->pieces[1].parentDamagePercent, 0.5f);
}

TEST_F(DestructibleLoadTest, AMissingDefinitionTakesTheDefaultOfTheEmptyName)
{
    XModel model = {};
    model.name = "void";
    DestructiblePiece piece = {};
    piece.health = 100;
    piece.dmodels[0].model = &model;
    DestructibleDef def = {"", nullptr, 1, &piece, 0};
    FFZone zone;
    zone.firstStringNull = true;
    zone.scriptStrings = {""};
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &model}},
                   {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &def}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "defaults");

    const DestructibleDef* missing = Find(ASSET_TYPE_DESTRUCTIBLEDEF, "no_such_def").destructibleDef;
    ASSERT_NE(missing, nullptr);
    // The result carries the name that was asked for but the pieces of the default, so its name
    // cannot tell it from a real definition. DB_IsXAssetDefault can.
    EXPECT_STREQ(missing->name, "no_such_def");
    EXPECT_EQ(missing->numPieces, 1);
    EXPECT_EQ(missing->pieces[0].dmodels[0].model, Find(ASSET_TYPE_XMODEL, "void").model);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_DESTRUCTIBLEDEF, "no_such_def"));
}

// Each case spoils one field of a definition of three pieces (piece 1 shares piece 0's damage) or of its
// constraint set of two, which the definition's zone otherwise loads.
struct Refusal
{
    const char* name;
    // Changes a fresh, valid definition and set just before they are written to a zone.
    std::function<void(DestructibleDef&, PhysConstraints&)> spoil;
    // The words the error uses for the asset's type. Null means that the zone must load, and then
    // asset and field are not used.
    const char* kind;
    const char* asset;
    // The field as the error spells it, which can be less exact than the member spoiled: a bad
    // attach_point_type2 is reported as "attach_point_type".
    const char* field;
};

TEST_F(DestructibleLoadTest, WhatTheDamageStagesOrBodiesCouldNotWalkIsRefusedByName)
{
    // Comparisons with a NaN are false, so a range check written as "below the minimum or above
    // the maximum" would let it through. That is why it has cases apart from infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const char* def = "destructible definition";
    const char* set = "physics constraints";
    const Refusal cases[] = {
        {"none", [](DestructibleDef&, PhysConstraints&) {}, nullptr, nullptr, nullptr},
        {"ring ended by a zero share",
         [](DestructibleDef& d, PhysConstraints&)
         {
             // Pieces 0 and 1 now name each other as parent, but piece 0 passes on a share of
             // zero. Damage stops there, the walk ends, and the zone must load.
             d.pieces[0].parentPiece = 1;
             d.pieces[0].parentDamagePercent = 0.0f;
         },
         nullptr, nullptr, nullptr},
        {"33 pieces", [](DestructibleDef& d, PhysConstraints&) { d.numPieces = 33; }, def, "car",
         "numPieces"},
        {"negative pieces",
         [](DestructibleDef& d, PhysConstraints&)
         {
             // The piece pointer is null as well, yet the error must name numPieces: the count is
             // judged before the pointer.
             d.numPieces = -1;
             d.pieces = nullptr;
         },
         def, "car", "numPieces"},
        {"pieces missing", [](DestructibleDef& d, PhysConstraints&) { d.pieces = nullptr; }, def, "car",
         "pieces"},
        {"health past 16 bits", [](DestructibleDef& d, PhysConstraints&) { d.pieces[2].health = 32768; }, def,
         "car", "pieces[2].health"},
        {"negative health", [](DestructibleDef& d, PhysConstraints&) { d.pieces[0].health = -1; }, def, "car",
         "pieces[0].health"},
        {"parent outside", [](DestructibleDef& d, PhysConstraints&) { d.pieces[2].parentPiece = 3; }, def,
         "car", "pieces[2].parentPiece"},
        {"own parent",
         [](DestructibleDef& d, PhysConstraints&)
         {
             // The share has to be non-zero for this to be refused, since a zero share would end
             // the walk as in the second case.
             d.pieces[2].parentPiece = 2;
             d.pieces[2].parentDamagePercent = 0.5f;
         },
         def, "car", "pieces[2].parentPiece"},
        {"ring of two",
         [](DestructibleDef& d, PhysConstraints&)
         {
             // A share of -1 is not zero, so damage would go from piece 0 to 1 and back without
             // end. The error names the ring and not the negative share.
             d.pieces[0].parentPiece = 1;
             d.pieces[0].parentDamagePercent = -1.0f;
         },
         def, "car", "pieces[0].parentPiece"},
        {"share not a number",
         [nan](DestructibleDef& d, PhysConstraints&) { d.pieces[1].parentDamagePercent = nan; }, def, "car",
         "pieces[1].parentDamagePercent"},
        {"share above the whole",
         [](DestructibleDef& d, PhysConstraints&) { d.pieces[1].parentDamagePercent = 1.5f; }, def, "car",
         "pieces[1].parentDamagePercent"},
        {"bullet scale too large",
         [](DestructibleDef& d, PhysConstraints&) { d.pieces[0].bulletDamageScale = 1.0e6f; }, def, "car",
         "pieces[0].bulletDamageScale"},
        {"explosive scale infinite",
         [inf](DestructibleDef& d, PhysConstraints&) { d.pieces[0].explosiveDamageScale = -inf; }, def, "car",
         "pieces[0].explosiveDamageScale"},
        {"transfer not a number",
         [nan](DestructibleDef& d, PhysConstraints&) { d.pieces[2].entityDamageTransfer = nan; }, def, "car",
         "pieces[2].entityDamageTransfer"},
        {"threshold infinite",
         [inf](DestructibleDef& d, PhysConstraints&) { d.pieces[1].dmodels[4].breakHealth = inf; }, def,
         "car", "pieces[1].dmodels[4].breakHealth"},
        {"17 constraints", [](DestructibleDef&, PhysConstraints& s) { s.count = 17; }, set, "door_hinge",
         "count"},
        {"unknown kind", [](DestructibleDef&, PhysConstraints& s) { SetStoredEnum(s.data[1].type, 4); }, set,
         "door_hinge", "data[1].type"},
        {"unknown end",
         [](DestructibleDef&, PhysConstraints& s) { SetStoredEnum(s.data[0].attach_point_type2, 4); }, set,
         "door_hinge", "data[0].attach_point_type"},
        {"negative time-out", [](DestructibleDef&, PhysConstraints& s) { s.data[0].timeout = -1; }, set,
         "door_hinge", "data[0].timeout"},
        {"time-out past the timer", [](DestructibleDef&, PhysConstraints& s) { s.data[1].timeout = 2147484; },
         set, "door_hinge", "data[1].timeout"},
        {"damping not a number", [nan](DestructibleDef&, PhysConstraints& s) { s.data[0].damp = nan; }, set,
         "door_hinge", "data[0].damp"},
        {"offset infinite", [inf](DestructibleDef&, PhysConstraints& s) { s.data[1].offset[2] = inf; }, set,
         "door_hinge", "data[1].offset"},
    };
    for (const Refusal& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysConstraints constraints = {"door_hinge", 2, {}};
        constraints.data[0].type = CONSTRAINT_HINGE;
        constraints.data[0].target_bone1 = "door_jnt";
        constraints.data[0].target_bone2 = "parent";
        // The largest value whose thousandfold fits a signed 32-bit integer: 2147483000 is below
        // 2147483647, while the 2147484 of the refused case would give 2147484000.
        constraints.data[0].timeout = 2147483;
        constraints.data[1].type = CONSTRAINT_ACTUATOR;
        // All 33 exist although the definition uses 3, so the case that sets numPieces to 33 still
        // has real pieces behind its count.
        std::vector<DestructiblePiece> pieces(33);
        for (DestructiblePiece& p : pieces)
        {
            // The unspoiled values sit at or near the edge of what is accepted, so the first case
            // also proves that the checks are not too strict. 32767 loads here, and 32768 is
            // refused above.
            p.health = 32767;
            p.bulletDamageScale = p.explosiveDamageScale = 1000.0f;
            p.dmodels[0].breakHealth = -1000.0f;
        }
        // Zero is the lowest health accepted; the case with -1 is refused.
        pieces[0].health = 0;
        // Shares the whole damage with piece 0, the parent that a zeroed piece names. 1.0 is
        // accepted and 1.5 is refused.
        pieces[1].parentDamagePercent = 1.0f;
        pieces[1].physConstraints = &constraints;
        DestructibleDef d = {"car", nullptr, 3, pieces.data(), 0};
        // Runs after the valid values are set and before the zone is written, so exactly one
        // case's change reaches the loader.
        c.spoil(d, constraints);
        FFZone zone;
        zone.firstStringNull = true;
        zone.scriptStrings = {""};
        // The set is listed as an asset itself, ahead of the definition whose piece 1 refers to
        // it.
        zone.assets = {{ASSET_TYPE_PHYSCONSTRAINTS, {.physConstraints = &constraints}},
                       {ASSET_TYPE_DESTRUCTIBLEDEF, {.destructibleDef = &d}}};
        // The case's index in the table, so the first zone is "z0". This works because c is a
        // reference into cases; a copy would have an unrelated address.
        const std::string zoneName = "z" + std::to_string(&c - cases);
        if (!c.kind)
        {
            FF_LoadZoneBytes(FF_WriteZone(zone), zoneName.c_str());
            // Looks for the registered entry, since a header lookup might return a default for a
            // definition that did not load.
            EXPECT_NE(DB_FindXAssetEntry(ASSET_TYPE_DESTRUCTIBLEDEF, "car"), nullptr);
        }
        else
            EXPECT_COM_ERROR(ERR_DROP,
                             "Fastfile for zone '" + zoneName + "' holds " + c.kind + " '" + c.asset +
                                 "' with bad " + c.field + ".",
                             FF_LoadZoneBytes(FF_WriteZone(zone), zoneName.c_str()));
        // Every case uses the names "car" and "door_hinge" again, and a refused load stops part of
        // the way through. Without this reset, one case's leftovers could decide the next one's
        // result.
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
    }
}

// The disc as this build makes it (its committed zones are rebuilt from their sources).
class BuiltDiscDestructiblesTest : public DatabaseTest
{
  protected:
    void Load(const char* zone)
    {
        std::ifstream in(std::string(BRANDVELL_BUILT_DISC) + "/" + zone + ".ff", std::ios::binary);
        // The extra parentheses round the first iterator are needed: without them the line
        // declares a function and not a vector.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened gives an empty vector and fails here with the zone's name.
        // The ASSERT leaves only Load, so the test goes on without that zone.
        ASSERT_FALSE(bytes.empty()) << zone;
        FF_LoadZoneBytes(bytes, zone);
    }
    static const DestructibleDef* Def(const char* name)
    {
        return DB_FindXAssetHeader(ASSET_TYPE_DESTRUCTIBLEDEF, name, false, 0).destructibleDef;
    }
};

TEST_F(BuiltDiscDestructiblesTest, TheYardsCarBreaksInStagesHangsItsDoorsAndThrowsItsWreck)
{
    // This zone holds the defaults that the last test looks up, and it is the first one loaded
    // here too.
    Load("code_post_gfx");
    Load("common");
    Load("sample_yard");
    const DestructibleDef* car = Def("sample_yard_car");
    ASSERT_NE(car, nullptr);
    // An ASSERT and not an EXPECT, because the checks below index pieces up to 8.
    ASSERT_EQ(car->numPieces, 9);
    ASSERT_NE(car->baseModel, nullptr);
    EXPECT_STREQ(car->baseModel->name, "sample_yard_car");
    // The base: three stages, the last a wreck with a preset and a loop, the first without a set, so a
    // blow on the wreck launches it; it burns with an effect.
    const DestructiblePiece& body = car->pieces[0];
    EXPECT_EQ(body.attachBone, nullptr);
    EXPECT_EQ(body.attachBoneHash, 0);
    ASSERT_NE(body.dmodels[2].model, nullptr);
    // Stages are counted up to the first one without a model, so the null in slot 3 makes this a
    // piece of three stages.
    EXPECT_EQ(body.dmodels[3].model, nullptr);
    EXPECT_EQ(body.dmodels[0].model->physPreset, nullptr);
    EXPECT_EQ(body.dmodels[0].model->physConstraints, nullptr);
    ASSERT_NE(body.dmodels[2].model->physPreset, nullptr);
    EXPECT_STREQ(body.dmodels[2].loopSound, "dest_car_fire_loop");
    EXPECT_NE(body.burnEffect, nullptr);
    EXPECT_NE(body.dmodels[1].breakEffect, nullptr);
    EXPECT_NE(body.dmodels[1].breakSound, nullptr);
    EXPECT_STREQ(body.dmodels[0].breakNotify, "body_dented");
    EXPECT_EQ(body.enableLabel, 0);
    // The hood launches what breaks off; the doors hang on hinges that time out; the glass has a label.
    const DestructiblePiece& hood = car->pieces[1];
    EXPECT_STREQ(ScriptString(hood.attachBoneHash), "tag_hood");
    ASSERT_NE(hood.physConstraints, nullptr);
    EXPECT_EQ(hood.physConstraints->data[0].type, CONSTRAINT_LAUNCH);
    for (int door : {2, 3})
    {
        // The doors get their constraint set from their model, while the hood above has its set on
        // the piece itself.
        const XModel* model = car->pieces[door].dmodels[0].model;
        ASSERT_NE(model->physConstraints, nullptr) << door;
        const PhysConstraint& hinge = model->physConstraints->data[0];
        EXPECT_EQ(hinge.type, CONSTRAINT_HINGE);
        // The hinge must name the bone its own piece hangs on and join it to "parent", which for
        // both doors is the body, piece 0.
        EXPECT_STREQ(hinge.target_bone1, car->pieces[door].attachBone);
        EXPECT_STREQ(hinge.target_bone2, "parent");
        EXPECT_EQ(hinge.timeout, 5);
        EXPECT_NE(model->physPreset, nullptr);
        EXPECT_EQ(car->pieces[door].parentPiece, 0);
    }
    for (int wheel = 4; wheel < 8; ++wheel)
        EXPECT_NE(car->pieces[wheel].dmodels[0].model->physPreset, nullptr) << wheel;
    EXPECT_STREQ(ScriptString(car->pieces[8].enableLabel), "car_glass");

    const DestructibleDef* crate = Def("sample_yard_dest_crate");
    ASSERT_EQ(crate->numPieces, 1);
    // The whole crate has no physics preset; the part it spawns when it breaks has one.
    EXPECT_EQ(crate->pieces[0].dmodels[0].model->physPreset, nullptr);
    EXPECT_NE(crate->pieces[0].dmodels[0].spawnModel[0]->physPreset, nullptr);

    const DestructibleDef* sign = Def("sample_yard_sign");
    ASSERT_EQ(sign->numPieces, 2);
    ASSERT_NE(sign->pieces[1].physConstraints, nullptr);
    // The sign's set is on the piece, as with the hood, but it shakes the piece and does not
    // launch it.
    EXPECT_EQ(sign->pieces[1].physConstraints->data[0].type, CONSTRAINT_FAKE_SHAKE);
    EXPECT_STREQ(ScriptString(sign->pieces[1].attachBoneHash), "tag_sign");
}

TEST_F(BuiltDiscDestructiblesTest, TheFirstZoneHoldsTheDefaultsOfAMissingDefinitionAndConstraintSet)
{
    Load("code_post_gfx");
    const DestructibleDef* missing = Def("no_such_def");
    ASSERT_NE(missing, nullptr);
    ASSERT_EQ(missing->numPieces, 1);
    EXPECT_STREQ(missing->pieces[0].dmodels[0].model->name, "void");
    EXPECT_EQ(missing->pieces[0].enableLabel, 0);
    const PhysConstraints* set =
        DB_FindXAssetHeader(ASSET_TYPE_PHYSCONSTRAINTS, "no_such_set", false, 0).physConstraints;
    ASSERT_NE(set, nullptr);
    // The default set is a real asset with no constraints, so code that walks a missing set finds
    // nothing to do and needs no null check for it.
    EXPECT_EQ(set->count, 0u);
}
} // namespace
