// The level's props, their pieces and constraints written into a clip map's fast file, loaded back, and
// refused by the map's checks when they name what the level does not hold.
#include "tests/collision/cm_fixture.h"

#include "collision/cm_physconstraint.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "core/surface_types.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "database/db_local.h"
#include "effects/fx_dynent.h"
#include "effects/fx_types.h"
#include "render/r_world.h"
#include "support/box_model.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"
#include "tools/ff_writer.h"
#include "tools/xmodel_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Builds a small level with props in memory, writes it as a fast file, and checks the bytes, the
// loaded clip map and the messages of refused ones; the last test reads the sample disc's zones
// instead. PropLevel owns the arrays and its Zone() hands the writer plain pointers to them, so a
// level has to outlive the write. Loading a zone and CM_LoadMap are separate steps: the first
// reads the records, the second checks them and fills the global cm. The fixture resets the
// database, physical memory and hunk around each test, because cm and the zones are shared state.
class ClipMapPropsTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
    }
    // The clip map goes first, while the zone its records were loaded from still stands; only then
    // are the database, the hunk and physical memory reset underneath it.
    void TearDown() override
    {
        CM_Shutdown();
        DatabaseTest::TearDown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }
};

// One placed prop and then the spare slots, 257 in all. The definitions, poses, client states and
// client links of model props have this many entries; the server arrays hold the placed prop
// alone.
constexpr int kModelSlots = 1 + DYNENT_SPARE_MODELS;

// A sample map (with two inline models) carrying one model prop, one brush prop, their pieces and a rope
// from the model prop to the world; every record has values no other record shares.
struct PropLevel
{
    // Keeps the built map's storage alive, because record is a plain copy that still points into
    // it. The members below also hold each other's addresses (the piece names model, the
    // definitions name pieces and preset), so a PropLevel is used where it was constructed and not
    // moved.
    std::unique_ptr<CMB_Map> map;
    clipMap_t record = {};
    PhysPreset preset = {};
    OneBoneBoxModel crateModel{"props_crate", {{-12, -12, -12}, {12, 12, 12}, 0, CONTENTS_SOLID, 21 << 20}, 21.0f};
    XModel& model = crateModel.model;
    XModelPiece piece = {};
    XModelPieces pieces = {};
    std::vector<DynEntityDef> defs[DYNENT_DRAW_COUNT];
    std::vector<DynEntityPose> poses[DYNENT_DRAW_COUNT];
    std::vector<DynEntityClient> clients[DYNENT_DRAW_COUNT];
    std::vector<DynEntityServer> servers[DYNENT_DRAW_COUNT];
    std::vector<DynEntityColl> colls[DYNENT_COLL_COUNT];
    PhysConstraint constraint = {};

