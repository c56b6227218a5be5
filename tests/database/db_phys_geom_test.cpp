// A model's physics geometry and collision map load from their stored layouts, and an entry the physics
// could not build a body from is refused where it enters, with the asset it came in.
#include "support/fastfile_support.h"

#include "anim/xmodel.h"
#include "database/database.h"
#include "tools/phys_geom_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace
{
// Writes a crate model and its preset as a zone, loads the bytes back, and compares the stored
// layout, the loaded records and the messages of refused loads with numbers worked out by hand.
// GeomModel owns the source records, and its zone points at them. PhysGeomLoadTest loads that zone
// and finds the model by name. The Put helpers spell out big-endian bytes, which Find looks for in
// the inflated content. Refusals run from a table whose rows alter the records before writing, the
// bytes after it, or both. The last test checks the builder's brush alone, without a zone.
struct GeomModel
{
    BuiltPhysGeomList geoms, collmap;
    XModel model{};
    PhysPreset preset = {"crate_wood", 0, 20.0f, 0.3f, 0.8f, 1, 1, nullptr, 0, 0, 0, 1};

    GeomModel()
    {
        PhysGeomEntry box, brush, cylinder;
        box.type = PHYS_GEOM_BUILT_BOX;
        box.halfLengths[0] = box.halfLengths[1] = box.halfLengths[2] = 8;
        brush.type = PHYS_GEOM_BUILT_BRUSH;
        // Three different half-lengths, so that swapped axes would show. With the offset of 10
        // along z the brush spans 10 - 6 = 4 to 10 + 6 = 16 there.
        brush.halfLengths[0] = 4;
        brush.halfLengths[1] = 5;
        brush.halfLengths[2] = 6;
        brush.offset[2] = 10;
        cylinder.type = PHYS_GEOM_BUILT_CYLINDER;
        // Two lengths are set here, yet the layout test expects 10, 3, 3 in the stored entry.
        cylinder.halfLengths[0] = 10;
        cylinder.halfLengths[1] = 3;
        cylinder.offset[0] = -2;
        BuildPhysGeomList(&geoms, {box, brush, cylinder});
        // PatchFloat finds the list by the first 1.5 in the written content, so no field stored
        // earlier may take this value.
        geoms.list.mass.centerOfMass[2] = 1.5f;
        PhysGeomEntry wall = brush;
        // Centred on z, the wall spans -6 to 6 where the other brush spans 4 to 16, which tells
        // the two loaded brushes apart.
        wall.offset[2] = 0;
        BuildPhysGeomList(&collmap, {wall});
        model.name = "crate";
        // These pointers lead into this same object, so a copied GeomModel would still refer to
        // the records of the one it came from.
        model.physPreset = &preset;
        model.physGeoms = &geoms.list;
        model.collmap = &collmap.list;
    }
    // The zone holds pointers and not copies: changes made to the records before writing reach the
    // file, and this object must outlive the zone.
    FFZone Zone()
    {
        FFZone zone;
        zone.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &preset}}, {ASSET_TYPE_XMODEL, {.model = &model}}};
        return zone;
    }
};

class PhysGeomLoadTest : public DatabaseTest
{
  protected:
    // The result is looked up in the registry after the load, so it is the loaded record and not
    // m.model, and the two can be compared.
    XModel* Load(GeomModel& m)
    {
        FF_LoadZoneBytes(FF_WriteZone(m.Zone()), "models");
        return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "crate", false, 0).model;
    }
};

// Appends the highest byte first whatever the host's byte order: 3 becomes 00 00 00 03.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out.push_back((uint8_t)(v >> (24 - 8 * b)));
}
// Stores the float's bit pattern and not its rounded value: 1.0f goes out as 3F 80 00 00.
void PutF(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(out, v);
}
void PutIdentity(std::vector<uint8_t>& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            PutF(out, r == c ? 1.0f : 0.0f);
}
// One entry takes 68 bytes: 4 for the brush, 4 for the type, 36 for the orientation and 12 each
// for offset and half-lengths. The brush word is 0 for none, or 0xFFFFFFFF when the brush's data
// follows in the stream.
void PutGeom(std::vector<uint8_t>& out, uint32_t brush, int type, const float* offset, const float* half)
{
    Put32(out, brush);
    Put32(out, (uint32_t)type);
    PutIdentity(out);
    for (int k = 0; k < 3; ++k)
        PutF(out, offset[k]);
    for (int k = 0; k < 3; ++k)
        PutF(out, half[k]);
}
// The result counts from the start of haystack even when from is given, so it can be compared with
// absolute positions. It is npos when nothing matches.
size_t Find(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle, size_t from = 0)
{
    auto it = std::search(haystack.begin() + (ptrdiff_t)from, haystack.end(), needle.begin(), needle.end());
    return it == haystack.end() ? std::string::npos : (size_t)(it - haystack.begin());
}

