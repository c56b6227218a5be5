// Model surfaces with their geometry: a writer-made model of a rigid surface (a vertex pool and the
// display list over it) and a skinned one (a skin pool whose stream fills the arrays) loads back byte
// for byte, and geometry the pipe or the kernels would read outside is refused as a corrupt zone.
#include "support/fastfile_support.h"
#include "tools/xmodel_builder.h"

#include "core/q_angles.h"
#include "database/database.h"
#include "database/db_fields.h"
#include "database/db_gfx.h"
#include "render/r_geomstream_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
// Two bones (tag_origin, j_spine) with a box on each: surface 0 rigid on the root, surface 1 skinned.
struct SurfaceFixture
{
    // The model's pointers lead into this object's own arrays, so a fixture is built where it is
    // used and kept there: a copy would still point at the arrays of the one it came from.
    XModel model{};
    // Indices into the zone's script strings, which Load lists in the same order: 0 is tag_origin
    // and 1 is j_spine.
    uint16_t names[2] = {0, 1};
    uint8_t parents[1] = {1};
    // Only the bone that is not a root has an entry here and in trans. Full scale of the 16-bit
    // form is 32767, so this is the identity rotation that base spells as {0, 0, 0, 1}.
    int16_t quats[4] = {0, 0, 0, 32767};
    float trans[3] = {0, 0, 10};
    uint8_t classes[2] = {0, 0};
    DObjAnimMat base[2] = {{{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 10}, 2}};
    // Bounds, centre and squared radius, which have to agree. Bone 0's box is 8 units on a side
    // about (0, 0, 4), so a corner lies 4, 4, 4 away: 16 + 16 + 16 = 48. Bone 1's corners lie 2,
    // 2, 2 away: 4 + 4 + 4 = 12.
    XBoneInfo boneInfo[2] = {{{{-4, -4, 0}, {4, 4, 8}}, {0, 0, 4}, 48},
                             {{{-2, -2, 8}, {2, 2, 12}}, {0, 0, 10}, 12}};
    // The same two boxes as the bones' bounds, followed by the bone each belongs to. Change a box
    // in both tables together.
    XModelCollSurf_s records[2] = {{{-4, -4, 0}, {4, 4, 8}, 0, 1, 0}, {{-2, -2, 8}, {2, 2, 12}, 1, 1, 0}};
    XModelBoxSurfaces surfaces;
    // Kept after the pool is built, so that a test can alter a vertex and call Skin again to get a
    // pool made from the change.
    std::vector<SkinVertex> skinVerts;

    explicit SurfaceFixture(uint16_t skinType = 2)
    {
        model.name = "crate";
        model.numBones = 2;
        model.numRootBones = 1;
        model.boneNames = names;
        model.parentList = parents;
        model.quats = quats;
        model.trans = trans;
        model.partClassification = classes;
        model.baseMat = base;
        model.boneInfo = boneInfo;
        model.collSurfs = records;
        model.numCollSurfs = 2;
        model.contents = 1;
        // The surfaces are made from the collision records, so this comes after the model's fields
        // are filled in and before anything that reads surfs.
        XModelBuildBoxSurfaces(&model, &surfaces);
        // Sized once, before the builders are handed pointers to its elements. The surfaces refer
        // to this geometry afterwards, and growing the vector later would move it away from under
        // them.
        surfaces.geometry.assign(2, XSurfaceGeometry{});
        XSurfaceBuildRigidGeometry(&surfaces.surfs[0], &surfaces.geometry[0]);
        // The lower corners move with the root, the upper ones half with each bone.
        for (int v = 0; v < 8; ++v)
        {
            // Zeroed, so bone[0] is the root for every corner.
            SkinVertex s{};
            const float* p = surfaces.surfs[1].colVerts[v].xyz;
            std::memcpy(s.pos, p, sizeof(s.pos));
            s.nrm[2] = 1;
            // The box runs from 8 to 12 in height, so 10 parts its four lower corners from its
            // four upper ones: 8 gives one bone, 12 gives two.
            s.nbones = p[2] > 10 ? 2 : 1;
            s.bone[1] = 1;
            // The two weights add up to 256, which makes 128 a half. A lower corner carries the
            // same numbers, but its bone count of 1 leaves the second bone out.
            s.weight[0] = s.weight[1] = 128;
            skinVerts.push_back(s);
        }
        Skin(skinType);
    }
    // Rebuilds surface 1's geometry from skinVerts as they are now. A change to skinVerts reaches
    // the written zone only through this call, and edits made directly to Skinned() beforehand may
    // be lost to it.
    void Skin(uint16_t type)
    {
        XSurfaceBuildSkinnedGeometry(&surfaces.surfs[1], BuildSkinPool(skinVerts, type),
                                     &surfaces.geometry[1]);
    }
    // Returned by reference because the surfaces point at this geometry: an edit made through it
    // before Load is what the zone is written from.
    XSurfaceGeometry& Rigid() { return surfaces.geometry[0]; }
    XSurfaceGeometry& Skinned() { return surfaces.geometry[1]; }
};

