// Writer-made zones load back into the pools with every field, string, reference and alias right.
#include "support/fastfile_support.h"

#include "ai/ai_path.h"
#include "anim/xanim_parts.h"
#include "anim/xmodel.h"
#include "collision/cm_types.h"
#include "core/com_config.h"
#include "core/kx_base.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "render/r_water_sim.h"
#include "render/r_xsurface.h"
#include "script/scr_stringlist.h"
#include "vrx/vrx_pool.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// Writes hand-built records into zones, loads them and compares the registered assets with the
// source, field by field and, where sharing matters, by address. One group checks the stored bytes
// of single records without loading anything, which pins down the file layout apart from the
// loader. Another loads seed files kept for fuzzing, to make sure they still contain the records
// they were made for. The error tests expect a drop with an exact message and follow it, where
// more loads come, with a reset or a new zone name. Worlds and the collision map load into
// globals, which the seed tests clear themselves.
class LoadTest : public DatabaseTest
{
};

// Asks for the asset without having one made up, so a name that was not registered gives a null
// header. The tests depend on that to show that an asset did not load.
XAssetHeader Find(XAssetType type, const char* name)
{
    return DB_FindXAssetHeader(type, name, false, 0);
}

TEST_F(LoadTest, RoundTripsEveryLoadedType)
{
    static const char text[] = "line one\nline two";
    // The length leaves out the terminator here, while the map's entity string below counts it
    // through sizeof. The two asset types differ in this, and each must come back with the number
    // it was given.
    RawFile raw = {"maps/test.gsc", (int)strlen(text), text};
    const char* cells[6] = {"a", "b", "c", "d", "e", "f"};
    StringTable table = {"mp/table.csv", 3, 2, cells};
    LocalizeEntry loc = {"Hello", "MENU_HELLO"};
    static char ents[] = "{\n\"classname\" \"worldspawn\"\n}\n";
    MapEnts mapEnts = {"maps/test.d3dbsp", ents, (int)sizeof(ents)};
    // The values differ from field to field, so two swapped fields do not pass. The exact float
    // compares are sound because a float is stored as its 32 bits and not converted.
    PhysPreset preset = {"wood", 3, 1.5f, 0.25f, 0.5f, 2.0f, 3.0f, "wood_", 0.1f, 0.2f, 1, 0.3f};
    FxImpactEntry impactEntries[FX_IMPACT_KIND_COUNT] = {};
    FxImpactTable impact = {"default", impactEntries};

    FFZone zone;
    zone.scriptStrings = {"tag_origin", "j_head"};
    zone.assets = {
        {ASSET_TYPE_RAWFILE, {.rawfile = &raw}},          {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}},
        {ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &loc}},  {ASSET_TYPE_MAP_ENTS, {.mapEnts = &mapEnts}},
        {ASSET_TYPE_PHYSPRESET, {.physPreset = &preset}}, {ASSET_TYPE_IMPACT_FX, {.impactFx = &impact}}};
    std::vector<uint8_t> file = FF_WriteZone(zone);
    FF_LoadZoneBytes(file, "test");

    RawFile* r = Find(ASSET_TYPE_RAWFILE, "maps/test.gsc").rawfile;
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "maps/test.gsc");
    EXPECT_EQ(r->len, raw.len);
    EXPECT_STREQ(r->buffer, text);

    StringTable* t = Find(ASSET_TYPE_STRINGTABLE, "mp/table.csv").stringTable;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columnCount, 3);
    EXPECT_EQ(t->rowCount, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(t->values[i], cells[i]);

    LocalizeEntry* l = Find(ASSET_TYPE_LOCALIZE_ENTRY, "MENU_HELLO").localize;
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->value, "Hello");

    MapEnts* m = Find(ASSET_TYPE_MAP_ENTS, "maps/test.d3dbsp").mapEnts;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numEntityChars, (int)sizeof(ents));
    EXPECT_STREQ(m->entityString, ents);

    PhysPreset* p = Find(ASSET_TYPE_PHYSPRESET, "wood").physPreset;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 3);
    EXPECT_EQ(p->mass, 1.5f);
    EXPECT_EQ(p->bounce, 0.25f);
    EXPECT_EQ(p->friction, 0.5f);
    EXPECT_EQ(p->bulletForceScale, 2.0f);
    EXPECT_EQ(p->explosiveForceScale, 3.0f);
    EXPECT_STREQ(p->sndAliasPrefix, "wood_");
    EXPECT_EQ(p->piecesSpreadFraction, 0.1f);
    EXPECT_EQ(p->piecesUpwardVelocity, 0.2f);
    EXPECT_EQ(p->canFloat, 1);
    EXPECT_EQ(p->gravityScale, 0.3f);

    FxImpactTable* fx = Find(ASSET_TYPE_IMPACT_FX, "default").impactFx;
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->table, nullptr);
    EXPECT_EQ(fx->table[15].flesh[3], nullptr);

    // The list read from the file ends up holding script string ids and not text, so the words are
    // looked up through the server's string table. Their order must be kept, as records refer to
    // them by index.
    ASSERT_EQ(g_varXAssetList.stringList.count, 2);
    EXPECT_STREQ(SL_ConvertToString(g_varXAssetList.stringList.strings[0], SCRIPTINSTANCE_SERVER),
                 "tag_origin");
    EXPECT_STREQ(SL_ConvertToString(g_varXAssetList.stringList.strings[1], SCRIPTINSTANCE_SERVER), "j_head");
}

