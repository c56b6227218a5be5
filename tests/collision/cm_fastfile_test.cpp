// A clip map written into a fast file and loaded back through the database traces as the map it was
// built from.
#include "tests/collision/cm_fixture.h"

#include "collision/cm_world.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "database/db_local.h"
#include "support/box_model.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"
#include "tools/xmodel_builder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

namespace
{
class ClipMapFastFileTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
    }
    void TearDown() override
    {
        CM_Shutdown();
        DatabaseTest::TearDown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }
};

// The sample map's record as built, with the map released from the collision model.
std::unique_ptr<CMB_Map> BuildRecord(clipMap_t* record)
{
    CMB_Description d = CMB_SampleDescription(2, 10);
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    *record = cm;
    CM_Shutdown();
    return map;
}

// Big-endian 32 bits at a byte of a zone's content.
void PutU32At(std::vector<uint8_t>& content, size_t at, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        content[at + b] = (uint8_t)(v >> (24 - 8 * b));
}

struct Sweep
{
    float start[3], end[3], mins[3], maxs[3];
};

std::vector<trace_t> TraceAll(const std::vector<Sweep>& sweeps)
{
    std::vector<trace_t> out;
    for (const Sweep& s : sweeps)
    {
        trace_t t;
        CM_BoxTrace(&t, s.start, s.end, s.mins, s.maxs, 0, MASK_PLAYERSOLID);
        out.push_back(t);
    }
    return out;
}

// The sweeps traced again give what they gave as built, each; hits counts those that met something.
void ExpectTracesAsBuilt(const std::vector<Sweep>& sweeps, const std::vector<trace_t>& built, int* hits)
{
    const std::vector<trace_t> loaded = TraceAll(sweeps);
    for (size_t i = 0; i < sweeps.size(); ++i)
    {
        ASSERT_EQ(loaded[i].fraction, built[i].fraction) << i;
        ASSERT_EQ(loaded[i].startsolid, built[i].startsolid) << i;
        ASSERT_EQ(loaded[i].allsolid, built[i].allsolid) << i;
        ASSERT_EQ(loaded[i].surfaceFlags, built[i].surfaceFlags) << i;
        ASSERT_EQ(loaded[i].contents, built[i].contents) << i;
        *hits += built[i].fraction < 1.0f;
    }
}

// The builder's sample map of three rooms, its leaves and brush tree kept small so that traces cross many
// of them, installed as the collision map.
std::unique_ptr<CMB_Map> InstallSampleMap()
{
    CMB_Description d = CMB_SampleDescription(3, 120);
    d.leafBrushLimit = 40;
    d.brushTreeLimit = 1;
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    return map;
}

// Sweeps across the map from the seed, every other one a box.
std::vector<Sweep> RandomSweeps(unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> height(-30.0f, 280.0f);
    std::vector<Sweep> sweeps;
    for (int i = 0; i < count; ++i)
    {
        float r = i % 2 ? 15.0f : 0.0f;
        sweeps.push_back({{across(rng), across(rng), height(rng)},
                          {across(rng), across(rng), height(rng)},
                          {-r, -r, 0.0f},
                          {r, r, 2 * r}});
    }
    return sweeps;
}

TEST_F(ClipMapFastFileTest, AWrittenClipMapLoadsThroughTheDatabaseAndTracesAsBuilt)
{
    std::unique_ptr<CMB_Map> map = InstallSampleMap();
    const std::vector<Sweep> sweeps = RandomSweeps(7, 3000);
    std::vector<trace_t> built = TraceAll(sweeps);

    clipMap_t record = cm;
    CM_Shutdown();
    // Only the collision model says whether the map is in use, whatever the file holds.
    record.isInUse = 1;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone");

    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP_PVS, record.name, false, -1).clipMap->isInUse, 0);
    int checksum = 0;
    CM_LoadMap(record.name, &checksum);
    EXPECT_EQ(checksum, (int)record.checksum);
    // The loaded map is the zone's copy, with the references between its arrays kept.
    ASSERT_NE(cm.planes, record.planes);
    EXPECT_EQ(cm.brushsides[0].plane - cm.planes, record.brushsides[0].plane - record.planes);
    // Each brush keeps its run of corners, which the physics' world query makes its shapes over.
    ASSERT_GT(record.numBrushVerts, 0u);
    ASSERT_EQ(cm.numBrushVerts, record.numBrushVerts);
    EXPECT_EQ(std::memcmp(cm.brushVerts, record.brushVerts, sizeof(*cm.brushVerts) * cm.numBrushVerts), 0);
    for (unsigned i = 0; i < record.numBrushes; ++i)
    {
        ASSERT_EQ(cm.brushes[i].numverts, record.brushes[i].numverts) << i;
        ASSERT_EQ(cm.brushes[i].verts - cm.brushVerts, record.brushes[i].verts - record.brushVerts) << i;
    }
    EXPECT_EQ(cm.numBrushes, record.numBrushes);
    EXPECT_EQ(cm.partitionCount, record.partitionCount);
    EXPECT_STREQ(cm.mapEnts->name, record.mapEnts->name);

    int hits = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectTracesAsBuilt(sweeps, built, &hits));
    EXPECT_GT(hits, 500);
}