class XSurfaceLoadTest : public DatabaseTest
{
  protected:
    // Takes the fixture through the whole path: written to zone bytes, loaded as zone "models",
    // then looked up by the name the fixture gave its model. The result belongs to the database,
    // so callers finish with it before they reset the database.
    XModel* Load(SurfaceFixture& f)
    {
        FFZone zone;
        // The order is fixed by the fixture's bone names, which are indices into this list.
        zone.scriptStrings = {"tag_origin", "j_spine"};
        zone.assets = {{ASSET_TYPE_XMODEL, {.model = &f.model}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "models");
        return DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "crate", false, 0).model;
    }
};

// Compares what must survive the trip unchanged. The components' Base pointers are left to the
// callers, because the right answer depends on the surface: into the loaded pool for a rigid one,
// null for a skinned one. A failed ASSERT here ends only this helper, and the calling test carries
// on.
void ExpectSameDefinition(const vrxVtxDef& loaded, const vrxVtxDef& built)
{
    EXPECT_EQ(loaded.fmtidx, built.fmtidx);
    EXPECT_EQ(loaded.VatA, built.VatA);
    EXPECT_EQ(loaded.VatB, built.VatB);
    EXPECT_EQ(loaded.VatC, built.VatC);
    EXPECT_EQ(loaded.MaskA, built.MaskA);
    EXPECT_EQ(loaded.MaskB, built.MaskB);
    EXPECT_EQ(loaded.MaskC, built.MaskC);
    EXPECT_EQ(loaded.NBatches, built.NBatches);
    EXPECT_EQ(loaded.NComponents, built.NComponents);
    EXPECT_EQ(loaded.invtxspec, built.invtxspec);
    EXPECT_EQ(loaded.DLSize, built.DLSize);
    EXPECT_EQ(loaded.VCD.vcd_lo, built.VCD.vcd_lo);
    EXPECT_EQ(loaded.VCD.vcd_hi, built.VCD.vcd_hi);
    EXPECT_EQ(loaded.nTriangles, built.nTriangles);
    ASSERT_NE(loaded.DisplayList, nullptr);
    EXPECT_EQ(std::memcmp(loaded.DisplayList, built.DisplayList, built.DLSize), 0);
    // The graphics pipe takes a display list from a 32-byte boundary, so equal bytes at another
    // address would not do.
    EXPECT_EQ((uintptr_t)loaded.DisplayList % 32, 0u);
    ASSERT_NE(loaded.Components, nullptr);
    for (int i = 0; i < built.NComponents; ++i)
    {
        EXPECT_EQ(loaded.Components[i].Attr, built.Components[i].Attr);
        EXPECT_EQ(loaded.Components[i].Ofs, built.Components[i].Ofs);
        EXPECT_EQ(loaded.Components[i].Stride, built.Components[i].Stride);
    }
}