TEST_F(LoadTest, SharedStringsAreStoredOnceAndResolveByReference)
{
    const char* shared = "shared";
    const char* first[1] = {shared};
    const char* cells[4] = {shared, shared, "x", shared};
    StringTable before = {"before.csv", 1, 1, first};
    StringTable table = {"t.csv", 2, 2, cells};
    FFZone zone;
    // The cells of one array are stored before any of them is walked, so only a later record can
    // refer to a string placed earlier.
    zone.assets = {{ASSET_TYPE_STRINGTABLE, {.stringTable = &before}},
                   {ASSET_TYPE_STRINGTABLE, {.stringTable = &table}}};
    std::vector<uint8_t> content = FF_WriteInflated(zone);
    std::string s(content.begin(), content.end());
    // One occurrence in the whole content means the four uses of the string share a single stored
    // copy.
    EXPECT_EQ(s.find("shared"), s.rfind("shared"));
    FF_LoadZoneBytes(FF_WrapFile(content), "z");
    StringTable* t = Find(ASSET_TYPE_STRINGTABLE, "t.csv").stringTable;
    ASSERT_NE(t, nullptr);
    StringTable* b = Find(ASSET_TYPE_STRINGTABLE, "before.csv").stringTable;
    ASSERT_NE(b, nullptr);
    // Equal addresses are the point here; equal text would also be true of separate copies. A
    // string loaded this way belongs to the zone, so no user of it may change it in place.
    EXPECT_EQ(t->values[0], b->values[0]);
    EXPECT_EQ(t->values[1], b->values[0]);
    EXPECT_EQ(t->values[3], b->values[0]);
    EXPECT_STREQ(t->values[3], "shared");
    EXPECT_STREQ(t->values[2], "x");
}

TEST_F(LoadTest, AnAliasReferenceResolvesToTheRegisteredCopy)
{
    RawFile raw = {"a.txt", 1, "x"};
    FFZone zone;
    // The same record is listed twice, so the second entry is written as a reference to the first
    // and not as another copy.
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}, {ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    RawFile* r = Find(ASSET_TYPE_RAWFILE, "a.txt").rawfile;
    ASSERT_NE(r, nullptr);
    // Both list entries must end at the registered asset that the lookup returns, and not at the
    // place the record was first read to.
    EXPECT_EQ(g_varXAssetList.assets[0].header.rawfile, r);
    EXPECT_EQ(g_varXAssetList.assets[1].header.rawfile, r);
}

TEST_F(LoadTest, RawFileReadsLenPlusOneBytes)
{
    // The length is 10, but the terminator is stored too, which makes 11 bytes.
    RawFile raw = {"ten.txt", 10, "0123456789"};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "z");
    // Block 4 holds the name (8 bytes) and then the 11 bytes of text.
    EXPECT_EQ(DB_GetStoredStreamPos(XFILE_BLOCK_VIRTUAL), 4u + 8u + 8u + 11u);
}