// A zone unloaded while a level runs marks what is in use, the loaded map among them: its brushes point
// into the map's side table, which the table's own walk marks.
TEST_F(ClipMapFastFileTest, MarkingTheLoadedMapInUseWalksEachTableOnce)
{
    // The sample disc's level: brushes with sides beyond their bounds.
    std::unique_ptr<CMB_Map> built = CMB_Build(CMB_WalkableLevelDescription());
    CMB_Install(built.get());
    clipMap_t record = cm;
    CM_Shutdown();
    FFZone zone;
    zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone");
    int checksum = 0;
    CM_LoadMap(record.name, &checksum);
    ASSERT_TRUE(std::any_of(cm.brushes, cm.brushes + cm.numBrushes,
                            [](const cbrush_t& brush) { return brush.numsides > 0; }));
    DB_ReleaseXAssets();
    XAssetEntry* map = DB_FindXAssetEntry(ASSET_TYPE_CLIPMAP_PVS, record.name);
    ASSERT_NE(map, nullptr);
    Mark_XAsset(ASSET_TYPE_CLIPMAP_PVS, map->asset.header);
    EXPECT_TRUE(map->inuse);
}

// Sub-records stored in place load as records of their own, which the map's check takes and the traces
// walk as the arrays' own; a pointer moved after the load to where nothing was noted apart is refused.
TEST_F(ClipMapFastFileTest, SubRecordsStoredInPlaceLoadApartAndTraceAsBuilt)
{
    std::unique_ptr<CMB_Map> map = InstallSampleMap();
    const std::vector<Sweep> sweeps = RandomSweeps(11, 2000);
    const std::vector<trace_t> built = TraceAll(sweeps);

    clipMap_t record = cm;
    CM_Shutdown();
    CMB_RecordsApart apart;
    CMB_MoveRecordsApart(&record, &apart);
    ASSERT_FALSE(apart.sides.empty());
    ASSERT_FALSE(apart.corners.empty());
    ASSERT_FALSE(apart.brushLists.empty());
    ASSERT_FALSE(apart.borders.empty());
    FFZone zone;
    zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone");
    int checksum = 0;
    CM_LoadMap(record.name, &checksum);

    auto inPlanes = [](const cplane_s* p) { return p >= cm.planes && p < cm.planes + cm.planeCount; };
    EXPECT_FALSE(inPlanes(cm.nodes[0].plane));
    EXPECT_TRUE(cm.numNodes < 2 || inPlanes(cm.nodes[1].plane));
    EXPECT_EQ(memcmp(cm.nodes[0].plane, record.nodes[0].plane, sizeof(cplane_s)), 0);
    for (unsigned i = 0; i < cm.numBrushes; ++i)
    {
        const cbrush_t& b = cm.brushes[i];
        const bool sidesApart =
            b.sides && (b.sides < cm.brushsides || b.sides >= cm.brushsides + cm.numBrushSides);
        EXPECT_EQ(sidesApart, i % 2 == 0 && b.numsides) << i;
        for (unsigned k = 0; k < b.numsides; ++k)
        {
            EXPECT_EQ(inPlanes(b.sides[k].plane), !sidesApart) << i;
            EXPECT_EQ(b.sides[k].materialNum, record.brushes[i].sides[k].materialNum);
            EXPECT_EQ(b.sides[k].plane->dist, record.brushes[i].sides[k].plane->dist);
        }
        EXPECT_EQ(memcmp(b.verts, record.brushes[i].verts, sizeof(*b.verts) * b.numverts), 0) << i;
        if (i % 2 == 0)
        {
            ASSERT_NE(b.baseAdjacentSide, nullptr);
            EXPECT_EQ(*b.baseAdjacentSide, 7);
        }
    }
    int hits = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectTracesAsBuilt(sweeps, built, &hits));
    EXPECT_GT(hits, 300);

    // Inside a plane apart begins no record the loader noted.
    cm.isInUse = 0;
    cm.nodes[0].plane = reinterpret_cast<cplane_s*>(reinterpret_cast<uint8_t*>(cm.nodes[0].plane) + 4);
    CaughtComError caught = CatchComError([] { CM_ValidateMap(); });
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_NE(caught.message.find("node 0 has a plane outside"), std::string::npos) << caught.message;
}