TEST_F(XSurfaceLoadTest, RigidAndSkinnedSurfacesRoundTripWithTheirGeometry)
{
    // Each kernel family with 24-byte output vertices: the simple streams, the per-vertex commands, the
    // fast float kernel and the simple streams of type 7.
    for (uint16_t type : {2, 3, 4, 7})
    {
        SCOPED_TRACE(type);
        // Only surface 1's pool depends on the type; the rigid surface is built alike in each
        // round.
        SurfaceFixture f(type);
        XModel* m = Load(f);
        ASSERT_NE(m, nullptr);

        const GfxWiiSurface& rigid = m->surfs[0].wiiSurf;
        ASSERT_EQ(rigid.numPools, 1);
        const GfxVertexPool& vp = rigid.pools[0].vertex;
        EXPECT_EQ(vp.Type, GFX_POOL_TYPE_VERTEX);
        EXPECT_EQ(vp.NVerts, 8);
        EXPECT_EQ(vp.Stride, 24);
        ASSERT_NE(vp.Base, nullptr);
        // Eight corners of 24 bytes, a position of 12 bytes and a normal of 12, so 192 bytes in
        // all.
        EXPECT_EQ(std::memcmp(vp.Base, f.Rigid().vertices.data(), 8 * 24), 0);
        ASSERT_NE(rigid.vtxDef, nullptr);
        ExpectSameDefinition(*rigid.vtxDef, f.Rigid().vtxDef);
        // The arrays point into the loaded pool, the normals 12 bytes into each vertex.
        EXPECT_EQ(rigid.vtxDef->Components[0].Base, vp.Base);
        EXPECT_EQ(rigid.vtxDef->Components[1].Base, (uint8_t*)vp.Base + 12);
        EXPECT_FALSE(m->surfs[0].deformed);

        const GfxWiiSurface& skinned = m->surfs[1].wiiSurf;
        EXPECT_TRUE(m->surfs[1].deformed);
        ASSERT_EQ(skinned.numPools, 1);
        const GfxSkinPool& sp = skinned.pools[0].skin;
        const GfxSkinPool& built = f.Skinned().pools[0].skin;
        EXPECT_EQ(sp.Type, type);
        EXPECT_EQ(sp.NVerts, 8);
        EXPECT_EQ(sp.TotalVerts, built.TotalVerts);
        EXPECT_EQ(sp.PosGQR, built.PosGQR);
        EXPECT_EQ(sp.NWeights, built.NWeights);
        // The writer's pool carries its number of command blocks in DstPool. The loader moves that
        // count to CmdBlocks and leaves 255 in DstPool, so the built pool's DstPool is the value
        // to compare CmdBlocks with.
        EXPECT_EQ(sp.DstPool, 255);
        EXPECT_EQ(sp.CmdBlocks, built.DstPool);
        ASSERT_NE(sp.PosNorm, nullptr);
        EXPECT_EQ((uintptr_t)sp.PosNorm % 32, 0u);
        EXPECT_EQ(std::memcmp(sp.PosNorm, f.Skinned().skinSource.data(), f.Skinned().skinSource.size()), 0);
        // A command block is 64 bytes, so a pool of two blocks compares 128.
        EXPECT_EQ(std::memcmp(sp.CmdList, f.Skinned().skinCommands.data(), 64u * built.DstPool), 0);
        // Not every kernel type need keep a separate weight array. Where there is one, it holds
        // two bytes per blended vertex, hence the factor of 2 below.
        if (built.NWeights)
        {
            ASSERT_NE(sp.Weights, nullptr);
            EXPECT_EQ(std::memcmp(sp.Weights, built.Weights, 2u * built.NWeights), 0);
        }
        ASSERT_NE(skinned.vtxDef, nullptr);
        ExpectSameDefinition(*skinned.vtxDef, f.Skinned().vtxDef);
        // A skinned surface has no stored vertex array to point at: its positions and normals
        // exist only once the skin stream has been run.
        EXPECT_EQ(skinned.vtxDef->Components[0].Base, nullptr);
        EXPECT_EQ(skinned.vtxDef->Components[1].Base, nullptr);
        // The next round loads a zone and a model of the same names, so this one has to go first.
        // Nothing reached through m may be used after this.
        DB_ResetDatabaseForTest();
    }
}