TEST_F(LoadTest, SkippedAssetTypesLoadNothing)
{
    // The zone is put together by hand: no script strings and one asset whose pointer says its
    // record follows, although the content ends there. A loader that tried to read a record for
    // one of these types would run out of data.
    for (uint32_t type : {0u, 19u, 28u, 29u, 30u, 31u, 40u})
    {
        std::vector<uint8_t> c;
        // The 8 bytes in block 4 are room for the single asset entry, a type and a pointer of four
        // bytes each.
        uint32_t blocks[8] = {0, 0, 0, 0, 8, 0, 0, 0};
        FF_PutXFile(c, blocks);
        FF_PutU32(c, 0);
        FF_PutU32(c, 0);
        FF_PutU32(c, 1);
        FF_PutU32(c, DB_PTR_INLINE);
        FF_PutU32(c, type);
        FF_PutU32(c, DB_PTR_INLINE);
        FF_LoadZoneBytes(FF_WrapFile(c), "z");
        EXPECT_EQ(g_varXAssetList.assets[0].header.data, nullptr) << type;
        // The next round loads a zone of the same name, so the registry and the zone memory are
        // emptied first.
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
    }
}

// A multiplayer world loads as the single-player one does, name and path data, and then cannot be
// registered: its type has no object, so the load ends as on an exhausted pool, after listing the
// type's assets (none).
TEST_F(LoadTest, AMultiplayerWorldLoadsAndIsRefusedAsAPoolWithoutRoom)
{
    pathnode_tree_t leaf = {-1, 0.0f, {}};
    GameWorldMp world = {"maps/mp_test.d3dbsp", {}};
    world.path.nodeTreeCount = 1;
    world.path.nodeTree = &leaf;
    // Listed behind the world so that the lookup after the error can tell whether the load went
    // on. It must not be found.
    RawFile raw = {"after.txt", 1, "x"};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_GAMEWORLD_MP, {.gameWorldMp = &world}},
                   {ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    const std::vector<uint8_t> content = FF_WriteInflated(zone);
    EXPECT_COM_ERROR(ERR_DROP, "Exceeded limit of 1 'game_map_mp' assets.\n",
                     FF_LoadZoneBytes(FF_WrapFile(content), "z"));
    EXPECT_TRUE(ConsoleHistoryHolds("Exceeded limit of 1 'game_map_mp' assets."));
    // The error is raised in the middle of registering. A write lock still held then would block
    // later users of the registry.
    EXPECT_EQ(DB_WriteLockCountForTest(), 0);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "after.txt", false, 0).rawfile, nullptr);
    // The second load uses the same zone name, so what the first left behind is cleared before it
    // starts.
    DB_ResetDatabaseForTest();

    // The record is walked before its registration: a tree past its block ends the load first. The
    // record follows the zone header, the asset list and the two-entry asset array.
    std::vector<uint8_t> spoiled = content;
    // Past the header, the list and two entries of 8 bytes, the world starts with a 4-byte name
    // pointer, and the count lies 32 bytes into the path data. That is offset 36 of the record,
    // the same place the layout test below checks.
    const size_t treeCount = DB_XFILE_BYTES + DB_XASSETLIST_BYTES + 2 * 8 + 4 + 32;
    // Makes sure the offset still hits the count, which is a big-endian 1. If the layout moved,
    // the next line would damage some other field and the test would prove nothing.
    ASSERT_EQ(spoiled[treeCount + 3], 1);
    // Turns the count into 0x00100001, over a million tree nodes, far more than the block has room
    // for.
    spoiled[treeCount + 1] = 0x10;
    EXPECT_CORRUPT_ZONE("z", "data past the end of its block", FF_LoadZoneBytes(FF_WrapFile(spoiled), "z"));
}

// The stored bytes of one record written alone at the start of block 4.
std::vector<uint8_t> StoredRecord(const DBStoredType* t, const void* record)
{
    // The written content is the zone header, then the record, then whatever it points to. Cutting
    // out storedSize bytes after the header leaves the record alone; that is its size in the file,
    // where pointers take four bytes whatever they take in memory.
    const std::vector<uint8_t> content = FF_WriteRecords(t, record, 1, XFILE_BLOCK_VIRTUAL);
    return std::vector<uint8_t>(content.begin() + DB_XFILE_BYTES,
                                content.begin() + DB_XFILE_BYTES + (ptrdiff_t)t->storedSize);
}