    PropLevel()
    {
        // Two inline models and the world's own make three, so a brush prop may name models 1 and
        // 2; the refusal cases below count "of 3".
        map = CMB_Build(CMB_SampleDescription(2, 10));
        CMB_Install(map.get());
        // The copy has to be taken between the install and the shutdown. Shutting down afterwards
        // leaves cm empty, so what a test later finds there came from its own load.
        record = cm;
        CM_Shutdown();

        preset.name = "props_wood";
        preset.mass = 30.0f;
        preset.friction = 0.8f;

        piece = {&model, {1.5f, -2.0f, 4.25f}};
        pieces = {"props_crate_planks", 1, &piece};

        defs[DYNENT_DRAW_MODEL].assign(kModelSlots, DynEntityDef{});
        // This reference stays good because the vector is not resized again in the constructor.
        DynEntityDef& crate = defs[DYNENT_DRAW_MODEL][0];
        crate.type = DYNENT_TYPE_DESTRUCT;
        // The quaternion is of unit length (0.36 + 0.64 = 1) and turns about z only, so an offset
        // straight up the prop stays straight up in the world.
        crate.pose = {{0.0f, 0.0f, 0.6f, 0.8f}, {100.0f, -50.0f, 12.0f}};
        crate.xModel = &model;
        crate.destroyPieces = &pieces;
        crate.physPreset = &preset;
        crate.physConstraints[0] = 0;
        // Zero is a valid constraint index, so an unused entry has to be set to the "none" value
        // explicitly; left at its zero initialiser it would name constraint 0, the rope. The spare
        // slots below get the same treatment.
        std::fill(crate.physConstraints + 1, crate.physConstraints + 4, DYNENT_NO_CONSTRAINT);
        crate.health = 40;
        crate.mass = {{0.5f, 0.0f, -1.0f}};
        crate.flags = DYNENT_DEF_START_PHYSICS | DYNENT_DEF_BUOYANT;
        crate.contents = CONTENTS_SOLID;
        crate.targetname = 1;
        for (DynEntityDef& spare : defs[DYNENT_DRAW_MODEL])
            if (&spare != &crate)
                std::fill(spare.physConstraints, spare.physConstraints + 4, DYNENT_NO_CONSTRAINT);
        DynEntityDef plate = {};
        plate.type = DYNENT_TYPE_CLUTTER;
        plate.pose = {{0.0f, 0.0f, 0.0f, 1.0f}, {-300.0f, 20.0f, 0.0f}};
        plate.brushModel = 1;
        plate.physicsBrushModel = 2;
        plate.physPreset = &preset;
        std::fill(plate.physConstraints, plate.physConstraints + 4, DYNENT_NO_CONSTRAINT);
        plate.health = -1;
        plate.contents = CONTENTS_SOLID;
        defs[DYNENT_DRAW_BRUSH] = {plate};

        poses[DYNENT_DRAW_MODEL].assign(kModelSlots, DynEntityPose{});
        // Each state record differs from the definition's pose and from the others by small
        // amounts, so that a search for its bytes in the content can match in one place only.
        poses[DYNENT_DRAW_MODEL][0] = {{{0.0f, 0.0f, 0.0f, 1.0f}, {101.0f, -49.0f, 13.0f}}, 20.75f};
        poses[DYNENT_DRAW_BRUSH] = {{{{0.5f, 0.5f, 0.5f, 0.5f}, {-301.0f, 21.0f, 2.0f}}, 96.5f}};
        clients[DYNENT_DRAW_MODEL].assign(kModelSlots, DynEntityClient{});
        clients[DYNENT_DRAW_MODEL][0] = {7, DYNENT_CL_ACTIVE, 0x1234, 40, 1500, 250};
        clients[DYNENT_DRAW_BRUSH] = {{0, DYNENT_CL_VISIBLE, 0x0102, -1, 0, 0}};
        servers[DYNENT_DRAW_MODEL] = {{DYNENT_SV_ALIVE, 40}};
        servers[DYNENT_DRAW_BRUSH] = {{DYNENT_SV_LINKED, -3}};
        colls[DYNENT_COLL_CLIENT_MODEL].assign(kModelSlots, DynEntityColl{});
        colls[DYNENT_COLL_CLIENT_MODEL][0] = {3, 2, {88, -62, 0}, {112, -38, 24}, CONTENTS_SOLID};
        colls[DYNENT_COLL_CLIENT_BRUSH] = {{4, 0, {-364, -44, 0}, {-236, 84, 8}, CONTENTS_SOLID}};
        colls[DYNENT_COLL_SERVER_MODEL] = {{5, 0, {87, -63, -1}, {113, -37, 25}, CONTENTS_SOLID}};
        colls[DYNENT_COLL_SERVER_BRUSH] = {{6, 1, {-365, -45, -1}, {-235, 85, 9}, CONTENTS_SOLID}};

        constraint.targetname = 2;
        constraint.type = CONSTRAINT_ROPE;
        constraint.attach_point_type1 = ATTACH_POINT_DYNENT;
        constraint.target_index1 = 0;
        constraint.target_bone1 = "tag_top";
        constraint.attach_point_type2 = ATTACH_POINT_WORLD;
        constraint.target_index2 = -1;
        for (int k = 0; k < 3; ++k)
        {
            // The first end is 12 above the prop's origin in its own space, which is z = 24 in the
            // world. The second is a world point 60 above the origin, at z = 72. The difference is
            // the rope's distance of 48, so it starts taut.
            constraint.pos[k] = k == 2 ? 12.0f : 0.0f;
            constraint.pos2[k] = crate.pose.origin[k] + (k == 2 ? 60.0f : 0.0f);
            constraint.scale[k] = 1.0f;
        }
        constraint.min_health = 30;
        constraint.max_health = 1000;
        constraint.distance = 48.0f;
        constraint.damp = 0.25f;
        constraint.rope_index = 3;
        // Live state: never written, never read.
        constraint.constraintHandle = 0xDEADBEEF;
        // Comes last because it takes the addresses of the vectors' storage, which the assignments
        // above allocate.
        Point();
    }

    // The record names the arrays (again after a case resized them).
    void Point()
    {
        // The model counts cover placed props only: they stay at 1 although the client-side model
        // arrays hold 257 entries. The brush counts follow the definitions vector, and client and
        // server must agree or the map is refused.
        record.originalDynEntCount = 1;
        const uint16_t brushes = (uint16_t)defs[DYNENT_DRAW_BRUSH].size();
        record.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 1;
        record.dynEntCount[DYNENT_COLL_SERVER_MODEL] = 1;
        record.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = brushes;
        record.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = brushes;
        for (int d = 0; d < DYNENT_DRAW_COUNT; ++d)
        {
            record.dynEntDefList[d] = defs[d].data();
            record.dynEntPoseList[d] = poses[d].data();
            record.dynEntClientList[d] = clients[d].data();
            record.dynEntServerList[d] = servers[d].data();
        }
        for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
            record.dynEntCollList[c] = colls[c].data();
        record.num_constraints = 1;
        record.constraints = &constraint;
    }