// A rigid vertex list may come with a box tree over its triangles, which loads with its nodes and leaves.
TEST_F(XSurfaceLoadTest, ARigidListsCollisionTreeLoadsWithItsNodesAndLeaves)
{
    SurfaceFixture f;
    // Bounds are 16-bit steps across the tree's box. The nodes differ from one another in bounds
    // and in children, so an entry loaded from the wrong place shows.
    XSurfaceCollisionNode nodes[3] = {{{{0, 0, 0}, {65535, 65535, 65535}}, 1, 2},
                                      {{{0, 0, 0}, {32767, 65535, 40000}}, 0, 1},
                                      {{{32768, 0, 100}, {65535, 65535, 65535}}, 1, 1}};
    XSurfaceCollisionLeaf leaves[2] = {{0}, {6}};
    // The offset and scale span surface 0's box: step 0 is -4 and step 65535 is 65535 * 8 / 65535
    // - 4 = 4 across, while the height runs from 0 to 8.
    XSurfaceCollisionTree tree = {{-4, -4, 0}, {8.0f / 65535, 8.0f / 65535, 8.0f / 65535}, 3, nodes, 2,
                                  leaves};
    XSurface& rigid = f.surfaces.surfs[0];
    ASSERT_GE(rigid.vertListCount, 1u);
    // The tree, its nodes and its leaves are locals that the surface merely points at, so they
    // have to outlive the Load below.
    rigid.vertList[0].collisionTree = &tree;
    XModel* m = Load(f);
    ASSERT_NE(m, nullptr);
    const XSurfaceCollisionTree* loaded = m->surfs[0].vertList[0].collisionTree;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->trans[1], -4.0f);
    EXPECT_EQ(loaded->scale[2], 8.0f / 65535);
    ASSERT_EQ(loaded->nodeCount, 3u);
    ASSERT_EQ(loaded->leafCount, 2u);
    EXPECT_EQ((uintptr_t)loaded->nodes % alignof(XSurfaceCollisionNode), 0u);
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(loaded->nodes[i].aabb.mins[k], nodes[i].aabb.mins[k]) << i;
            EXPECT_EQ(loaded->nodes[i].aabb.maxs[k], nodes[i].aabb.maxs[k]) << i;
        }
        EXPECT_EQ(loaded->nodes[i].childBeginIndex, nodes[i].childBeginIndex) << i;
        EXPECT_EQ(loaded->nodes[i].childCount, nodes[i].childCount) << i;
    }
    EXPECT_EQ(loaded->leafs[1].triangleBeginIndex, 6);
    // The skinned surface's lists have none.
    for (uint32_t i = 0; i < m->surfs[1].vertListCount; ++i)
        EXPECT_EQ(m->surfs[1].vertList[i].collisionTree, nullptr);
}