// The records a zone holds in place or of their own sit at their stored offsets, big-endian, their
// pointees' codes where the record points.
TEST(StoredLayoutTest, RecordsInPlaceAndOfTheirOwnSitAtTheirOffsets)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> stored;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The grid below is 2 by 3, so the three arrays it points to need six values. They can share
    // one buffer, as the test looks at the record and not at the arrays.
    float values[6] = {};
    water_t water = {{1.0f}, values, values, values, 2, 3, 0, 0, 0, 0, {0, 0}, 0, {0, 0, 0, 2.0f}, nullptr};
    // The values are picked so that, written high byte first, the 16 stored bytes simply count
    // from 1 to 16. A byte order mistake is then plain to see.
    XSurfaceCollisionNode nodes[1] = {{{{0x0102, 0x0304, 0x0506}, {0x0708, 0x090A, 0x0B0C}}, 0x0D0E, 0x0F10}};
    XSurfaceCollisionLeaf leaves[2] = {};
    XSurfaceCollisionTree tree = {{1.0f, 0, 0}, {0, 0, 0}, 1, nodes, 2, leaves};
    char text[] = "n";
    ozmString name = {text, 0x11223344};
    ComBurnableSample samples[32] = {};
    ComBurnableCell cell = {5, 6, samples};
    ComWorld world = {};
    world.name = "w";
    world.numWaterCells = 1;
    world.waterCells = &cell;
    pathnode_tree_t leaf = {-1, 0.0f, {}};
    GameWorldMp mp = {"mp", {}};
    mp.path.nodeTreeCount = 1;
    mp.path.nodeTree = &leaf;
    uint8_t program = 1;
    MaterialVertexShader shader = {nullptr, {&program}};
    MaterialTextureDef def = {0x01020304, 'a', 'b', 5, TS_WATER_MAP, {}};
    def.u.water = &water;
    cplane_s plane = {};
    cbrushside_t side = {&plane, 0, 0, 0};
    float corner[1][3] = {};
    uint8_t edge = 0;
    cbrush_t brush = {};
    brush.numsides = 1;
    brush.sides = &side;
    brush.baseAdjacentSide = &edge;
    brush.numverts = 1;
    brush.verts = corner;
    pathnode_tree_t split = {0, 0.0f, {}};
    // One child present and one null, to show both pointer codes next to each other.
    split.u.child[0] = &leaf;
    split.u.child[1] = nullptr;
    // The pointer code for a pointee that is stored in place, behind the record. A null pointer is
    // stored as four zero bytes instead.
    const std::vector<uint8_t> inPlace = {0xFF, 0xFF, 0xFF, 0xFF};
    // Offsets follow from the stored sizes: the water grid is at 16 after one float and three
    // 4-byte pointers, and the tree's node count is at 24 after six floats. At 64 the water record
    // has its last constant, 2.0 or 0x40000000, followed by the null image pointer.
    const Case cases[] = {
        {"water grid", StoredRecord(&db_type_water, &water), 16, {0, 0, 0, 2, 0, 0, 0, 3}},
        {"water spectrum", StoredRecord(&db_type_water, &water), 4, inPlace},
        {"water code constant", StoredRecord(&db_type_water, &water), 64, {0x40, 0, 0, 0, 0, 0, 0, 0}},
        {"tree bounds", StoredRecord(&db_type_XSurfaceCollisionTree, &tree), 0, {0x3F, 0x80, 0, 0}},
        {"tree nodes",
         StoredRecord(&db_type_XSurfaceCollisionTree, &tree),
         24,
         {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"tree leaves",
         StoredRecord(&db_type_XSurfaceCollisionTree, &tree),
         32,
         {0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"tree node",
         StoredRecord(&db_type_XSurfaceCollisionNode, nodes),
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"component name",
         StoredRecord(&db_type_ozmString, &name),
         0,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44}},
        {"water cells", StoredRecord(&db_type_ComWorld, &world), 32, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"multiplayer tree",
         StoredRecord(&db_type_GameWorldMp, &mp),
         36,
         {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"vertex shader program",
         StoredRecord(&db_type_MaterialVertexShader, &shader),
         0,
         {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"water texture",
         StoredRecord(&db_type_MaterialTextureDef, &def),
         4,
         {'a', 'b', 5, 12, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"brush sides", StoredRecord(&db_type_cbrush, &brush), 28, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"brush edge", StoredRecord(&db_type_cbrush, &brush), 48, inPlace},
        {"brush corners", StoredRecord(&db_type_cbrush, &brush), 72, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"brush side plane", StoredRecord(&db_type_cbrushside, &side), 0, inPlace},
        {"tree children",
         StoredRecord(&db_type_pathnode_tree, &split),
         8,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Stops the test before the slice below would run past the end of a record that came out
        // shorter than expected.
        ASSERT_LE(c.at + c.bytes.size(), c.stored.size());
        EXPECT_EQ(std::vector<uint8_t>(c.stored.begin() + (ptrdiff_t)c.at,
                                       c.stored.begin() + (ptrdiff_t)(c.at + c.bytes.size())),
                  c.bytes);
    }
}

// The fast-file targets' seeds of the records a zone holds in place of references or of their own
// (fuzz/seed_zones) still hold them: each loads, and the multiplayer world's ends the load as its pool
// has no room.
std::vector<uint8_t> FuzzSeedFile(const char* seed)
{
    // A seed that cannot be opened gives an empty vector rather than an error here, so callers
    // must assert that the result is not empty.
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/../../fuzz/corpus/fastfile_load/" + seed,
                     std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Past the seed's first byte, odd: the file as it is.
    if (bytes.empty() || !(bytes[0] & 1))
        return {};
    // Drops the leading byte, which belongs to the fuzz target's input and not to the fast file.
    return std::vector<uint8_t>(bytes.begin() + 1, bytes.end());
}

TEST_F(LoadTest, TheSeedsOfRecordsInPlaceHoldThem)
{
    const std::vector<uint8_t> file = FuzzSeedFile("raw_records_in_place");
    ASSERT_FALSE(file.empty());
    FF_LoadZoneBytes(file, "seed");
    const Material* water = Find(ASSET_TYPE_MATERIAL, "records_in_place").material;
    ASSERT_NE(water, nullptr);
    ASSERT_EQ(water->textureCount, 2);
    EXPECT_EQ(water->textureTable[1].semantic, TS_WATER_MAP);
    ASSERT_NE(water->textureTable[1].u.water, nullptr);
    const MaterialTechnique* technique = water->techniqueSet->techniques[4];
    ASSERT_NE(technique, nullptr);
    // The program must come along with its shader; the single byte checked next shows that the
    // pointer leads to the stored data.
    ASSERT_NE(technique->passArray[0].vertexShader->prog.program, nullptr);
    EXPECT_EQ(*static_cast<const uint8_t*>(technique->passArray[0].vertexShader->prog.program), 0x5a);
    const XModel* crate = Find(ASSET_TYPE_XMODEL, "records_in_place_crate").model;
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->surfs[0].vertList[0].collisionTree, nullptr);
    EXPECT_NE(crate->surfs[0].wiiSurf.pools[0].vertex.CompNames, nullptr);
    const clipMap_t* map = Find(ASSET_TYPE_CLIPMAP_PVS, "maps/records_in_place.d3dbsp").clipMap;
    ASSERT_NE(map, nullptr);
    // The node's plane must lie outside the map's plane array. Inside it, the seed would hold an
    // ordinary reference and no longer exercise a plane stored with its node.
    EXPECT_FALSE(map->nodes[0].plane >= map->planes && map->nodes[0].plane < map->planes + map->planeCount);
    EXPECT_EQ(comWorld.numWaterCells, 3u);
    const PathData& path = gameWorldSp.path;
    ASSERT_GT(path.nodeTreeCount, 0);
    // A negative axis marks a leaf, as in the trees built above. The children may be read only
    // once the node is known to be a split.
    ASSERT_GE(path.nodeTree->axis, 0);
    // As with the plane, the child must be a record of its own and not an element of the tree
    // array.
    EXPECT_FALSE(path.nodeTree->u.child[0] >= path.nodeTree &&
                 path.nodeTree->u.child[0] < path.nodeTree + path.nodeTreeCount);
    // The collision map and the worlds were loaded into globals. They are emptied so that later
    // tests do not see counts and pointers of this seed.
    cm = clipMap_t();
    comWorld = {};
    gameWorldSp = GameWorldSp();
}

TEST_F(LoadTest, TheSeedOfAMultiplayerWorldEndsTheLoadAtItsRegistration)
{
    const std::vector<uint8_t> file = FuzzSeedFile("raw_multiplayer_world");
    ASSERT_FALSE(file.empty());
    EXPECT_COM_ERROR(ERR_DROP, "Exceeded limit of 1 'game_map_mp' assets.\n", FF_LoadZoneBytes(file, "seed"));
    // The load ended with an error, yet it may have filled globals before that, so they are
    // emptied here too.
    cm = clipMap_t();
    gameWorldSp = GameWorldSp();
}

// An animation's stream stored as null but with a count is refused before the track check reads it: a
// one-bone yaw track reads its key count from the shorts, its frame table from the bytes and its keys
// from the random shorts, and each other stream is spoiled the same way.
TEST_F(LoadTest, AnAnimationStreamWithACountButNoDataIsRefused)
{
    struct Case
    {
        const char* name;
        void (*spoil)(XAnimParts* p);
    };
    // There are two ways to reach the same bad state. The first three spoilers drop a pointer and
    // keep its count, while the others raise a count whose pointer was null from the start.
    const Case cases[] = {
        {"none", [](XAnimParts*) {}},
        {"bytes", [](XAnimParts* p) { p->dataByte = nullptr; }},
        {"shorts", [](XAnimParts* p) { p->dataShort = nullptr; }},
        {"random_shorts", [](XAnimParts* p) { p->randomDataShort = nullptr; }},
        {"ints", [](XAnimParts* p) { p->dataIntCount = 1; }},
        {"random_bytes", [](XAnimParts* p) { p->randomDataByteCount = 1; }},
        {"random_ints", [](XAnimParts* p) { p->randomDataIntCount = 1; }},
        {"indices", [](XAnimParts* p) { p->indexCount = 1; }},
    };
    uint16_t names[1] = {0};
    // One byte per key: the two keys sit on frames 0 and 1, the first and last of an animation
    // with numframes 1.
    uint8_t frames[2] = {0, 1};
    int16_t keyCount[1] = {1}; // two keys
    // A yaw key is a single short, so two keys need two of them.
    int16_t keys[2] = {0, 100};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XAnimParts p = {};
        p.name = c.name;
        p.numframes = 1;
        p.boneCount[XANIM_ROT_YAW] = 1;
        p.boneCount[XANIM_BONE_TOTAL] = 1;
        // Holds an index into the zone's script strings. Index 0 is j_hip, so the zone needs at
        // least that one string.
        p.names = names;
        p.dataByte = frames;
        p.dataByteCount = 2;
        p.dataShort = keyCount;
        p.dataShortCount = 1;
        p.randomDataShort = keys;
        p.randomDataShortCount = 2;
        c.spoil(&p);
        FFZone zone;
        zone.scriptStrings = {"j_hip"};
        zone.assets = {{ASSET_TYPE_XANIMPARTS, {.parts = &p}}};
        // The zones are loaded one after another with no reset, so each case gets its own zone
        // name as well as its own animation name.
        std::string zoneName = std::string("z_") + c.name;
        // The function pointer identifies the untouched case. It has to load, which shows that the
        // other cases are refused for what their spoiler did and not for a mistake in the shared
        // set-up. In the expected message "\x15" stands as a literal of its own, because the a of
        // "animation" would otherwise be read as another hex digit.
        if (c.spoil == cases[0].spoil)
        {
            FF_LoadZoneBytes(FF_WriteZone(zone), zoneName.c_str());
            EXPECT_NE(Find(ASSET_TYPE_XANIMPARTS, c.name).parts, nullptr);
        }
        else
            EXPECT_COM_ERROR(ERR_DROP,
                             std::string("\x15"
                                         "animation '") +
                                 c.name + "' is corrupt: a stream is missing",
                             FF_LoadZoneBytes(FF_WriteZone(zone), zoneName.c_str()));
    }
}
} // namespace