    FFZone Zone()
    {
        FFZone zone;
        // The records hold indices into this list: targetname 1 on the crate is "rope_crate" and 2
        // on the constraint is "rope_1".
        zone.scriptStrings = {"tag_origin", "rope_crate", "rope_1"};
        // The order matters: the map comes last so that the preset and model it names are already
        // placed when it is written and can be stored as references to them.
        zone.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &preset}},
                       {ASSET_TYPE_XMODEL, {.model = &model}},
                       {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
        return zone;
    }
};

// The content is big-endian whatever machine runs the test, so the high byte goes first: 0x1234
// becomes 0x12, 0x34.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out.push_back((uint8_t)(v >> (24 - 8 * b)));
}
void PutF32(std::vector<uint8_t>& out, float f)
{
    // The float's bit pattern is copied into an integer and written by value, which gives the same
    // byte order as the integers; 1.0f goes out as 3F 80 00 00.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}
void PutF32s(std::vector<uint8_t>& out, std::initializer_list<float> fs)
{
    for (float f : fs)
        PutF32(out, f);
}

// Where the bytes stand in the content, 4-aligned after the zone's header; -1 when they do not, or stand
// more than once.
long FindOnce(const std::vector<uint8_t>& content, const std::vector<uint8_t>& bytes)
{
    // After a match the search resumes one byte further on, not past the whole match, so
    // overlapping repeats are noticed too. The callers' "at least 0" checks thus prove both that
    // the bytes are present and that they are unambiguous.
    long found = -1;
    for (auto it = content.begin();
         (it = std::search(it, content.end(), bytes.begin(), bytes.end())) != content.end(); ++it)
    {
        if (found >= 0)
            return -1;
        found = it - content.begin();
    }
    return found;
}

uint32_t U32At(const std::vector<uint8_t>& content, long at)
{
    // Each byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by
    // 24 would not fit a signed int. There is no range check, so the caller passes an offset with
    // four bytes behind it.
    return (uint32_t)content[at] << 24 | (uint32_t)content[at + 1] << 16 | (uint32_t)content[at + 2] << 8 |
           content[at + 3];
}

TEST_F(ClipMapPropsTest, PropsPiecesAndConstraintsAreWrittenByteForByteAndLoadBack)
{
    PropLevel level;
    // The uncompressed content is kept, because the same bytes are searched here and then wrapped
    // and loaded further down.
    const std::vector<uint8_t> content = FF_WriteInflated(level.Zone());

    // The model prop's definition, up to its model (an asset's code), then from its brush models.
    std::vector<uint8_t> defHead;
    // The type and the pose take 4 + 28 = 32 bytes, so the model's code stands at 32. The two
    // brush models, the effect and the pieces fill 36 to 47, the preset's code is at 48, and the
    // rest runs from 52 to the record's end at 84.
    PutU32(defHead, DYNENT_TYPE_DESTRUCT);
    PutF32s(defHead, {0.0f, 0.0f, 0.6f, 0.8f, 100.0f, -50.0f, 12.0f});
    std::vector<uint8_t> defTail;
    PutU16(defTail, 0);
    PutU16(defTail, 0);
    PutU32(defTail, 0);             // no destroy effect
    PutU32(defTail, DB_PTR_INLINE); // its pieces follow
    const long defAt = FindOnce(content, defHead);
    ASSERT_GE(defAt, 0);
    // The codes for the model and the preset depend on where the writer placed those assets, so
    // they are only required to be non-null, and the bytes around them are compared in separate
    // stretches.
    EXPECT_NE(U32At(content, defAt + 32), 0u); // the model, placed before the map
    EXPECT_TRUE(std::equal(defTail.begin(), defTail.end(), content.begin() + defAt + 36));
    EXPECT_NE(U32At(content, defAt + 48), 0u); // the preset
    // The four constraint entries are single bytes: index 0 for the rope, then 255 three times for
    // none.
    std::vector<uint8_t> defRest = {0, 255, 255, 255};
    PutU32(defRest, 40);
    PutF32s(defRest, {0.5f, 0.0f, -1.0f});
    PutU32(defRest, DYNENT_DEF_START_PHYSICS | DYNENT_DEF_BUOYANT);
    PutU32(defRest, CONTENTS_SOLID);
    PutU16(defRest, 1);
    PutU16(defRest, 0);
    EXPECT_TRUE(std::equal(defRest.begin(), defRest.end(), content.begin() + defAt + 52));
    // The spare slots follow, each all zero but its constraint bytes.
    std::vector<uint8_t> spare(84, 0);
    // Bytes 52 to 55 are the constraint entries, the one part of a spare slot that is not zero.
    std::fill(spare.begin() + 52, spare.begin() + 56, 255);
    for (int s = 1; s < kModelSlots; ++s)
        ASSERT_TRUE(std::equal(spare.begin(), spare.end(), content.begin() + defAt + 84 * s)) << s;

    // The pieces come after the definitions they belong to.
    // The list's record, its name's characters right after it, then its pieces.
    std::vector<uint8_t> piecesBytes;
    PutU32(piecesBytes, DB_PTR_INLINE);
    PutU32(piecesBytes, 1);
    PutU32(piecesBytes, DB_PTR_INLINE);
    const char planks[] = "props_crate_planks";
    // sizeof counts the terminating zero, so the terminator is part of the expected bytes.
    piecesBytes.insert(piecesBytes.end(), planks, planks + sizeof(planks));
    const long piecesAt = FindOnce(content, piecesBytes);
    // The definitions end at defAt + 84 * 257, and the pieces list may start exactly there, hence
    // the - 1 under a strict comparison.
    ASSERT_GT(piecesAt, defAt + 84 * kModelSlots - 1);
    std::vector<uint8_t> pieceOffset;
    PutF32s(pieceOffset, {1.5f, -2.0f, 4.25f});
    // A piece is its model's code and then its offset. The code cannot be predicted, so the offset
    // is searched for and the piece starts four bytes before it.
    const long pieceAt = FindOnce(content, pieceOffset) - 4;
    EXPECT_GT(pieceAt, piecesAt);
    EXPECT_NE(U32At(content, pieceAt), 0u);

    struct Golden
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each of these records is looked for on its own; the test does not fix where one stands
    // relative to another.
    std::vector<Golden> golden;
    {
        std::vector<uint8_t> b;
        PutF32s(b, {0.0f, 0.0f, 0.0f, 1.0f, 101.0f, -49.0f, 13.0f, 20.75f});
        golden.push_back({"model pose", b});
        b.clear();
        PutF32s(b, {0.5f, 0.5f, 0.5f, 0.5f, -301.0f, 21.0f, 2.0f, 96.5f});
        golden.push_back({"brush pose", b});
        b.clear();
        PutU32(b, 7);
        PutU16(b, DYNENT_CL_ACTIVE);
        PutU16(b, 0x1234);
        PutU32(b, 40);
        PutU16(b, 1500);
        PutU16(b, 250);
        golden.push_back({"model client", b});
        b.clear();
        PutU16(b, DYNENT_SV_LINKED);
        // The 16-bit flags are followed by two zero bytes that bring the health to a 4-byte
        // boundary. The health of -3 is stored in two's complement as FF FF FF FD.
        PutU16(b, 0);
        PutU32(b, (uint32_t)-3);
        golden.push_back({"brush server", b});
        b.clear();
        PutU16(b, 3);
        PutU16(b, 2);
        PutF32s(b, {88, -62, 0, 112, -38, 24});
        PutU32(b, CONTENTS_SOLID);
        golden.push_back({"client model link", b});
        b.clear();
        PutU16(b, 6);
        PutU16(b, 1);
        PutF32s(b, {-365, -45, -1, -235, 85, 9});
        PutU32(b, CONTENTS_SOLID);
        golden.push_back({"server brush link", b});
        b.clear();
        PutU16(b, 2);
        PutU16(b, 0);
        PutU32(b, CONSTRAINT_ROPE);
        PutU32(b, ATTACH_POINT_DYNENT);
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, DB_PTR_INLINE); // "tag_top"
        PutU32(b, ATTACH_POINT_WORLD);
        PutU32(b, (uint32_t)-1);
        PutU32(b, 0);
        PutU32(b, 0);
        // Four vectors in a row, of which the middle two are set: pos (0, 0, 12) and pos2 (100,
        // -50, 72), the crate's origin raised by 60.
        PutF32s(b, {0, 0, 0, 0, 0, 12, 100, -50, 72, 0, 0, 0});
        PutU32(b, 0);
        PutU32(b, 0);
        PutU32(b, 30);
        PutU32(b, 1000);
        PutF32s(b, {48.0f, 0.25f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f});
        PutU32(b, 0); // no material
        PutU32(b, 0); // the live constraint is not stored
        PutU32(b, 3);
        // Guards the hand-written list itself: a field left out or given the wrong width shows up
        // here rather than as a failed search.
        EXPECT_EQ(b.size(), 152u);
        golden.push_back({"constraint", b});
    }
    for (const Golden& g : golden)
        EXPECT_GE(FindOnce(content, g.bytes), 0) << g.what;

    FF_LoadZoneBytes(FF_WrapFile(content), "props");
    int checksum = 0;
    CM_LoadMap(level.record.name, &checksum);
    ASSERT_EQ(cm.originalDynEntCount, 1);
    const DynEntityDef& crate = cm.dynEntDefList[DYNENT_DRAW_MODEL][0];
    EXPECT_EQ(crate.type, DYNENT_TYPE_DESTRUCT);
    EXPECT_EQ(crate.pose.quat[3], 0.8f);
    EXPECT_EQ(crate.pose.origin[1], -50.0f);
    ASSERT_NE(crate.xModel, nullptr);
    // A different address shows that cm holds the loaded copy and not a pointer back into the
    // level the test built.
    EXPECT_NE(crate.xModel, &level.model);
    EXPECT_STREQ(crate.xModel->name, "props_crate");
    ASSERT_NE(crate.physPreset, nullptr);
    EXPECT_STREQ(crate.physPreset->name, "props_wood");
    EXPECT_EQ(crate.destroyFx, nullptr);
    ASSERT_NE(crate.destroyPieces, nullptr);
    EXPECT_STREQ(crate.destroyPieces->name, "props_crate_planks");
    ASSERT_EQ(crate.destroyPieces->numpieces, 1);
    // The piece and the prop name the same model, and after loading they must share one pointer
    // instead of having a copy each.
    EXPECT_EQ(crate.destroyPieces->pieces[0].model, crate.xModel);
    EXPECT_EQ(crate.destroyPieces->pieces[0].offset[2], 4.25f);
    EXPECT_EQ(crate.physConstraints[0], 0);
    EXPECT_EQ(crate.physConstraints[1], DYNENT_NO_CONSTRAINT);
    EXPECT_EQ(crate.health, 40);
    EXPECT_EQ(crate.mass.centerOfMass[2], -1.0f);
    EXPECT_EQ(crate.flags, DYNENT_DEF_START_PHYSICS | DYNENT_DEF_BUOYANT);
    // The loaded names need not keep the zone's own indices, so the test asks only that each is
    // set and that the prop's and the rope's differ.
    EXPECT_NE(crate.targetname, 0);
    // Reaches the last spare slot, index 256, to show that the whole array was stored and loaded
    // although the map's count says 1.
    EXPECT_EQ(cm.dynEntDefList[DYNENT_DRAW_MODEL][kModelSlots - 1].type, DYNENT_TYPE_INVALID);
    EXPECT_EQ(cm.dynEntDefList[DYNENT_DRAW_BRUSH][0].physicsBrushModel, 2);
    EXPECT_EQ(cm.dynEntPoseList[DYNENT_DRAW_BRUSH][0].radius, 96.5f);
    EXPECT_EQ(cm.dynEntClientList[DYNENT_DRAW_MODEL][0].lightingHandle, 0x1234);
    EXPECT_EQ(cm.dynEntServerList[DYNENT_DRAW_BRUSH][0].health, -3);
    EXPECT_EQ(cm.dynEntCollList[DYNENT_COLL_SERVER_BRUSH][0].linkMaxs[0], -235.0f);
    ASSERT_EQ(cm.num_constraints, 1);
    const PhysConstraint& rope = cm.constraints[0];
    EXPECT_EQ(rope.type, CONSTRAINT_ROPE);
    EXPECT_STREQ(rope.target_bone1, "tag_top");
    EXPECT_EQ(rope.target_bone2, nullptr);
    EXPECT_EQ(rope.target_index2, -1);
    EXPECT_EQ(rope.pos2[2], 72.0f);
    EXPECT_EQ(rope.distance, 48.0f);
    EXPECT_EQ(rope.constraintHandle, 0u);
    EXPECT_EQ(rope.rope_index, 3);
    EXPECT_NE(rope.targetname, 0);
    EXPECT_NE(rope.targetname, crate.targetname);
}