TEST_F(XSurfaceLoadTest, TheYardsSoldierIsSkinnedAndItsWeaponsAreRigid)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as no bytes, so a missing sample stops the test here and
    // not in the loader.
    ASSERT_FALSE(bytes.empty());
    FF_LoadZoneBytes(bytes, "sample_yard");
    const XModel* soldier = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "sample_yard_soldier", false, 0).model;
    ASSERT_NE(soldier, nullptr);
    // His finest level streams: its surface keeps its pool count but comes without its geometry, which
    // his stream file holds; the coarser level is the same body, resident.
    ASSERT_EQ(soldier->numsurfs, 2);
    ASSERT_EQ(soldier->numLods, 2);
    EXPECT_EQ(soldier->flags & XMODEL_FLAG_STREAMED, XMODEL_FLAG_STREAMED);
    EXPECT_EQ(soldier->streamInfo.numStreamedLods, 1);
    EXPECT_EQ(soldier->lodInfo[0].dist, 300.0f);
    // Level 1 starts at surface 1, which leaves surface 0 to the finest level. The checks below
    // rely on it: surfs[0] is the streamed body and surfs[1] the resident one.
    EXPECT_EQ(soldier->lodInfo[1].surfIndex, 1);
    EXPECT_EQ(soldier->streamInfo.geomFileSize,
              std::filesystem::file_size(std::string(BRANDVELL_TEST_SAMPLE_DISC) +
                                         "/sample_yard/sample_yard_soldier.xgm"));
    const GfxWiiSurface& streamed = soldier->surfs[0].wiiSurf;
    // The count stays although the pools are gone, because the parser of the stream file asks for
    // it through the limits further down.
    EXPECT_EQ(streamed.numPools, 2);
    EXPECT_EQ(streamed.pools, nullptr);
    EXPECT_EQ(streamed.vtxDef, nullptr);
    EXPECT_TRUE(soldier->surfs[0].deformed);
    const XSurface& body = soldier->surfs[1];
    EXPECT_TRUE(body.deformed);
    // His stream file, read as the streamer reads it, holds his finest level's body: the resident
    // copy's skin pool, texture coordinates and display list.
    std::ifstream xgm(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard/sample_yard_soldier.xgm",
                      std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(xgm)), std::istreambuf_iterator<char>());
    // Whole 32-byte blocks, so the division that sizes the image below drops nothing.
    ASSERT_EQ(file.size() % 32, 0u);
    // A vector of plain bytes would not promise 32-byte alignment; a vector of these blocks does,
    // and the file's image is copied into it.
    struct alignas(32) Block
    {
        uint8_t bytes[32];
    };
    std::vector<Block> image(file.size() / 32);
    std::memcpy(image.data(), file.data(), file.size());
    // Words of 8 bytes keep the side memory aligned. The division rounds down and the extra word
    // covers the rest: 12 bytes needed would give 12 / 8 + 1 = 2 words, or 16 bytes.
    std::vector<uint64_t> side(file.size() * GEOMSTREAM_SIDE_BYTES_PER_IMAGE_BYTE / 8 + 1);
    // What the file is checked against: the surfaces of level 0, the model's bones, and a callback
    // that is given the model back as owner and answers how many pools a surface should have.
    const GeomStreamSurfLimits limits = {
        soldier->lodInfo[0].numsurfs, soldier->numBones,
        [](const void* owner, uint32_t surf)
        { return static_cast<const XModel*>(owner)->surfs[surf].wiiSurf.numPools; },
        soldier};
    GeomStreamParsedGroup parsed{};
    ASSERT_EQ(R_GeomStreamParseFile(image.data()->bytes, uint32_t(file.size()), limits,
                                    reinterpret_cast<uint8_t*>(side.data()), uint32_t(side.size() * 8),
                                    &parsed),
              GEOMSTREAM_FILE_OK);
    ASSERT_EQ(parsed.count, 1u);
    EXPECT_EQ(parsed.entries[0].surfIndex, 0u);
    const GfxSkinPool& streamedSkin = parsed.entries[0].pools[0].skin;
    const GfxSkinPool& residentSkin = body.wiiSurf.pools[0].skin;
    EXPECT_EQ(streamedSkin.Type, residentSkin.Type);
    EXPECT_EQ(streamedSkin.NVerts, residentSkin.NVerts);
    EXPECT_EQ(streamedSkin.CmdBlocks, residentSkin.CmdBlocks);
    EXPECT_EQ(std::memcmp(streamedSkin.CmdList, residentSkin.CmdList, 64u * residentSkin.CmdBlocks), 0);
    EXPECT_EQ(std::memcmp(streamedSkin.PosNorm, residentSkin.PosNorm,
                          size_t(DB_GfxSkinPoolSourceCount(&residentSkin))),
              0);
    const GfxVertexPool& streamedTex = parsed.entries[0].pools[1].vertex;
    const GfxVertexPool& residentTex = body.wiiSurf.pools[1].vertex;
    EXPECT_EQ(streamedTex.NVerts, residentTex.NVerts);
    EXPECT_EQ(streamedTex.Stride, residentTex.Stride);
    EXPECT_EQ(
        std::memcmp(streamedTex.Base, residentTex.Base, size_t(residentTex.NVerts) * residentTex.Stride), 0);
    ASSERT_NE(parsed.entries[0].vtxDef, nullptr);
    ExpectSameDefinition(*parsed.entries[0].vtxDef, *body.wiiSurf.vtxDef);
    // Skinning fills each face's four corners of its own; their texture coordinates, two floats each,
    // are a vertex pool beside the skin pool.
    ASSERT_EQ(body.wiiSurf.numPools, 2);
    const GfxSkinPool& skin = body.wiiSurf.pools[0].skin;
    EXPECT_EQ(skin.Type, 2);
    EXPECT_EQ(skin.NVerts, 6 * 4);
    const GfxVertexPool& tex = body.wiiSurf.pools[1].vertex;
    EXPECT_EQ(tex.Type, GFX_POOL_TYPE_VERTEX);
    EXPECT_EQ(tex.NVerts, 6 * 4);
    EXPECT_EQ(tex.Stride, 8);
    // Collision shares the box's eight corners between faces, whereas the skin pool above has 24
    // because a corner needs a separate normal for each face it is on.
    EXPECT_EQ(body.vertCount, 8) << "his collision corners";
    ASSERT_NE(body.wiiSurf.vtxDef, nullptr);
    EXPECT_EQ(body.wiiSurf.vtxDef->nTriangles, body.triCount);
    ASSERT_EQ(body.wiiSurf.vtxDef->NComponents, 3);
    EXPECT_EQ(body.wiiSurf.vtxDef->Components[2].Base, tex.Base);
    // The lower corners move with the root; each upper one is blended half and half from the root and
    // the bone nearest it: the eye's (bone 6) in front, the helmet's (bone 5) behind. The corners run face
    // by face: back and front, right and left, bottom and top.
    ASSERT_GE(skin.CmdBlocks, 1);
    // A run of one-bone corners is 1, the number of groups, then a word with the corner count, the
    // root being bone 0. A two-bone run is 2, the number of groups, then a bone pair and a corner
    // count for each. So "2, 1, 0x0005, 2" blends two corners from bones 0 and 5. One-bone corners
    // come to 2 + 2 + 1 + 2 + 5 = 12 and blended ones to 2 + 2 + 2 + 2 + 4 = 12, the pool's 24.
    // The final 0 ends the stream.
    const std::vector<uint16_t> expected = {
        1, 1, 0x0002, 2, 1, 0x0005, 2,                       // back: two low, two high behind
        1, 1, 0x0002, 2, 1, 0x0006, 2,                       // front: two low, two high in front
        1, 1, 0x0001, 2, 2, 0x0005, 1, 0x0006, 1,            // right: low, high behind, high in front
        1, 1, 0x0002, 2, 2, 0x0005, 1, 0x0006, 1,            // its last low, left's low, its two high
        1, 1, 0x0005, 2, 3, 0x0005, 1, 0x0006, 2, 0x0005, 1, // left's last low, the bottom, the top
        0};
    const std::vector<uint16_t> stream(skin.CmdList, skin.CmdList + expected.size());
    EXPECT_EQ(stream, expected);
    ASSERT_EQ(skin.NWeights, 12);
    // Two weights for each of the 12 blended corners, every one a half.
    EXPECT_EQ(std::vector<uint8_t>(skin.Weights, skin.Weights + 24), std::vector<uint8_t>(24, 128));
    for (const char* name : {"sample_yard_carbine", "sample_yard_pistol", "sample_yard_turret"})
    {
        SCOPED_TRACE(name);
        const XModel* gun = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
        ASSERT_NE(gun, nullptr);
        const XSurface& surf = gun->surfs[0];
        EXPECT_FALSE(surf.deformed);
        ASSERT_EQ(surf.wiiSurf.numPools, 1);
        const GfxVertexPool& pool = surf.wiiSurf.pools[0].vertex;
        EXPECT_EQ(pool.Type, GFX_POOL_TYPE_VERTEX);
        // Each face of the box has four corners of its own, with its normal and texture coordinate.
        EXPECT_EQ(pool.NVerts, 6 * 4);
        ASSERT_NE(surf.wiiSurf.vtxDef, nullptr);
        EXPECT_EQ(surf.wiiSurf.vtxDef->Components[0].Base, pool.Base);
        EXPECT_EQ(surf.vertList[0].boneOffset, 0); // on the root
    }
}