TEST_F(PhysGeomLoadTest, AListOfABoxABrushAndACylinderIsStoredAsLaidOut)
{
    GeomModel m;
    std::vector<uint8_t> content = FF_WriteInflated(m.Zone());

    // The list, its three entries, then the brush with its planes, sides and corners, in walk order.
    std::vector<uint8_t> expected;
    // The list's head is 20 bytes: the count at 0, the entries' pointer at 4 and the centre of
    // mass at 8, which puts its z at 16.
    Put32(expected, 3);
    Put32(expected, 0xFFFFFFFF);
    PutF(expected, 0);
    PutF(expected, 0);
    PutF(expected, 1.5f);
    const float zero[3] = {0, 0, 0}, boxHalf[3] = {8, 8, 8};
    const float brushAt[3] = {0, 0, 10}, brushHalf[3] = {4, 5, 6};
    const float cylAt[3] = {-2, 0, 0}, cylHalf[3] = {10, 3, 3};
    // The types are written as plain numbers, so renumbering the enumerators fails here instead of
    // quietly changing the file format.
    PutGeom(expected, 0, 1, zero, boxHalf);
    PutGeom(expected, 0xFFFFFFFF, 3, brushAt, brushHalf);
    PutGeom(expected, 0, 4, cylAt, cylHalf);
    // Offset minus and plus half-length: along z, 10 - 6 = 4 and 10 + 6 = 16.
    const float mins[3] = {-4, -5, 4}, maxs[3] = {4, 5, 16};
    for (float v : mins)
        PutF(expected, v);
    Put32(expected, 1); // solid
    for (float v : maxs)
        PutF(expected, v);
    Put32(expected, 6);          // sides
    Put32(expected, 0xFFFFFFFF); // they follow
    expected.insert(expected.end(), 12, 0); // axial materials
    Put32(expected, 0);                     // no adjacency
    expected.insert(expected.end(), 12 + 8, 0);
    Put32(expected, 8);          // corners
    Put32(expected, 0xFFFFFFFF); // they follow
    Put32(expected, 0);          // edges
    Put32(expected, 0xFFFFFFFF); // planes follow
    expected.insert(expected.end(), 8, 0);
    // Guards the hand-made bytes themselves: 20 for the head, 204 for three entries and 96 for the
    // brush, 320 in all.
    ASSERT_EQ(expected.size(), 20u + 3 * 68 + 96);
    // The planes' data comes straight after the brush, ahead of the sides, although the sides'
    // pointer stands first in the record. The sides then refer back to planes already in the
    // stream.
    for (int s = 0; s < 6; ++s)
    {
        // Sides go in pairs along x, y and z, the negative one first: side 4 faces -z and side 5
        // faces +z.
        const int axis = s / 2;
        const float sign = s & 1 ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k)
            PutF(expected, k == axis ? sign : 0.0f);
        // The distance is measured along the outward normal: side 4 gives 6 - 10 = -4, which is
        // the plane z = 4, and side 5 gives 6 + 10 = 16.
        PutF(expected, brushHalf[axis] + sign * brushAt[axis]);
        expected.push_back((uint8_t)axis);
        // One bit per axis on which the normal is negative: side 4 stores 1 << 2 = 4, side 5
        // stores 0.
        expected.push_back(sign < 0 ? (uint8_t)(1 << axis) : 0);
        expected.push_back(0);
        expected.push_back(0);
    }
    size_t at = Find(content, expected);
    if (at == std::string::npos)
    {
        // The whole block was not found, so look for its 20-byte head alone and report the bytes
        // that differ after it, which says more than a failed search.
        size_t head = Find(content, std::vector<uint8_t>(expected.begin(), expected.begin() + 20));
        for (size_t i = 0; head != std::string::npos && i < expected.size(); ++i)
            if (content[head + i] != expected[i])
                ADD_FAILURE() << "byte " << i << " " << (int)content[head + i] << " expected " << (int)expected[i];
    }
    ASSERT_NE(at, std::string::npos);
    // A second match would mean the list was written twice.
    EXPECT_EQ(Find(content, expected, at + 1), std::string::npos);

    // Each side names its own plane by reference, 20 bytes apart, and the corners follow the sides.
    size_t sides = at + expected.size();
    auto be32 = [&](size_t p)
    { return (uint32_t)content[p] << 24 | (uint32_t)content[p + 1] << 16 | content[p + 2] << 8 | content[p + 3]; };
    // A side takes 12 bytes and begins with its plane reference. The references are compared with
    // the first side's, as the test does not fix where the planes lie: side 3 must be 60 above
    // side 0.
    for (int s = 1; s < 6; ++s)
        EXPECT_EQ(be32(sides + 12 * s), be32(sides) + 20u * s);
    std::vector<uint8_t> corner0;
    for (float v : mins)
        PutF(corner0, v);
    // Six sides of 12 bytes end at 72. The search starts there and must succeed at once, so a gap
    // before the corners fails.
    EXPECT_EQ(Find(content, corner0, sides + 72), sides + 72);
}