// A level without props keeps its arrays null, as every level before them did.
TEST_F(ClipMapPropsTest, ALevelWithoutPropsStoresNoArraysAndLoads)
{
    PropLevel level;
    // Counts and pointers are cleared together, since a count left above zero with a null array is
    // one of the things the map's checks refuse.
    level.record.originalDynEntCount = 0;
    std::fill(level.record.dynEntCount, level.record.dynEntCount + DYNENT_COLL_COUNT, 0);
    for (int d = 0; d < DYNENT_DRAW_COUNT; ++d)
        level.record.dynEntDefList[d] = nullptr, level.record.dynEntPoseList[d] = nullptr,
        level.record.dynEntClientList[d] = nullptr, level.record.dynEntServerList[d] = nullptr;
    std::fill(level.record.dynEntCollList, level.record.dynEntCollList + DYNENT_COLL_COUNT, nullptr);
    level.record.num_constraints = 0;
    level.record.constraints = nullptr;
    FF_LoadZoneBytes(FF_WriteZone(level.Zone()), "bare");
    int checksum = 0;
    CM_LoadMap(level.record.name, &checksum);
    EXPECT_EQ(cm.dynEntDefList[DYNENT_DRAW_MODEL], nullptr);
    EXPECT_EQ(cm.constraints, nullptr);
}