// A streamed model's finest level loads without its geometry; its coarser levels, and the levels of a
// model that does not stream, do not.
TEST_F(XSurfaceLoadTest, OnlyAStreamedLevelMayComeWithoutItsGeometry)
{
    {
        SurfaceFixture f;
        // Leaves the model with four surfaces: 0 and 1 are the finest level, without geometry, and
        // 2 and 3 the same pair resident as the coarser level.
        XModelStreamFinestLod(&f.model, &f.surfaces, 200.0f);
        XModel* m = Load(f);
        ASSERT_NE(m, nullptr);
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(m->surfs[s].wiiSurf.numPools, 1);
            EXPECT_EQ(m->surfs[s].wiiSurf.pools, nullptr);
            EXPECT_EQ(m->surfs[s].wiiSurf.vtxDef, nullptr);
            ASSERT_NE(m->surfs[s + 2].wiiSurf.vtxDef, nullptr);
        }
        DB_ResetDatabaseForTest();
    }
    const struct
    {
        const char* what;
        std::function<void(SurfaceFixture&)> spoil;
    } refused[] = {
        {"a model that does not stream", [](SurfaceFixture& f)
         { f.surfaces.surfs[0].wiiSurf.pools = nullptr, f.surfaces.surfs[0].wiiSurf.vtxDef = nullptr; }},
        {"a streamed model's coarser level",
         [](SurfaceFixture& f)
         {
             XModelStreamFinestLod(&f.model, &f.surfaces, 200.0f);
             // Surface 3 is the coarser level's skinned surface, which has nowhere else to get its
             // geometry from.
             f.surfaces.surfs[3].wiiSurf.pools = nullptr, f.surfaces.surfs[3].wiiSurf.vtxDef = nullptr;
         }},
        {"a streamed level with a definition but no pools",
         [](SurfaceFixture& f)
         {
             XModelStreamFinestLod(&f.model, &f.surfaces, 200.0f);
             // A streamed level has to lack both its pools and its definition; one without the
             // other is refused like a resident surface with neither.
             f.surfaces.surfs[1].wiiSurf.vtxDef = &f.Skinned().vtxDef;
         }},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        SurfaceFixture f;
        c.spoil(f);
        EXPECT_CORRUPT_ZONE("models", "surface without its pools", Load(f));
        DB_ResetDatabaseForTest();
    }
}