TEST_F(PhysGeomLoadTest, LoadedListsHoldEveryNumberAndTheirOwnBrushes)
{
    GeomModel m;
    XModel* model = Load(m);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->physPreset, nullptr);
    EXPECT_EQ(model->physPreset->mass, 20.0f);
    const PhysGeomList* list = model->physGeoms;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3u);
    EXPECT_EQ(list->mass.centerOfMass[2], 1.5f);
    for (unsigned i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const PhysGeomInfo& got = list->geoms[i];
        const PhysGeomInfo& built = m.geoms.geoms[i];
        EXPECT_EQ(got.type, built.type);
        // Compared bit for bit, since a load must not round or recompute the numbers.
        EXPECT_EQ(memcmp(got.orientation, built.orientation, sizeof(got.orientation)), 0);
        EXPECT_EQ(memcmp(got.offset, built.offset, sizeof(got.offset)), 0);
        EXPECT_EQ(memcmp(got.halfLengths, built.halfLengths, sizeof(got.halfLengths)), 0);
        EXPECT_EQ(got.brush != nullptr, i == 1);
    }
    const BrushWrapper* w = list->geoms[1].brush;
    // The builder numbers brushes apart from entries: entry 1 is the first brush, so it is
    // brushes[0].
    const BrushWrapper& builtBrush = m.geoms.brushes[0].wrapper;
    EXPECT_EQ(memcmp(w->brush.mins, builtBrush.brush.mins, 12), 0);
    EXPECT_EQ(memcmp(w->brush.maxs, builtBrush.brush.maxs, 12), 0);
    EXPECT_EQ(w->brush.contents, 1);
    ASSERT_EQ(w->brush.numverts, 8u);
    EXPECT_EQ(memcmp(w->brush.verts, builtBrush.brush.verts, 8 * 12), 0);
    ASSERT_EQ(w->brush.numsides, 6u);
    for (int s = 0; s < 6; ++s)
    {
        // The stored reference must come back as a pointer into the loaded wrapper's own planes.
        EXPECT_EQ(w->brush.sides[s].plane, &w->planes[s]);
        EXPECT_EQ(memcmp(&w->planes[s], &m.geoms.brushes[0].planes[s], sizeof(cplane_s)), 0);
    }
    EXPECT_EQ(w->brush.baseAdjacentSide, nullptr);

    ASSERT_NE(model->collmap, nullptr);
    ASSERT_EQ(model->collmap->count, 1u);
    const BrushWrapper* wall = model->collmap->geoms[0].brush;
    ASSERT_NE(wall, nullptr);
    // The wall was built from a copy of the same entry, but must not share the other list's brush.
    EXPECT_NE(wall, w);
    EXPECT_EQ(wall->brush.sides[0].plane, &wall->planes[0]);
    EXPECT_EQ(wall->brush.mins[2], -6.0f);
}

// One row of the refusal table. Either function may be null and is then skipped. The message is
// just the part after "holds ", as the loop puts the zone's name before it.
struct Refusal
{
    const char* what;
    std::function<void(GeomModel&)> spoil; // of the native records before they are written
    std::function<void(std::vector<uint8_t>&)> patch; // of the written content
    const char* message;                                // null: the zone is corrupt
};