// A reference must leave the brush's count of sides, corners or listed brushes, and the partition's
// borders, in what it points into.
TEST_F(ClipMapFastFileTest, AReferencePastItsArrayIsRefusedWithTheZone)
{
    struct Case
    {
        const char* what;
        void (*spoil)(clipMap_t* record, std::vector<cbrush_t>* brushes,
                      std::vector<CollisionPartition>* partitions);
    };
    const Case cases[] = {
        {"sides",
         [](clipMap_t* r, std::vector<cbrush_t>* b, std::vector<CollisionPartition>*)
         {
             cbrush_t& last = (*b)[r->numBrushes - 1];
             last.sides = r->brushsides + (r->numBrushSides - last.numsides);
             last.numsides += 1;
         }},
        {"corners",
         [](clipMap_t* r, std::vector<cbrush_t>* b, std::vector<CollisionPartition>*)
         {
             cbrush_t& last = (*b)[r->numBrushes - 1];
             last.verts = r->brushVerts + (r->numBrushVerts - last.numverts);
             last.numverts += 1;
         }},
        {"borders",
         [](clipMap_t* r, std::vector<cbrush_t>*, std::vector<CollisionPartition>* p)
         {
             CollisionPartition& last = (*p)[r->partitionCount - 1];
             last.borders = r->borders + (r->borderCount - last.borderCount);
             last.borderCount += 1;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMB_Description d = CMB_SampleDescription(3, 120);
        std::unique_ptr<CMB_Map> map = CMB_Build(d);
        CMB_Install(map.get());
        clipMap_t record = cm;
        CM_Shutdown();
        std::vector<cbrush_t> brushes(record.brushes, record.brushes + record.numBrushes);
        std::vector<CollisionPartition> partitions(record.partitions,
                                                   record.partitions + record.partitionCount);
        record.brushes = brushes.data();
        record.partitions = partitions.data();
        c.spoil(&record, &brushes, &partitions);
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
        EXPECT_CORRUPT_ZONE("cmzone", "count past the table it points into",
                            FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone"));
        DB_ResetDatabaseForTest();
    }
}

// A map's table may be a reference to another map's, which must hold the whole count: the map's loading
// walks every entry of it.
TEST_F(ClipMapFastFileTest, ATableReferencingAShorterTableIsRefusedWithTheZone)
{
    struct Case
    {
        const char* what;
        void (*share)(const clipMap_t& first, clipMap_t* second);
    };
    const Case cases[] = {
        {"planes",
         [](const clipMap_t& a, clipMap_t* b) { b->planes = a.planes, b->planeCount = a.planeCount + 1; }},
        {"sides", [](const clipMap_t& a, clipMap_t* b)
         { b->brushsides = a.brushsides, b->numBrushSides = a.numBrushSides + 1; }},
        {"corners", [](const clipMap_t& a, clipMap_t* b)
         { b->brushVerts = a.brushVerts, b->numBrushVerts = a.numBrushVerts + 1; }},
        {"brush lists", [](const clipMap_t& a, clipMap_t* b)
         { b->leafbrushes = a.leafbrushes, b->numLeafBrushes = a.numLeafBrushes + 1; }},
        {"borders", [](const clipMap_t& a, clipMap_t* b)
         { b->borders = a.borders, b->borderCount = a.borderCount + 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        clipMap_t first;
        std::unique_ptr<CMB_Map> firstMap = BuildRecord(&first);
        clipMap_t second;
        std::unique_ptr<CMB_Map> secondMap = BuildRecord(&second);
        c.share(first, &second);
        FFZone zone;
        zone.assets = {{ASSET_TYPE_CLIPMAP, {.clipMap = &first}},
                       {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &second}}};
        EXPECT_CORRUPT_ZONE("cmzone", "count past the table it points into",
                            FF_LoadZoneBytes(FF_WriteZone(zone), "cmzone"));
        DB_ResetDatabaseForTest();
    }
}

TEST_F(ClipMapFastFileTest, AStoredBoxModelReachingPastTheMapIsRefused)
{
    clipMap_t record;
    std::unique_ptr<CMB_Map> map = BuildRecord(&record);
    FFZone zone;
    zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    const std::vector<uint8_t> base = FF_WriteInflated(zone);
    // The map's record follows the zone header (40 bytes), the asset list (16) and its one asset (8).
    const size_t recordAt = DB_XFILE_BYTES + DB_XASSETLIST_BYTES + 8;
    ASSERT_EQ(base[recordAt + 11], (uint8_t)record.planeCount);

    // A box model whose brush tree lies past the map's is loaded, then refused by the map's checks.
    std::vector<uint8_t> content = base;
    PutU32At(content, recordAt + 188 + 28 + 36, 0x7fff);
    FF_LoadZoneBytes(FF_WrapFile(content), "spoiled");
    int checksum = 0;
    CaughtComError caught = CatchComError([&] { CM_LoadMap(record.name, &checksum); });
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message, "Clip map '" + std::string(record.name) +
                                  "' is corrupt: box model 0 has brush node 32767 of " +
                                  std::to_string(record.leafbrushNodesCount));
    EXPECT_EQ(cm.isInUse, 0);
}
} // namespace

namespace
{
TEST_F(ClipMapFastFileTest, TheSampleDiscsLevelLoadsAndTracesAsTheBuildersWalkableLevel)
{
    std::unique_ptr<CMB_Map> map = CMB_Build(CMB_WalkableLevelDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> across(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> height(-140.0f, 300.0f);
    std::vector<Sweep> sweeps;
    for (int i = 0; i < 2000; ++i)
    {
        float r = i % 2 ? 15.0f : 0.0f;
        sweeps.push_back({{across(rng), across(rng), height(rng)},
                          {across(rng), across(rng), height(rng)},
                          {-r, -r, 0.0f},
                          {r, r, 2 * r}});
    }
    std::vector<trace_t> built = TraceAll(sweeps);
    // The brushes' corners, each brush's run by its first corner and count.
    ASSERT_GT(cm.numBrushVerts, 0u);
    std::vector<float> builtCorners(&cm.brushVerts[0][0], &cm.brushVerts[0][0] + 3 * cm.numBrushVerts);
    std::vector<std::pair<ptrdiff_t, unsigned>> builtRuns;
    for (unsigned i = 0; i < cm.numBrushes; ++i)
        builtRuns.push_back({cm.brushes[i].verts - cm.brushVerts, cm.brushes[i].numverts});
    CM_Shutdown();

    std::string path = std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_level.ff";
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    FF_LoadZoneBytes(bytes, "sample_level");
    int checksum = 0;
    CM_LoadMap("maps/sample_level.d3dbsp", &checksum);
    ASSERT_EQ(cm.numBrushVerts * 3, builtCorners.size());
    EXPECT_EQ(std::memcmp(cm.brushVerts, builtCorners.data(), builtCorners.size() * sizeof(float)), 0);
    ASSERT_EQ(cm.numBrushes, builtRuns.size());
    for (unsigned i = 0; i < cm.numBrushes; ++i)
        ASSERT_EQ(std::make_pair(cm.brushes[i].verts - cm.brushVerts, cm.brushes[i].numverts), builtRuns[i])
            << i;
    std::vector<trace_t> loaded = TraceAll(sweeps);
    int hits = 0;
    for (size_t i = 0; i < sweeps.size(); ++i)
    {
        ASSERT_EQ(loaded[i].fraction, built[i].fraction) << i;
        ASSERT_EQ(loaded[i].surfaceFlags, built[i].surfaceFlags) << i;
        hits += built[i].fraction < 1.0f;
    }
    EXPECT_GT(hits, 500);
    // Its crates stand as static models: one as built, one turned, one twice the size.
    ASSERT_EQ(cm.numStaticModels, 3u);
    EXPECT_STREQ(cm.staticModelList[0].xmodel->name, "sample_level_crate");
    CM_LinkWorld();
    const struct
    {
        float x;
        float nearY; // the crate's side facing -y
    } crates[] = {{200, 192}, {260, 192}, {330, 184}};
    for (const auto& c : crates)
    {
        trace_t tr = trace_t();
        tr.fraction = 1.0f;
        float from[3] = {c.x, 150, 8};
        float to[3] = {c.x, 250, 8};
        CM_PointTraceStaticModels(&tr, from, to, CONTENTS_SOLID);
        EXPECT_NEAR(150 + tr.fraction * 100, c.nearY, 1e-3f) << c.x;
        EXPECT_EQ(Trace_GetEntityHitId(&tr), 1022);
    }
}
} // namespace

namespace
{
TEST_F(ClipMapFastFileTest, StoredStaticModelsLoadWithTheirPlacementAndNeedTheirModel)
{
    clipMap_t record;
    std::unique_ptr<CMB_Map> map = BuildRecord(&record);
    cStaticModel_s placed = {};
    const float origin[3] = {1234.5f, -777.25f, 42.125f};
    for (int i = 0; i < 3; ++i)
    {
        placed.origin[i] = origin[i];
        placed.invScaledAxis[i][i] = 0.5f;
        placed.absmin[i] = origin[i] - 10.0f;
        placed.absmax[i] = origin[i] + 10.0f;
    }
    record.numStaticModels = 1;
    record.staticModelList = &placed;
    FFZone zone;
    zone.assets = {{ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    const std::vector<uint8_t> base = FF_WriteInflated(zone);

    // Without its model the list loads, placement and all, and the map's checks refuse it.
    FF_LoadZoneBytes(FF_WrapFile(base), "placed");
    const clipMap_t* loaded = DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP_PVS, record.name, false, -1).clipMap;
    ASSERT_EQ(loaded->numStaticModels, 1u);
    ASSERT_NE(loaded->staticModelList, nullptr);
    EXPECT_EQ(loaded->staticModelList[0].origin[1], -777.25f);
    EXPECT_EQ(loaded->staticModelList[0].invScaledAxis[2][2], 0.5f);
    EXPECT_EQ(loaded->staticModelList[0].absmax[2], 52.125f);
    int checksum = 0;
    CaughtComError caught = CatchComError([&] { CM_LoadMap(record.name, &checksum); });
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message,
              "Clip map '" + std::string(record.name) + "' is corrupt: static model 0 has no model");
    CM_Shutdown();
}

TEST_F(ClipMapFastFileTest, StaticModelsWrittenWithTheirModelLoadAndTraceAsBuilt)
{
    // One bone, as a model on disc has.
    OneBoneBoxModel crate("static_crate", {{-8, -4, 0}, {8, 4, 32}, 0, CONTENTS_SOLID, 7 << 20}, 33.0f);
    XModel& model = crate.model;
    CMB_Description d = OneBox(-4096, -4096, -1016, 4096, 4096, -1000);
    const float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        CMB_StaticModel placed = {&model, {100.0f + 300 * i, -50, 0}, {}, 1.0f + i};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                placed.axis[a][b] = turned[a][b];
        d.staticModels.push_back(placed);
    }
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    CM_LinkWorld();
    std::mt19937 rng(108);
    std::uniform_real_distribution<float> across(-100.0f, 900.0f);
    std::uniform_real_distribution<float> height(-20.0f, 120.0f);
    std::vector<Sweep> sweeps;
    for (int i = 0; i < 2000; ++i)
        sweeps.push_back({{across(rng), -200, height(rng)}, {across(rng), 200, height(rng)}, {}, {}});
    auto traceModels = [&]
    {
        std::vector<trace_t> out;
        for (const Sweep& s : sweeps)
        {
            trace_t t = trace_t();
            t.fraction = 1.0f;
            CM_PointTraceStaticModels(&t, s.start, s.end, CONTENTS_SOLID);
            out.push_back(t);
        }
        return out;
    };
    std::vector<trace_t> built = traceModels();
    clipMap_t record = cm;
    CM_Shutdown();

    FFZone zone;
    zone.scriptStrings = {"tag_origin"};
    zone.assets = {{ASSET_TYPE_XMODEL, {.model = &model}}, {ASSET_TYPE_CLIPMAP_PVS, {.clipMap = &record}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "placed");
    int checksum = 0;
    CM_LoadMap(record.name, &checksum);
    ASSERT_EQ(cm.numStaticModels, 3u);
    // The placed models name the zone's one copy of the model.
    EXPECT_NE(cm.staticModelList[0].xmodel, &model);
    EXPECT_EQ(cm.staticModelList[0].xmodel, cm.staticModelList[2].xmodel);
    EXPECT_STREQ(cm.staticModelList[1].xmodel->name, "static_crate");
    CM_LinkWorld();
    std::vector<trace_t> loaded = traceModels();
    int hits = 0;
    for (size_t i = 0; i < sweeps.size(); ++i)
    {
        ASSERT_EQ(loaded[i].fraction, built[i].fraction) << i;
        ASSERT_EQ(loaded[i].hitId, built[i].hitId) << i;
        hits += built[i].fraction < 1.0f;
    }
    EXPECT_GT(hits, 100);
}
} // namespace