TEST_F(XSurfaceLoadTest, UpdateBatchesLoadWithTheirDefinition)
{
    SurfaceFixture f;
    // The two bytes of 0x1234 differ, so an offset loaded in the wrong byte order would show as
    // 0x3412.
    vrxUpdate updates[3] = {{1, 0, 0x1234}, {0, 0, 12}, {1, 0, 0xFFFF}};
    // The second batch is empty, and its null pointer must come back as null beside a count of 0.
    vrxUpdateBatch batches[2] = {{3, updates}, {0, nullptr}};
    f.Rigid().vtxDef.NBatches = 2;
    f.Rigid().vtxDef.Updates = batches;
    XModel* m = Load(f);
    ASSERT_NE(m, nullptr);
    const vrxVtxDef* def = m->surfs[0].wiiSurf.vtxDef;
    ASSERT_EQ(def->NBatches, 2);
    ASSERT_EQ(def->Updates[0].NUpdates, 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(def->Updates[0].Updates[i].Index, updates[i].Index);
        EXPECT_EQ(def->Updates[0].Updates[i].Offset, updates[i].Offset);
    }
    EXPECT_EQ(def->Updates[1].NUpdates, 0u);
    EXPECT_EQ(def->Updates[1].Updates, nullptr);
}

TEST_F(XSurfaceLoadTest, GeometryReadOutsideItsDataIsRefused)
{
    struct Case
    {
        // Serves as the trace label and also as the reason the loader must give, so cases that
        // break one rule in different ways repeat the text.
        const char* what;
        std::function<void(SurfaceFixture&)> spoil;
    };
    // The reference return type is needed: without it the lambda would return a copy and the cases
    // would spoil that copy, not the fixture.
    auto rigidDef = [](SurfaceFixture& f) -> vrxVtxDef& { return f.Rigid().vtxDef; };
    // A draw is an opcode byte, a two-byte vertex count, then the vertices. The opcode's low three
    // bits pick the vertex format, so 0x91 asks for format 1, and 0xFF in byte 1 makes the count
    // at least 0xFF00. With eight vertices, index 8 is the first outside. In VatA the position's
    // type starts at bit 1, the normal's at 10, the first colour's at 14 and the first texture
    // coordinate's at 22. The colour and texture cases also switch their attribute on in VCD,
    // since the fixture's surface has neither.
    const Case cases[] = {
        // The display list.
        {"display list vertex outside its array", [](SurfaceFixture& f) { f.Rigid().displayList[4] = 8; }},
        {"display list vertex outside its array", [](SurfaceFixture& f) { f.Rigid().displayList[6] = 8; }},
        {"display list vertex outside its array", [](SurfaceFixture& f) { f.Skinned().displayList[4] = 8; }},
        {"display list vertex outside its array",
         [](SurfaceFixture& f) { f.Rigid().pools[0].vertex.NVerts = 7; }},
        {"display list command other than a draw",
         [](SurfaceFixture& f) { f.Rigid().displayList[0] = 0x61; }},
        {"display list command other than a draw",
         [](SurfaceFixture& f) { f.Rigid().displayList.back() = 0x40; }},
        {"display list draw in another vertex format",
         [](SurfaceFixture& f) { f.Rigid().displayList[0] = 0x91; }},
        {"display list draw runs past the list's end",
         [](SurfaceFixture& f) { f.Rigid().displayList[1] = 0xFF; }},
        {"display list draw runs past the list's end",
         [](SurfaceFixture& f) { f.Rigid().displayList.back() = 0x90; }},
        {"vertex definition without a whole display list",
         [&](SurfaceFixture& f) { rigidDef(f).DLSize -= 1; }},
        {"vertex definition without a whole display list",
         [&](SurfaceFixture& f) { rigidDef(f).DisplayList = nullptr, rigidDef(f).DLSize = 0; }},
        // The formats, components and arrays.
        {"vertex format not wholly its definition's own", [&](SurfaceFixture& f) { rigidDef(f).MaskB = 0; }},
        {"vertex format slot out of range", [&](SurfaceFixture& f) { rigidDef(f).fmtidx = 8; }},
        {"vertex position of a type the pipe does not have",
         [&](SurfaceFixture& f) { rigidDef(f).VatA = (rigidDef(f).VatA & ~0xEu) | 5u << 1; }},
        {"vertex normal of a type the pipe does not have",
         [&](SurfaceFixture& f) { rigidDef(f).VatA |= 7u << 10; }},
        {"vertex colour of a format the pipe does not have",
         [&](SurfaceFixture& f) { rigidDef(f).VCD.vcd_lo |= 1u << 13, rigidDef(f).VatA |= 6u << 14; }},
        {"texture coordinate of a type the pipe does not have",
         [&](SurfaceFixture& f) { rigidDef(f).VCD.vcd_hi = 1, rigidDef(f).VatA |= 5u << 22; }},
        {"indexed vertex attribute without its array",
         [&](SurfaceFixture& f) { rigidDef(f).NComponents = 1; }},
        {"vertex definition with more components than the pipe has arrays",
         [&](SurfaceFixture& f)
         {
             // The pipe has twelve arrays: position, normal, two colours and eight texture
             // coordinates. Thirteen is the first count too many.
             f.Rigid().components.resize(13, f.Rigid().components[0]);
             // Growing the vector may have moved it, so the definition is pointed at it again.
             rigidDef(f).Components = f.Rigid().components.data();
             rigidDef(f).NComponents = 13;
         }},
        {"vertex component of an attribute without an array",
         [](SurfaceFixture& f) { f.Rigid().components[1].Attr = 21; }},
        {"two vertex components of one array", [](SurfaceFixture& f) { f.Rigid().components[1].Attr = 9; }},
        {"vertex component without its array",
         [](SurfaceFixture& f) { f.Rigid().components[1].Base = nullptr; }},
        {"vertex array outside its surface's vertex pools",
         [](SurfaceFixture& f)
         {
             // The skinned surface's arrays named in the rigid surface's data, placed before them.
             XSurfaceGeometry& g = f.Skinned();
             g.components[0].Base = f.Rigid().vertices.data();
             g.components[1].Base = f.Rigid().vertices.data() + 12;
             // Cleared as a whole, so nothing of the skin pool is left in the storage the two
             // kinds of pool share before it is retyped as an empty vertex pool.
             g.pools[0].vertex = {};
             g.pools[0].vertex.Type = GFX_POOL_TYPE_VERTEX;
             // With no skin pool left the surface has to count as rigid; then the arrays lying in
             // another surface's data are what remains to refuse.
             f.surfaces.surfs[1].deformed = false;
         }},
        {"vertex definition without its update batches",
         [&](SurfaceFixture& f) { rigidDef(f).NBatches = 1; }},
        // The skin pool.
        {"skin bone index out of range",
         [](SurfaceFixture& f)
         {
             // The model has bones 0 and 1, so 2 is the first index out of range.
             f.skinVerts[7].bone[1] = 2;
             // The pool was already built by the constructor, so it is made again from the altered
             // vertex.
             f.Skin(2);
         }},
        {"skin command stream runs past its end",
         [](SurfaceFixture& f) { f.Skinned().pools[0].skin.DstPool = 0; }},
        {"skin source read past its end",
         [](SurfaceFixture& f) { f.Skinned().pools[0].skin.TotalVerts = 1; }},
        {"surface pool of an unknown type", [](SurfaceFixture& f) { f.Skinned().pools[0].Type = 8; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's damage does not carry over into the next.
        SurfaceFixture f;
        c.spoil(f);
        EXPECT_CORRUPT_ZONE("models", c.what, Load(f));
        // Needed after a refused load too, because the next case loads under the same zone name.
        DB_ResetDatabaseForTest();
    }
}
} // namespace