TEST_F(ClipMapPropsTest, PropsNamingWhatTheLevelDoesNotHoldAreRefused)
{
    using Spoil = std::function<void(PropLevel&)>;
    // These return references into the level handed to them, so a case changes the very records
    // that are about to be written.
    auto model = [](PropLevel& l) -> DynEntityDef& { return l.defs[DYNENT_DRAW_MODEL][0]; };
    auto brush = [](PropLevel& l) -> DynEntityDef& { return l.defs[DYNENT_DRAW_BRUSH][0]; };
    const struct
    {
        // Each case breaks one thing in an otherwise sound level and has its whole message
        // compared, so a check that fires early with a different complaint fails the case.
        const char* message; // after "Clip map '<name>' is corrupt: "
        Spoil spoil;
    } cases[] = {
        {"1 placed props but 2 client and 1 server models",
         [](PropLevel& l) { l.record.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 2; }},
        {"1 placed props but 1 client and 0 server models",
         [](PropLevel& l) { l.record.dynEntCount[DYNENT_COLL_SERVER_MODEL] = 0; }},
        {"1 client but 0 server brush props",
         [](PropLevel& l) { l.record.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = 0; }},
        {"no server model props for 1 props", [](PropLevel& l) { l.record.dynEntServerList[0] = nullptr; }},
        {"no client brush prop links for 1 props",
         [](PropLevel& l) { l.record.dynEntCollList[DYNENT_COLL_CLIENT_BRUSH] = nullptr; }},
        {"1 constraints", [](PropLevel& l) { l.record.constraints = nullptr; }},
        {"model prop 0 has type 0", [&](PropLevel& l) { model(l).type = DYNENT_TYPE_INVALID; }},
        {"brush prop 0 has type 3", [&](PropLevel& l) { brush(l).type = DYNENT_TYPE_COUNT; }},
        {"model prop 200 has type 7",
         [](PropLevel& l) { l.defs[DYNENT_DRAW_MODEL][200].type = (DynEntityType)7; }},
        {"model prop 0 has no physics preset", [&](PropLevel& l) { model(l).physPreset = nullptr; }},
        {"model prop 0 has no model", [&](PropLevel& l) { model(l).xModel = nullptr; }},
        {"brush prop 0 has models 0 and 2 of 3", [&](PropLevel& l) { brush(l).brushModel = 0; }},
        {"brush prop 0 has models 3 and 2 of 3", [&](PropLevel& l) { brush(l).brushModel = 3; }},
        {"brush prop 0 has models 1 and 3 of 3", [&](PropLevel& l) { brush(l).physicsBrushModel = 3; }},
        {"model prop 0 names constraint 1 of 1", [&](PropLevel& l) { model(l).physConstraints[2] = 1; }},
        {"constraint 0 has type 4", [](PropLevel& l) { l.constraint.type = (ConstraintType)4; }},
        {"constraint 0 has end 2 of attach type 4",
         [](PropLevel& l) { l.constraint.attach_point_type2 = (AttachPointType)4; }},
        // Ids 1 to 256 are the spare model slots, the brush prop's id 257.
        {"constraint 0 has end 1 on prop 1, which does not exist",
         [](PropLevel& l) { l.constraint.target_index1 = 1; }},
        {"constraint 0 has end 1 on prop 258, which does not exist",
         [](PropLevel& l) { l.constraint.target_index1 = 1 + DYNENT_SPARE_MODELS + 1; }},
        {"model prop 0 has 1 pieces", [](PropLevel& l) { l.pieces.pieces = nullptr; }},
        {"model prop 0 has piece 0 without a model", [](PropLevel& l) { l.piece.model = nullptr; }},
    };
    for (const auto& c : cases)
    {
        // Built afresh for each case, so that one case's damage does not carry over into the next.
        PropLevel level;
        c.spoil(level);
        int zone = 0;
        CaughtComError loading =
            CatchComError([&] { zone = FF_LoadZoneBytes(FF_WriteZone(level.Zone()), "spoiled"); });
        // The damaged zone has to load without error, which shows that the refusal below comes
        // from CM_LoadMap's checks and not from the reader.
        ASSERT_EQ(loading.message, "") << c.message;
        int checksum = 0;
        CaughtComError caught = CatchComError([&] { CM_LoadMap(level.record.name, &checksum); });
        EXPECT_EQ(caught.code, ERR_DROP) << c.message;
        EXPECT_EQ(caught.message,
                  "Clip map '" + std::string(level.record.name) + "' is corrupt: " + c.message);
        // Nothing holds the refused map, so its zone can go, and nothing walks its records.
        EXPECT_EQ(cm.isInUse, 0) << c.message;
        EXPECT_EQ(cm.dynEntDefList[DYNENT_DRAW_MODEL], nullptr) << c.message;
        EXPECT_EQ(cm.constraints, nullptr) << c.message;
        EXPECT_EQ(cm.numNodes, 0u) << c.message;
        // The clip map is shut down before its zone is unloaded, and both happen in every round,
        // so the next case can load a zone and a map of the same names.
        CM_Shutdown();
        DB_UnloadXZoneInternal(zone, true);
    }

    // The same rope on the brush prop, by its absolute id after every model slot, is sound.
    PropLevel level;
    // Absolute ids run through the model slots first: 0 is the crate, 1 to 256 are spare, and 257
    // is the first brush prop. With a single brush prop, 257 is also the last valid id, which is
    // why the case above uses 258.
    level.constraint.target_index1 = 1 + DYNENT_SPARE_MODELS;
    FF_LoadZoneBytes(FF_WriteZone(level.Zone()), "brush_rope");
    int checksum = 0;
    CM_LoadMap(level.record.name, &checksum);
    EXPECT_EQ(cm.isInUse, 1);
}