// The content with the first big-endian float of value from offset before it put to bits.
void PatchFloat(std::vector<uint8_t>& content, float value, uint32_t bits, ptrdiff_t shift = 0)
{
    std::vector<uint8_t> needle;
    PutF(needle, value);
    size_t at = Find(content, needle);
    // A failed assertion returns from this helper alone, so the caller would go on to load the
    // content unpatched.
    ASSERT_NE(at, std::string::npos);
    // With a shift of -16 the match on the centre of mass's z, at 16 in the list, leads back to
    // the count at 0.
    for (int b = 0; b < 4; ++b)
        content[(size_t)((ptrdiff_t)at + shift) + b] = (uint8_t)(bits >> (24 - 8 * b));
}

TEST_F(PhysGeomLoadTest, EntriesThePhysicsCouldNotBuildAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Some lambdas hold nan and inf by reference, so the rows may run only inside this test.
    const Refusal refusals[] = {
        {"a box offset not a number", [&](GeomModel& g) { g.geoms.geoms[0].offset[1] = nan; }, nullptr,
         "model 'crate' with bad physGeoms[0].offset."},
        {"an infinite cylinder", [&](GeomModel& g) { g.geoms.geoms[2].halfLengths[0] = inf; }, nullptr,
         "model 'crate' with bad physGeoms[2].halfLengths."},
        {"a box too large for its volume to be a number", [](GeomModel& g) { g.geoms.geoms[0].halfLengths[0] = 1e30f; },
         nullptr, "model 'crate' with bad physGeoms[0].halfLengths."},
        {"a brush corner far out", [](GeomModel& g) { g.geoms.brushes[0].verts[3][0] = -2e6f; }, nullptr,
         "model 'crate' with bad physGeoms[1].brush.verts."},
        {"a box flat along z", [](GeomModel& g) { g.geoms.geoms[0].halfLengths[2] = 0; }, nullptr,
         "model 'crate' with bad physGeoms[0].halfLengths."},
        {"a cylinder of negative radius", [](GeomModel& g) { g.geoms.geoms[2].halfLengths[1] = -3; }, nullptr,
         "model 'crate' with bad physGeoms[2].halfLengths."},
        {"a flat brush",
         [](GeomModel& g)
         {
             // All eight corners move to y = 2, which leaves the brush no thickness although its
             // bounds and planes are untouched.
             for (auto& v : g.geoms.brushes[0].verts)
                 v[1] = 2;
         },
         nullptr, "model 'crate' with bad physGeoms[1].brush.verts."},
        {"an orientation not a number", [&](GeomModel& g) { g.geoms.geoms[2].orientation[2][1] = nan; },
         nullptr, "model 'crate' with bad physGeoms[2].orientation."},
        {"a centre of mass not a number", [&](GeomModel& g) { g.geoms.list.mass.centerOfMass[0] = nan; },
         nullptr, "model 'crate' with bad physGeoms.mass."},
        {"entries counted without their array", [](GeomModel& g) { g.geoms.list.geoms = nullptr; }, nullptr,
         "model 'crate' with bad physGeoms.count."},
        {"a brush without corners",
         [](GeomModel& g)
         {
             g.geoms.brushes[0].wrapper.brush.numverts = 0;
             g.geoms.brushes[0].wrapper.brush.verts = nullptr;
         },
         nullptr, "model 'crate' with bad physGeoms[1].brush.numverts."},
        {"a brush corner not a number", [&](GeomModel& g) { g.geoms.brushes[0].verts[7][2] = nan; }, nullptr,
         "model 'crate' with bad physGeoms[1].brush.verts."},
        {"a brush plane not a number", [&](GeomModel& g) { g.geoms.brushes[0].planes[3].dist = inf; }, nullptr,
         "model 'crate' with bad physGeoms[1].brush.planes."},
        {"a collision-map brush whose side is on another brush's plane",
         [](GeomModel& g) { g.collmap.brushes[0].sides[2].plane = &g.geoms.brushes[0].planes[2]; }, nullptr,
         "model 'crate' with bad collmap[0].brush.sides plane."},
        {"a collision-map offset not a number", [&](GeomModel& g) { g.collmap.geoms[0].offset[2] = nan; },
         nullptr, "model 'crate' with bad collmap[0].offset."},
        {"a preset of no mass", [](GeomModel& g) { g.preset.mass = 0; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        {"a preset of negative mass", [](GeomModel& g) { g.preset.mass = -3; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        {"a preset of infinite mass", [&](GeomModel& g) { g.preset.mass = inf; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        {"a preset heavier than any object", [](GeomModel& g) { g.preset.mass = 1e38f; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        {"a preset lighter than any object", [](GeomModel& g) { g.preset.mass = 1e-30f; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        {"a preset mass not a number", [&](GeomModel& g) { g.preset.mass = nan; }, nullptr,
         "physics preset 'crate_wood' with bad mass."},
        // The list's count is stored just before its entries' code: 1.5 is its centre of mass.
        {"more entries than the stream holds", nullptr,
         [](std::vector<uint8_t>& c) { PatchFloat(c, 1.5f, 100000, -16); }, nullptr},
        {"a negative entry count", nullptr, [](std::vector<uint8_t>& c) { PatchFloat(c, 1.5f, 0x80000000u, -16); },
         nullptr},
        {"more corners than the stream holds", [](GeomModel& g) { g.geoms.brushes[0].wrapper.totalEdgeCount = 0x5EED; },
         [](std::vector<uint8_t>& c)
         {
             // The corner count sits 8 bytes before the edge count.
             std::vector<uint8_t> needle;
             // The edge count serves as a marker, set in the record before writing so that the
             // brush can be found in the bytes.
             Put32(needle, 0x5EED);
             size_t at = Find(c, needle);
             ASSERT_NE(at, std::string::npos);
             // Sets the top byte of the big-endian count: 8 corners become 0x01000008, or
             // 16777224.
             c[at - 8] = 0x01;
             c[at - 4] = c[at - 3] = c[at - 2] = c[at - 1] = 0xFF; // corners follow
             // Clears the marker again, so that the corner count is what the load is refused for.
             c[at] = c[at + 1] = c[at + 2] = c[at + 3] = 0;          // no edges
         },
         nullptr},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.what);
        // Fresh records for each row, so one row's damage cannot cause the next row's refusal.
        GeomModel g;
        if (r.spoil)
            r.spoil(g);
        std::vector<uint8_t> content = FF_WriteInflated(g.Zone());
        if (r.patch)
            r.patch(content);
        // Only wrapping and loading run inside the catch, so an error raised while writing cannot
        // pass for a refusal.
        CaughtComError caught = CatchComError([&] { FF_LoadZoneBytes(FF_WrapFile(content), "models"); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.code, ERR_DROP);
        if (r.message)
            EXPECT_EQ(caught.message, std::string("Fastfile for zone 'models' holds ") + r.message);
        else
            EXPECT_EQ(caught.message, "Fastfile for zone 'models' is corrupt or unreadable.");
        // The next row loads a zone of the same name and must not meet what the refused load left
        // behind.
        DB_ResetDatabaseForTest();
    }
}

// A zone builder's brush is the oriented box: its planes hold its corners, four on each.
TEST(PhysGeomBuilder, ARotatedBrushHasItsCornersOnItsPlanes)
{
    PhysGeomEntry e;
    e.type = PHYS_GEOM_BUILT_BRUSH;
    e.halfLengths[0] = 3;
    e.halfLengths[1] = 7;
    e.halfLengths[2] = 2;
    e.offset[0] = 5;
    e.offset[2] = -4;
    // Turned about all three angles, so that no shortcut for axis-aligned boxes can pass.
    e.angles[0] = 20;
    e.angles[1] = 45;
    e.angles[2] = -30;
    BuiltPhysGeomList built;
    BuildPhysGeomList(&built, {e});
    const BuiltPhysBrush& b = built.brushes[0];
    for (int s = 0; s < 6; ++s)
    {
        int on = 0;
        for (const auto& v : b.verts)
        {
            // Signed distance from the plane, positive on the outer side. No corner may lie
            // outside, beyond a small allowance for rounding.
            float d = b.planes[s].normal[0] * v[0] + b.planes[s].normal[1] * v[1] + b.planes[s].normal[2] * v[2] -
                      b.planes[s].dist;
            EXPECT_LE(d, 1e-4f) << "side " << s;
            on += std::fabs(d) < 1e-4f;
        }
        // The other four corners lie a full box width inside, at least 2 * 2 = 4 units away, so
        // the tolerance cannot count them by mistake.
        EXPECT_EQ(on, 4) << "side " << s;
    }
    for (const auto& v : b.verts)
        for (int k = 0; k < 3; ++k)
        {
            // The bounds must enclose the turned corners. Looser bounds pass too.
            EXPECT_LE(b.wrapper.brush.mins[k], v[k]);
            EXPECT_GE(b.wrapper.brush.maxs[k], v[k]);
        }
}
} // namespace