// Every prop array is read whole by its count, so one stored as a reference into another must leave its
// count there: a second map of the zone naming the first one's arrays, with two brush props to its one.
TEST_F(ClipMapPropsTest, APropArrayReferringToAShorterOneIsRefused)
{
    PropLevel level;
    // The copy keeps the first map's array pointers, so both maps name the same storage. Only the
    // name and the brush counts differ.
    clipMap_t second = level.record;
    second.name = "maps/second.d3dbsp";
    // Client and server are raised together, so the two still agree and the only thing wrong is
    // that the shared arrays hold one element.
    second.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 2;
    second.dynEntCount[DYNENT_COLL_SERVER_BRUSH] = 2;
    FFZone zone = level.Zone();
    zone.assets.push_back({ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &second}});
    // Here the load of the zone itself fails, before any CM_LoadMap: two elements asked of a
    // one-element array run past what the reference covers.
    CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WriteZone(zone), "two_maps"); });
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message, "Fastfile for zone 'two_maps' is corrupt or unreadable.");
}
} // namespace

namespace
{
void LoadDiscZone(const char* zone)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/" + zone + ".ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or unreadable file gives no bytes, so it fails here under its zone's name and
    // nothing is handed to the loader.
    ASSERT_FALSE(bytes.empty()) << zone;
    FF_LoadZoneBytes(bytes, zone);
}

// The prop's box in the world, standing as placed (turned only about +z, so its radius bounds it across).
void PropBox(const DynEntityDef& def, float* mins, float* maxs)
{
    // The largest half-width times a little over the square root of two bounds a corner at any
    // turn. With half-widths of 12 the corner is 16.9706 from the origin and the bound is 16.9716.
    const float across = std::max(std::max(-def.xModel->mins[0], def.xModel->maxs[0]),
                                  std::max(-def.xModel->mins[1], def.xModel->maxs[1])) *
                         1.4143f;
    for (int k = 0; k < 2; ++k)
    {
        mins[k] = def.pose.origin[k] - across;
        maxs[k] = def.pose.origin[k] + across;
    }
    mins[2] = def.pose.origin[2] + def.xModel->mins[2];
    maxs[2] = def.pose.origin[2] + def.xModel->maxs[2];
}

bool Overlaps(const float* mins, const float* maxs, const float* boxMins, const float* boxMaxs)
{
    for (int k = 0; k < 3; ++k)
        if (maxs[k] <= boxMins[k] || mins[k] >= boxMaxs[k])
            return false;
    return true;
}

TEST_F(ClipMapPropsTest, TheYardsPropsStandWhereItsRunsReachThemAndItsWorldFilesThemAll)
{
    const char* mapName = "maps/sample_yard.d3dbsp";
    int checksum = 0;
    CaughtComError caught = CatchComError(
        [&]
        {
            LoadDiscZone("code_post_gfx");
            LoadDiscZone("common");
            LoadDiscZone("sample_yard");
            CM_LoadMap(mapName, &checksum);
        });
    ASSERT_EQ(caught.message, "");
    // Without this the loop below could pass by checking no prop at all.
    ASSERT_GT(cm.originalDynEntCount, 0);
    EXPECT_NE(DB_FindXAssetHeader(ASSET_TYPE_FX, "destructibles/fx_dest_fire_trail_sm", false, -1).fx,
              nullptr);

    // The player's walk: the south room's middle from its west wall to the doorway and out to the
    // checkpoint, the doorway into the north room and the north room. No prop may stand in it.
    const float walks[][2][3] = {{{-1008, -60, 0}, {-300, 60, 100}},
                                 {{-780, 200, 0}, {-660, 300, 100}},
                                 {{-1008, 256, 0}, {-480, 640, 100}},
                                 {{-1008, -256, 0}, {-480, 240, 100}}};
    int destructs = 0, buoyant = 0, hanging = 0, flamerWood = 0;
    // Stops at the placed props. The spare slots after them have no model, which PropBox reads
    // without a check; for a placed prop CM_LoadMap has already refused a null one.
    for (unsigned id = 0; id < cm.originalDynEntCount; ++id)
    {
        const DynEntityDef& def = cm.dynEntDefList[DYNENT_DRAW_MODEL][id];
        float mins[3], maxs[3];
        PropBox(def, mins, maxs);
        for (const auto& walk : walks)
            EXPECT_FALSE(Overlaps(mins, maxs, walk[0], walk[1])) << "prop " << id << " in the walk";
        if (def.type == DYNENT_TYPE_DESTRUCT)
        {
            ++destructs;
            ASSERT_NE(def.destroyFx, nullptr);
            EXPECT_STREQ(def.destroyFx->name, "destructibles/fx_dest_crate");
            ASSERT_NE(def.destroyPieces, nullptr);
            EXPECT_GE(def.destroyPieces->numpieces, 3);
            for (int p = 0; p < def.destroyPieces->numpieces; ++p)
                EXPECT_STREQ(def.destroyPieces->pieces[p].model->name, "sample_yard_plank");
            EXPECT_TRUE(Com_SurfaceBurns(DynEnt_GetSurfaceType(&def)));
            EXPECT_GT(def.health, 0);
        }
        // Floating in the pool, its origin between the pool's floor and the water's surface.
        if (def.flags & DYNENT_DEF_BUOYANT)
            buoyant += def.pose.origin[0] > 300 && def.pose.origin[0] < 556 && def.pose.origin[1] > -800 &&
                       def.pose.origin[1] < -544 && def.pose.origin[2] > -96 && def.pose.origin[2] <= -8;
        // Against the south wall, either side of the flamethrower range's wall burst from (100, -720).
        // Its fire takes only to wood that burns.
        if (def.pose.origin[1] < -900 && std::abs(def.pose.origin[0] - 100) < 120 &&
            Com_SurfaceBurns(DynEnt_GetSurfaceType(&def)))
            ++flamerWood;
        // Only the first entry is looked at, and it is compared with the "none" value because
        // index 0 is a real constraint.
        if (def.physConstraints[0] != DYNENT_NO_CONSTRAINT)
        {
            const PhysConstraint& rope = cm.constraints[def.physConstraints[0]];
            EXPECT_EQ(rope.type, CONSTRAINT_ROPE);
            EXPECT_EQ(rope.attach_point_type1, ATTACH_POINT_DYNENT);
            // The link has to hold both ways: the prop names the constraint, and the constraint's
            // first end names the prop by its id.
            EXPECT_EQ(rope.target_index1, (int)id);
            EXPECT_EQ(rope.attach_point_type2, ATTACH_POINT_WORLD);
            // Taut from the start: the rope's length spans its two ends as the prop hangs.
            const float top = def.pose.origin[2] + rope.pos[2];
            EXPECT_FLOAT_EQ(rope.pos2[2] - top, rope.distance);
            // The prop must start above the rope's lower health limit.
            EXPECT_GT(def.health, rope.min_health);
            EXPECT_TRUE(def.flags & DYNENT_DEF_START_PHYSICS);
            ++hanging;
        }
    }
    EXPECT_EQ(destructs, 1);
    EXPECT_EQ(buoyant, 1);
    EXPECT_EQ(hanging, 1);
    EXPECT_EQ(flamerWood, 2);

    // The render world has a bit for every model slot and every brush prop in each cell's row.
    const GfxWorld* world = DB_FindXAssetHeader(ASSET_TYPE_GFXWORLD, mapName, false, -1).gfxWorld;
    ASSERT_NE(world, nullptr);
    // The model count includes the spare slots, unlike cm's own count of placed props, so that a
    // prop spawned into one later has its bit too.
    const unsigned counts[DYNENT_DRAW_TYPES] = {(unsigned)(cm.originalDynEntCount + DYNENT_SPARE_MODELS),
                                                cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH]};
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        EXPECT_EQ(world->dpvsDyn.dynEntClientCount[t], counts[t]) << t;
        // One bit per prop, rounded up to whole 32-bit words: 256 props need 8 words, 257 need 9
        // and none need 0. With a count of zero the row pointer has to be null.
        EXPECT_EQ(world->dpvsDyn.dynEntClientWordCount[t], (counts[t] + 31) / 32) << t;
        EXPECT_EQ(world->dpvsDyn.dynEntCellBits[t] != nullptr, counts[t] != 0) << t;
    }
}
} // namespace
