// The frame's code mesh: a batch's display list built in the locked cache or in place and drawn through
// the pipe's decoder, the vertex, index and argument reservations with their limits, the code meshes'
// and particle clouds' draw surfaces by sort key, and the vertex definitions' bits.
#include "core/dvar_fixture.h"
#include "vrx/vrx_fixture.h"

#include "render/r_codemesh.h"
#include "render/r_drawsurf.h"
#include "render/r_particle_cloud.h"
#include "render/r_quadstamp.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render_back/rb_inputs.h"
#include "vrx/vrx_tev.h"
#include "vrx/vrx_vtx.h"

#include "host/lc/lc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The warning hook receives only a type, so the record lives at file scope. NewFrame does not
// empty it, so a test that starts a second frame sees the warnings of both until it clears the
// list itself.
std::vector<GfxWarningType> s_warnings;

void RecordWarning(GfxWarningType type)
{
    s_warnings.push_back(type);
}

// Reads byte by byte, high byte first, so neither the host's byte order nor alignment matters.
// Display list entries start at odd offsets: bytes 0x17, 0x70 at offset 1 read as 6000.
uint16_t Big16(const uint8_t* at)
{
    return (uint16_t)(at[0] << 8 | at[1]);
}

// Puts a private frame and scene behind the renderer's globals for each test. The constructor
// saves the global pointers before SetUp replaces them, and TearDown puts them back before data_
// and scene_ are destroyed, so no global is left pointing at freed memory.
class CodeMeshTest : public vrxtest::VrxRingWorkTest
{
  protected:
    CodeMeshTest() : savedData_(frontEndDataOut), savedScene_(scene) {}

    void SetUp() override
    {
        SetUpRingWork(512 * 1024);
        vrxTevResetForTest();
        vrxClearGP();
        vrxBeginTevStage();
        vrxEndTevStage();
        vrxPushTevState();
        GPCache.Flush();
        NewFrame();
        scene_ = std::make_unique<GfxScene>();
        scene = scene_.get();
        R_InitScene();
        s_warnings.clear();
        r_warningHook = RecordWarning;
    }
    void TearDown() override
    {
        r_warningHook = nullptr;
        frontEndDataOut = savedData_;
        scene = savedScene_;
        vrxTevResetForTest();
        VrxRingWorkTest::TearDown();
    }

    // A frame half as the frame's start leaves it: the code mesh's index memory, no vertex memory.
    void NewFrame()
    {
        // make_unique value-initialises the frame, so the batch, vertex and argument counters
        // start at zero. A second call in one test destroys the earlier frame, and pointers into
        // that frame's batches or vertex definitions must not be used after it.
        data_ = std::make_unique<GfxBackEndData>();
        indices_.assign(15360, 0);
        GfxMeshData& mesh = data_->codeMesh;
        // The buffer's data and the mesh's index pointer name the same memory. Tests compare
        // reservations and batches with indices_.data(), so the two have to stay equal.
        mesh.ib.data = indices_.data();
        mesh.indices = indices_.data();
        mesh.totalIndexCount = 15360;
        // 20 bytes a vertex: 12 of position, 4 of colour, 4 of texture coordinates. The total is
        // in bytes, 4096 x 20 = 81,920, while the index total above counts indices.
        mesh.vertSize = 20;
        mesh.vb.total = 4096 * 20;
        frontEndDataOut = data_.get();
    }

    // Builds a material whose draw surface key agrees with its sort key. The sorted index 77 is an
    // arbitrary mark that the stage test reads back from the finished key, showing that adding a
    // batch leaves the template's other fields alone.
    Material MaterialWithSortKey(uint8_t sortKey)
    {
        Material m = {};
        m.info.name = "~fx";
        m.info.sortKey = sortKey;
        m.info.drawSurf = R_MaterialTemplateKey(sortKey, 77, 0);
        return m;
    }

    GfxBackEndData* savedData_;
    GfxScene* savedScene_;
    std::unique_ptr<GfxBackEndData> data_;
    std::unique_ptr<GfxScene> scene_;
    std::vector<uint16_t> indices_;
};

// Size of the list: 3 header bytes, then three 16-bit indices a vertex, so 3 + 6 x 6 = 39 bytes,
// rounded up to a multiple of 32 gives 64.
TEST_F(CodeMeshTest, ASixIndexBatchIsA64ByteListOfTwoTrianglesThatThePipeDrawsFromTheMeshsVertices)
{
    R_BeginCodeMeshVerts();
    // Starts at a value the reservation cannot return here, so the 0 checked below must have been
    // written by the call.
    unsigned short base = 0xFFFF;
    ASSERT_TRUE(R_ReserveCodeMeshVerts(4, &base));
    EXPECT_EQ(base, 0);
    // Positions are stored as floats and each texture coordinate is a whole number of 256ths
    // (-2.25 is -576, 0.00390625 is 1), so the drawn vertices can be compared exactly, without a
    // tolerance.
    const float pos[4][3] = {{1, 2, 3}, {-4, 5.5f, 6}, {7, -8, 9.25f}, {100, 200, -300}};
    const uint8_t rgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {10, 20, 30, 40}};
    const float st[4][2] = {{0, 0}, {1, 0.5f}, {-2.25f, 3}, {0.00390625f, 100}};
    for (int v = 0; v < 4; ++v)
        R_SetSpriteVertex(R_GetCodeMeshVerts((unsigned short)(base + v)), pos[v], rgba[v], st[v][0],
                          st[v][1]);
    r_double_index_t* ib = nullptr;
    ASSERT_TRUE(R_ReserveCodeMeshIndices(6, &ib));
    // Two triangles sharing the edge between vertices 1 and 2. The six shorts fill three index
    // pairs in memory order, which is why a plain memcpy is enough.
    const uint16_t order[6] = {0, 1, 2, 2, 1, 3};
    memcpy(ib, order, sizeof(order));
    R_EndCodeMeshVerts();
    Material m = MaterialWithSortKey(5);
    R_AddCodeMeshDrawSurf(&m, ib, 6, 3, 2, "fx/label", DRAWSURF_STAGE_FX_EMISSIVE);

    ASSERT_EQ(data_->codeMeshCount, 1);
    const FxCodeMeshData& batch = data_->codeMeshes[0];
    EXPECT_EQ(batch.triCount, 2u);
    EXPECT_EQ(batch.argOffset, 3);
    EXPECT_EQ(batch.argCount, 2);
    EXPECT_STREQ(batch.name, "fx/label"); // kept for the draw log, which prints it after the scene
    EXPECT_EQ(batch.indices, data_->codeMesh.indices);
    const vrxVtxDef* def = batch.wiiSurf.vtxDef;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(batch.wiiSurf.numPools, 0);
    EXPECT_EQ(def->nTriangles, 2u);
    ASSERT_EQ(def->DLSize, 64u);
    const uint8_t* list = def->DisplayList;
    EXPECT_EQ(list[0], 0x90);
    EXPECT_EQ(Big16(list + 1), 6);
    for (int i = 0; i < 18; ++i)
    {
        // Position, colour and texture coordinate each carry their own index, and all three name
        // the same vertex. Entries 9, 10 and 11 therefore all hold order[3], which is 2.
        EXPECT_EQ(Big16(list + 3 + 2 * i), order[i / 3]) << i;
    }
    for (int i = 39; i < 64; ++i)
    {
        EXPECT_EQ(list[i], 0) << i;
    }
    // The key: the template with the code-mesh type and the batch's number, in the stage of its sort key.
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_FX_EMISSIVE], 1);
    // Only the surface type is set on the expected key because this is batch 0 and the template's
    // object number is already 0.
    EXPECT_EQ(scene->fxDrawSurfsEmissive[0],
              R_DrawSurfSet(m.info.drawSurf, DRAWSURF_SURF_TYPE, SF_CODE_MESH));

    // The pipe draws the batch from the code mesh's vertices.
    vrxMeshSection section = {};
    section.VtxDef = const_cast<vrxVtxDef*>(def);
    NewBytes();
    vrxRenderSection(&section, 0);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    const std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
    ASSERT_FALSE(draws.empty());
    std::span<const GXHostVertex> drawn = GXHostGetVertices(draws.back());
    ASSERT_EQ(drawn.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        // The pipe yields vertices in index order, not in reservation order, so drawn vertex 3 has
        // to be compared with source vertex 2.
        const int v = order[i];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(drawn[i].pos[k], pos[v][k]);
        EXPECT_EQ(drawn[i].color[0].r, rgba[v][0]);
        EXPECT_EQ(drawn[i].color[0].g, rgba[v][1]);
        EXPECT_EQ(drawn[i].color[0].b, rgba[v][2]);
        EXPECT_EQ(drawn[i].color[0].a, rgba[v][3]);
        EXPECT_EQ(drawn[i].tex[0][0], st[v][0]);
        EXPECT_EQ(drawn[i].tex[0][1], st[v][1]);
    }
}

TEST_F(CodeMeshTest, ListsUpToTheLockedCachesSizeAreBuiltThereAndLargerOnesInPlace)
{
    struct Case
    {
        int indexCount;
        uint32_t bytes;
        bool inLockedCache;
    };
    // 2727 indices take 3 + 16,362 = 16,365 bytes and round up to 16,384. 2730 would still round
    // to that size, so 2733, with 16,401 bytes rounding to 16,416, is the first whole number of
    // triangles over it.
    for (Case c : {Case{2727, 16384, true}, Case{2733, 16416, false}})
    {
        SCOPED_TRACE(c.indexCount);
        ASSERT_EQ(R_CodeMeshDisplayListBytes((unsigned int)c.indexCount), c.bytes);
        std::vector<unsigned short> indices((size_t)c.indexCount);
        // 7 and 4096 share no factor, so no two entries of the list are alike, and the last one is
        // not zero in either case. A misplaced or dropped entry therefore cannot pass for its
        // neighbour or for the padding.
        for (int i = 0; i < c.indexCount; ++i)
            indices[(size_t)i] = (unsigned short)(i * 7 % 4096);
        auto* window = static_cast<uint8_t*>(LCGetBase());
        // The fill differs from the list's first byte, 0x90, so the window's first byte tells
        // afterwards whether the list was built there.
        memset(window, 0xEE, LC_WINDOW_BYTES);
        R_BeginCodeMeshVerts();
        GfxWiiSurface surf;
        // Garbage in the surface beforehand proves that the zero pool count and the null pool
        // pointer are written by the call and not inherited from the caller.
        memset(&surf, 0xCD, sizeof(surf));
        ASSERT_TRUE(R_InitWiiSurf(&surf, &data_->codeMesh.vtxDef, indices.data(), c.indexCount));
        EXPECT_EQ(surf.numPools, 0);
        EXPECT_EQ(surf.pools, nullptr);
        ASSERT_NE(surf.vtxDef, nullptr);
        ASSERT_EQ(surf.vtxDef->DLSize, c.bytes);
        EXPECT_EQ(surf.vtxDef->nTriangles, (uint32_t)c.indexCount / 3);
        EXPECT_EQ(surf.vtxDef->Components, data_->codeMesh.vtxDef.Components);
        const uint8_t* list = surf.vtxDef->DisplayList;
        // The graphics pipe takes display lists only at 32-byte aligned addresses and in multiples
        // of 32 bytes, which is also why the tail is padded with zeros, the pipe's no-operation
        // command.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 32, 0u);
        EXPECT_EQ(list[0], 0x90);
        EXPECT_EQ(Big16(list + 1), c.indexCount);
        const int last = c.indexCount - 1;
        // The last vertex starts at 3 + 6 x last and its third index lies 4 bytes further on. With
        // 2727 indices that is offset 16,363, directly before the padding.
        EXPECT_EQ(Big16(list + 3 + 6 * last + 4), indices[(size_t)last]);
        for (uint32_t i = 3 + 6 * (uint32_t)c.indexCount; i < c.bytes; ++i)
            ASSERT_EQ(list[i], 0) << i;
        // The window held the list on its way only when it fits there.
        EXPECT_EQ(window[0], c.inLockedCache ? 0x90 : 0xEE);
    }
}

TEST_F(CodeMeshTest, TheReservationsStopAtTheirLimits)
{
    // Vertices: a reservation past the capacity fails and leaves the position advanced, so a single vertex
    // later fails too.
    unsigned short base = 0;
    ASSERT_TRUE(R_ReserveCodeMeshVerts(4000, &base));
    // 4000 + 96 fills the 4096 vertices exactly, so the capacity itself is usable and only the
    // next vertex is refused.
    ASSERT_TRUE(R_ReserveCodeMeshVerts(96, &base));
    EXPECT_EQ(base, 4000);
    EXPECT_FALSE(R_ReserveCodeMeshVerts(1, &base));
    NewFrame();
    ASSERT_TRUE(R_ReserveCodeMeshVerts(4000, &base));
    EXPECT_FALSE(R_ReserveCodeMeshVerts(97, &base));
    EXPECT_FALSE(R_ReserveCodeMeshVerts(1, &base));
    // One warning comes from the first frame and two from the second. Each refused reservation
    // reports for itself.
    EXPECT_EQ(s_warnings, (std::vector<GfxWarningType>(3, R_WARN_CODE_MESH_VERTS)));
    s_warnings.clear();

    // Indices: a failing reservation changes nothing and a smaller one still succeeds.
    r_double_index_t* ib = nullptr;
    ASSERT_TRUE(R_ReserveCodeMeshIndices(15000, &ib));
    EXPECT_EQ(reinterpret_cast<uint16_t*>(ib), indices_.data());
    r_double_index_t* before = ib;
    // 15,000 + 361 is one index more than the 15,360 there are, while the 360 asked for afterwards
    // end exactly at the limit. The out pointer also keeps its old value on failure, so a caller
    // has to look at the result and not at the pointer.
    EXPECT_FALSE(R_ReserveCodeMeshIndices(361, &ib));
    EXPECT_EQ(ib, before);
    EXPECT_EQ(data_->codeMesh.indexCount, 15000u);
    ASSERT_TRUE(R_ReserveCodeMeshIndices(360, &ib));
    EXPECT_EQ(reinterpret_cast<uint16_t*>(ib), indices_.data() + 15000);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_CODE_MESH_INDICES});
    s_warnings.clear();

    // Arguments: 255 slots are handed out, never the 256th.
    unsigned int offset = 99;
    // 200 + 55 uses up the 255 slots. The request after that would have started at slot 255; it is
    // refused and the count stays at 255, unlike the vertex position, which moves on even when the
    // reservation fails.
    ASSERT_TRUE(R_ReserveCodeMeshArgs(200, &offset));
    EXPECT_EQ(offset, 0u);
    ASSERT_TRUE(R_ReserveCodeMeshArgs(55, &offset));
    EXPECT_EQ(offset, 200u);
    EXPECT_EQ(R_GetCodeMeshArgs(200), data_->codeMeshArgs[200]);
    EXPECT_FALSE(R_ReserveCodeMeshArgs(1, &offset));
    EXPECT_EQ(data_->codeMeshArgsCount, 255);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_CODE_MESH_ARGS});
}

TEST_F(CodeMeshTest, BatchesGoToTheStageOfTheirSortKeyAndThe513thIsRefused)
{
    R_BeginCodeMeshVerts();
    struct Case
    {
        uint8_t sortKey;
        unsigned int region;
        unsigned int stage;
    };
    // The caller names a region's plain stage and the sort key may move the batch to that region's
    // decal or automatic stage. Key 24 selects decal in both the light and the reflected emissive
    // region, key 48 selects automatic, and its neighbour 47 stays in the plain stage.
    const Case cases[] = {
        {5, DRAWSURF_STAGE_FX_LIGHT, DRAWSURF_STAGE_FX_LIGHT},
        {48, DRAWSURF_STAGE_FX_LIGHT, DRAWSURF_STAGE_FX_LIGHT_AUTO},
        {24, DRAWSURF_STAGE_FX_LIGHT, DRAWSURF_STAGE_FX_LIGHT_DECAL},
        {24, DRAWSURF_STAGE_REFLECTED_FX_EMISSIVE, DRAWSURF_STAGE_REFLECTED_FX_EMISSIVE_DECAL},
        {47, DRAWSURF_STAGE_FX_EMISSIVE, DRAWSURF_STAGE_FX_EMISSIVE},
    };
    uint16_t three[3] = {0, 1, 2};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stage);
        Material m = MaterialWithSortKey(c.sortKey);
        const int before = scene->drawSurfCount[c.stage];
        const int n = data_->codeMeshCount;
        R_AddCodeMeshDrawSurf(&m, reinterpret_cast<r_double_index_t*>(three), 3, 0, 0, nullptr, c.region);
        ASSERT_EQ(scene->drawSurfCount[c.stage], before + 1);
        const GfxDrawSurf key = scene->drawSurfs[c.stage][before];
        EXPECT_EQ(R_DrawSurfSurfType(key), (uint32_t)SF_CODE_MESH);
        // The object number is the batch's index in codeMeshes, that is, the count before the add.
        // It is how a sorted key finds its way back to its batch.
        EXPECT_EQ(R_DrawSurfObjectId(key), (uint32_t)n);
        EXPECT_EQ(R_DrawSurfPrimarySortKey(key), c.sortKey & 0x7Fu);
        EXPECT_EQ(R_DrawSurfMaterialSortedIndex(key), 77u);
    }
    Material m = MaterialWithSortKey(1);
    // Tops up the five batches above to 512. The loop ends only because the count rises even for a
    // batch whose stage has no room left, which is why warnings about a full stage are accepted
    // below, but no other kind.
    while (data_->codeMeshCount < 512)
        R_AddCodeMeshDrawSurf(&m, reinterpret_cast<r_double_index_t*>(three), 3, 0, 0, nullptr,
                              DRAWSURF_STAGE_FX_EMISSIVE);
    EXPECT_TRUE(s_warnings.empty() ||
                s_warnings == std::vector<GfxWarningType>(s_warnings.size(), R_WARN_FX_DRAW_SURF_STAGE_FULL));
    s_warnings.clear();
    for (int later = 0; later < 2; ++later)
    {
        R_AddCodeMeshDrawSurf(&m, reinterpret_cast<r_double_index_t*>(three), 3, 0, 0, nullptr,
                              DRAWSURF_STAGE_FX_EMISSIVE);
    }
    // Each refused batch warns and still raises the counter, so after an overflow codeMeshCount is
    // larger than the number of batches that were accepted.
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>(2, R_WARN_CODE_MESH_LIMIT));
    EXPECT_EQ(data_->codeMeshCount, 514) << "the counter stays raised";
}

TEST_F(CodeMeshTest, AParticleCloudNeedsAnEmissiveTechniqueAndTakesTheStageOfItsSortKey)
{
    MaterialTechnique emissive = {};
    MaterialTechniqueSet set = {};
    // The emissive technique is looked up in the material's set under the type the global draw
    // method names. Both are set up here, and the draw method is put back at the end of the test.
    set.techniques[TECHNIQUE_EMISSIVE] = &emissive;
    const GfxDrawMethod savedMethod = gfxDrawMethod;
    gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
    struct Case
    {
        uint8_t sortKey;
        unsigned int stage;
    };
    for (Case c : {Case{9, DRAWSURF_STAGE_FX_EMISSIVE}, Case{48, DRAWSURF_STAGE_FX_EMISSIVE_AUTO},
                   Case{24, DRAWSURF_STAGE_FX_EMISSIVE_DECAL}})
    {
        SCOPED_TRACE(c.sortKey);
        Material m = MaterialWithSortKey(c.sortKey);
        m.techniqueSet = &set;
        ASSERT_TRUE(R_AddParticleCloudDrawSurf(200, &m));
        ASSERT_EQ(scene->drawSurfCount[c.stage], 1);
        // The cloud's key is the material's template with two fields replaced: the surface type
        // and, as object number, the cloud's index 200.
        EXPECT_EQ(scene->drawSurfs[c.stage][0],
                  R_DrawSurfSet(R_DrawSurfSet(m.info.drawSurf, DRAWSURF_SURF_TYPE, SF_PARTICLE_CLOUD),
                                DRAWSURF_OBJECT_ID, 200));
    }
    EXPECT_TRUE(s_warnings.empty());
    Material without = MaterialWithSortKey(9);
    MaterialTechniqueSet none = {};
    without.techniqueSet = &none;
    EXPECT_FALSE(R_AddParticleCloudDrawSurf(3, &without));
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_FX_UNKNOWN_TECHNIQUE});
    // Still the one surface from the sort key 9 case above: the refused cloud has the same sort
    // key and would have gone to this stage.
    EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_FX_EMISSIVE], 1);
    gfxDrawMethod = savedMethod;
}

TEST_F(CodeMeshTest, VertexDefinitionsSetEachAttributesFormatAndDescriptorBits)
{
    GfxMeshData mesh = {};
    // Starting from garbage shows that the init clears the whole definition and not just the
    // fields that the components fill in later.
    memset(&mesh.vtxDef, 0xCD, sizeof(mesh.vtxDef));
    R_VtxDefInit(&mesh, 0);
    const vrxVtxDef cleared = {};
    EXPECT_EQ(memcmp(&mesh.vtxDef, &cleared, sizeof(cleared)), 0);

    // The code mesh's: position F32 xyz, colour RGBA8, texture coordinates S16 with 8 fraction bits.
    R_BeginCodeMeshVerts();
    const vrxVtxDef& def = data_->codeMesh.vtxDef;
    EXPECT_EQ(def.NComponents, 3);
    EXPECT_EQ(def.MaskA, 0xFFFFFFFFu);
    // Position in bits 0 to 3 (xyz, float), colour in 13 to 16 (with alpha, RGBA8), texture
    // coordinate in 21 to 29 (s and t, signed short, 8 fraction bits), and bit 30 on top. Together
    // they make 0x50E16009.
    EXPECT_EQ(def.VatA, 1u | 4u << 1 | 1u << 13 | 5u << 14 | 1u << 21 | 3u << 22 | 8u << 25 | 1u << 30);
    EXPECT_EQ(def.VatB, 0u);
    EXPECT_EQ(def.VatC, 0u);
    // Each attribute has a two-bit field here, and 3 means a 16-bit index: 3 << 9 for position, 3
    // << 13 for colour 0. The high word does the same for texture coordinates, two bits for each,
    // starting at bit 0.
    EXPECT_EQ(def.VCD.vcd_lo, 0x600u | 0x6000u);
    EXPECT_EQ(def.VCD.vcd_hi, 0x3u);
    // Counts packed by kind: colours from bit 0, normals from bit 2, texture coordinates from bit
    // 4. One colour and one coordinate give 1 + 16 = 17.
    EXPECT_EQ(def.invtxspec, 17u);
    const uint8_t* verts = data_->codeMesh.vb.verts;
    EXPECT_EQ(def.Components[0].Base, verts);
    EXPECT_EQ(def.Components[1].Base, verts + 12);
    EXPECT_EQ(def.Components[2].Base, verts + 16);
    EXPECT_EQ(def.Components[2].Stride, 20);
    // A second begin of the frame keeps the vertex memory.
    R_BeginCodeMeshVerts();
    EXPECT_EQ(data_->codeMesh.vb.verts, verts);

    // The other attributes' bits.
    struct Case
    {
        int attr;
        uint32_t vatA, vatB, vatC, lo, hi, spec;
    };
    // Texture coordinate 4 straddles two words: its count and type end VatB while its fraction
    // bits open VatC, hence the lone 8. Bit 31 of VatB is set for coordinates 1 to 7, even where
    // the format itself lies in VatC.
    const Case cases[] = {
        {GX_VA_NRM, 1u << 9 | 4u << 10 | 1u << 30, 0, 0, 0x1800, 0, 4},
        {GX_VA_CLR1, 1u << 17 | 5u << 18 | 1u << 30, 0, 0, 0x18000, 0, 1},
        {GX_VA_TEX0 + 1, 0, 1u | 3u << 1 | 8u << 4 | 1u << 31, 0, 0, 0xC, 16},
        {GX_VA_TEX0 + 2, 0, 1u << 9 | 3u << 10 | 8u << 13 | 1u << 31, 0, 0, 0x30, 16},
        {GX_VA_TEX0 + 3, 0, 1u << 18 | 3u << 19 | 8u << 22 | 1u << 31, 0, 0, 0xC0, 16},
        {GX_VA_TEX0 + 4, 0, 1u << 27 | 3u << 28 | 1u << 31, 8u, 0, 0x300, 16},
        {GX_VA_TEX0 + 5, 0, 1u << 31, 1u << 5 | 3u << 6 | 8u << 9, 0, 0xC00, 16},
        {GX_VA_TEX0 + 6, 0, 1u << 31, 1u << 14 | 3u << 15 | 8u << 18, 0, 0x3000, 16},
        {GX_VA_TEX7, 0, 1u << 31, 1u << 23 | 3u << 24 | 8u << 27, 0, 0xC000, 16},
        {25, 0, 0, 0, 0, 0, 0}, // no bits: only the component entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attr);
        // Starting over for each case keeps the bits of the attribute before it out of the
        // comparison, since one mesh serves them all.
        R_VtxDefInit(&mesh, 1);
        const int type = c.attr == GX_VA_NRM ? GX_F32 : c.attr == GX_VA_CLR1 ? GX_RGBA8 : GX_S16;
        R_VtxDefAddComponent(&mesh, 0, c.attr, mesh.vb.verts, 8, 1, type, 8);
        EXPECT_EQ(mesh.vtxDef.VatA, c.vatA);
        EXPECT_EQ(mesh.vtxDef.VatB, c.vatB);
        EXPECT_EQ(mesh.vtxDef.VatC, c.vatC);
        EXPECT_EQ(mesh.vtxDef.VCD.vcd_lo, c.lo);
        EXPECT_EQ(mesh.vtxDef.VCD.vcd_hi, c.hi);
        EXPECT_EQ(mesh.vtxDef.invtxspec, c.spec);
        EXPECT_EQ(mesh.vtxDef.Components[0].Attr, c.attr);
        EXPECT_EQ(mesh.vtxDef.Components[0].Stride, 8);
    }
}

// A vertex read back from its big-endian bytes.
struct ReadVertex
{
    float xyz[3];
    uint8_t rgba[4];
    float s, t;
};

// Undoes the packing of R_SetSpriteVertex so that tests can compare plain numbers. The position
// bits are assembled as an integer and copied into the float, which keeps the exact pattern.
ReadVertex Read(const GfxSpriteVertex* v)
{
    ReadVertex r;
    for (int k = 0; k < 3; ++k)
    {
        const uint32_t bits = (uint32_t)v->xyz[4 * k] << 24 | (uint32_t)v->xyz[4 * k + 1] << 16 |
                              (uint32_t)v->xyz[4 * k + 2] << 8 | v->xyz[4 * k + 3];
        memcpy(&r.xyz[k], &bits, 4);
    }
    memcpy(r.rgba, v->color, 4);
    // The cast to a signed short has to come before the division: 0xFFC0 is then -64 and gives
    // -0.25, where the unsigned value would give 255.75.
    r.s = (float)(int16_t)Big16(v->texCoord) / 256.0f;
    r.t = (float)(int16_t)Big16(v->texCoord + 2) / 256.0f;
    return r;
}

class QuadStampTest : public CodeMeshTest
{
  protected:
    Material Atlas(uint8_t rows, uint8_t columns)
    {
        Material m = MaterialWithSortKey(9);
        m.info.textureAtlasRowCount = rows;
        m.info.textureAtlasColumnCount = columns;
        return m;
    }
    // Copies the indices through the batch's own pointer, three for each triangle, so the result
    // also shows that the batch points at the indices reserved for it.
    std::vector<uint16_t> BatchIndices(int batch) const
    {
        const FxCodeMeshData& b = data_->codeMeshes[batch];
        return std::vector<uint16_t>(b.indices, b.indices + 3 * b.triCount);
    }
};

TEST_F(QuadStampTest, TheFrameFractionPicksTheAtlasFrameRowByRow)
{
    struct Case
    {
        uint8_t rows, columns;
        float frac;
        QuadStampFrame expected;
    };
    // The fraction times the number of frames, rounded down, is the frame, counted along the rows.
    // In the 4 x 4 atlas 0.5 gives frame 8, row 2 column 0; with 2 rows of 4, 0.3 gives 2.4, so
    // frame 2. A fraction of 1 is held at the last frame, 15 of 0 to 15, instead of running off
    // the atlas.
    const Case cases[] = {
        {1, 1, 0.0f, {0, 0, 1, 1}},
        {1, 1, 0.7f, {0, 0, 1, 1}},
        {1, 1, 1.0f, {0, 0, 1, 1}},
        {4, 4, 1.0f, {0.75f, 0.75f, 1, 1}},
        {4, 4, 0.5f, {0, 0.5f, 0.25f, 0.75f}},
        {2, 4, 0.3f, {0.5f, 0, 0.75f, 0.5f}},
    };
    R_BeginCodeMeshVerts();
    const float angles[3] = {0, 0, 0};
    const float origin[3] = {0, 0, 0};
    const unsigned char rgba[4] = {9, 8, 7, 6};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frac);
        Material m = Atlas(c.rows, c.columns);
        // The used bytes divided by the vertex size give the index of the next free vertex, which
        // is where the stamp about to be generated will start.
        const unsigned short base = (unsigned short)(data_->codeMesh.vb.used / 20);
        R_GenerateQuadStampCodeMeshVerts(&m, angles, origin, 2.0f, rgba, c.frac);
        const float st[4][2] = {{c.expected.s0, c.expected.t0},
                                {c.expected.s1, c.expected.t0},
                                {c.expected.s1, c.expected.t1},
                                {c.expected.s0, c.expected.t1}};
        for (int v = 0; v < 4; ++v)
        {
            const ReadVertex r = Read(R_GetCodeMeshVerts((unsigned short)(base + v)));
            EXPECT_EQ(r.s, st[v][0]) << v;
            EXPECT_EQ(r.t, st[v][1]) << v;
            EXPECT_EQ(memcmp(r.rgba, rgba, 4), 0);
        }
        const int batch = data_->codeMeshCount - 1;
        const uint16_t b = base;
        // The corners run around the quad, so the triangles 0, 1, 3 and 3, 1, 2 share the diagonal
        // from 1 to 3 and have the same winding.
        EXPECT_EQ(BatchIndices(batch),
                  (std::vector<uint16_t>{b, (uint16_t)(b + 1), (uint16_t)(b + 3), (uint16_t)(b + 3),
                                         (uint16_t)(b + 1), (uint16_t)(b + 2)}));
    }
    // One draw surface a stamp, in the effects' emissive stage.
    EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_FX_EMISSIVE], 6);
}

TEST_F(QuadStampTest, ArrayQuadsTurnTheirCornersByTheirRotationAndShareOneBatch)
{
    R_BeginCodeMeshVerts();
    Material m = Atlas(4, 4);
    // View axes forward x, left y, up z.
    float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each quad holds centre, rotation in degrees, radius and atlas fraction. The fractions 0.5
    // and 1 pick frames 8 and 15 of the 16, which gives the coordinates expected below.
    renderQuad_t quads[2] = {{{10, 20, 30, 0}, 0.0f, 2.0f, 0.5f}, {{-5, 0, 5, 0}, 90.0f, 3.0f, 1.0f}};
    R_GenerateQuadStampCodeMeshVertsArray(&m, quads, 2, axis);
    ASSERT_EQ(data_->codeMeshCount, 1);
    // The second quad repeats the first one's pattern moved up by four vertices; both go into a
    // single batch of four triangles.
    EXPECT_EQ(BatchIndices(0), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
    // Rotation 0: L = left x radius, U = up x radius; rotation 90: L = up x radius, U = -left x radius.
    const float expected[8][3] = {
        {10, 22, 32}, {10, 18, 32}, {10, 18, 28}, {10, 22, 28}, // centre +-L +-U with L (0,2,0), U (0,0,2)
        {-5, -3, 8},  {-5, -3, 2},  {-5, 3, 2},   {-5, 3, 8},   // L (0,0,3), U (0,-3,0)
    };
    const float st[8][2] = {{0, 0.5f},      {0.25f, 0.5f}, {0.25f, 0.75f}, {0, 0.75f},
                            {0.75f, 0.75f}, {1, 0.75f},    {1, 1},         {0.75f, 1}};
    for (int v = 0; v < 8; ++v)
    {
        SCOPED_TRACE(v);
        const ReadVertex r = Read(R_GetCodeMeshVerts((unsigned short)v));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(r.xyz[k], expected[v][k], 1e-5f) << k;
        EXPECT_EQ(r.s, st[v][0]);
        EXPECT_EQ(r.t, st[v][1]);
        // The quads carry no colour of their own, so the array form writes opaque white.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.rgba[k], 255);
    }
    // No quads: nothing reserved, no batch.
    const int used = data_->codeMesh.vb.used;
    R_GenerateQuadStampCodeMeshVertsArray(&m, quads, 0, axis);
    EXPECT_EQ(data_->codeMesh.vb.used, used);
    EXPECT_EQ(data_->codeMesh.indexCount, 12u);
    EXPECT_EQ(data_->codeMeshCount, 1);
}

TEST(QuadStampSinCos, QuarterTurnsAreExactAndTheRestWithinTheParabolasError)
{
    float s = 9, c = 9;
    really_fast_sincos(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    really_fast_sincos(1.5707963f, s, c);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    EXPECT_NEAR(c, 0.0f, 1e-6f);
    really_fast_sincos(-3.14159265f, s, c);
    EXPECT_NEAR(s, 0.0f, 1e-6f);
    EXPECT_NEAR(c, -1.0f, 1e-6f);
    // The range spans more than three full turns each way, so bringing the angle back into one
    // turn is tested along with the curve. The tolerance leaves little room above the parabola's
    // largest error, about 0.056.
    for (float x = -20.0f; x < 20.0f; x += 0.0137f)
    {
        really_fast_sincos(x, s, c);
        ASSERT_NEAR(s, std::sin(x), 0.061f) << x;
        ASSERT_NEAR(c, std::cos(x), 0.061f) << x;
    }
    // The first argument has to land at the lower address, because pairs are read back as a plain
    // run of 16-bit indices.
    const r_double_index_t pair = PackTwoShorts(0x1234, 0x5678);
    EXPECT_EQ(pair.value[0], 0x1234);
    EXPECT_EQ(pair.value[1], 0x5678);
}

TEST_F(CodeMeshTest, TheParticleCloudsListDrawsEachParticlesQuadFromItsCornersMatricesInsideItsBox)
{
    g_particleCloud = {}; // built again for this test
    R_CreateParticleCloudBuffer();
    const vrxVtxDef& def = gfxBuf.particleCloudVtxDef;
    ASSERT_EQ(def.DLSize, PARTICLE_CLOUD_LIST_BYTES);
    // Position as signed shorts with 15 fraction bits, which covers -1 to just under 1, and
    // texture coordinates as two floats. The strides of 6 and 8 bytes below follow from that.
    EXPECT_EQ(def.VatA, 0x412000F7u);
    // The lowest bit puts a position matrix index in front of each vertex. With a 16-bit position
    // index and, from the 2 in the high word, an 8-bit coordinate index, a vertex takes 1 + 2 + 1
    // = 4 bytes and a particle's six take 24.
    EXPECT_EQ(def.VCD.vcd_lo, 0x601u);
    EXPECT_EQ(def.VCD.vcd_hi, 2u);
    EXPECT_EQ(def.invtxspec, 0x10u);
    EXPECT_EQ(def.nTriangles, 2048u);
    EXPECT_EQ(def.NComponents, 2);
    EXPECT_EQ(def.Components[0].Stride, 6);
    EXPECT_EQ(def.Components[1].Stride, 8);
    // 3 + 1,024 x 24 bytes of content, then 29 zero bytes.
    const uint8_t* list = def.DisplayList;
    EXPECT_EQ(list[0], 0x90);
    EXPECT_EQ(Big16(list + 1), 6144);
    EXPECT_EQ(list[3 + 24 * 1023 + 20], 9) << "the last vertex's matrix: corner 3";
    EXPECT_EQ(Big16(list + 3 + 24 * 1023 + 21), 1023);
    EXPECT_EQ(list[24578], 3) << "the last content byte: corner 3's coordinate";
    for (uint32_t i = 24579; i < PARTICLE_CLOUD_LIST_BYTES; ++i)
        ASSERT_EQ(list[i], 0) << i;

    // The pipe's view of it.
    const uint32_t blockBytes = (uint32_t)(list + PARTICLE_CLOUD_LIST_BYTES - g_particleCloud.block);
    GXHostRegisterGpuRange(g_particleCloud.block, blockBytes, "particle cloud");
    vrxMeshSection section = {};
    section.VtxDef = const_cast<vrxVtxDef*>(&def);
    vrxRenderSection(&section, 0);
    GXFlush();
    ASSERT_FALSE(GXHostIsFaulted()) << GXHostGetFaults()[0].text;
    const std::vector<GXHostCommand> draws = gxtest::LoggedDraws();
    ASSERT_FALSE(draws.empty());
    std::span<const GXHostVertex> v = GXHostGetVertices(draws.back());
    ASSERT_EQ(v.size(), 6144u);
    const int corners[6] = {0, 1, 2, 2, 1, 3};
    const float cornerSt[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const float slack = 2.0f / 32768.0f;
    for (int p = 0; p < PARTICLE_CLOUD_PARTICLES; ++p)
    {
        // The cube from -1 to 1 is cut into 8 x 8 x 16 boxes, one for each of the 1024 particles,
        // with z running fastest. Particle 200 is in cell 1, 4, 8, whose low corner is (-0.75, 0,
        // 0).
        const int cell[3] = {p / 128, p / 16 % 8, p % 16};
        const float step[3] = {0.25f, 0.25f, 0.125f};
        for (int i = 0; i < 6; ++i)
        {
            const GXHostVertex& vert = v[(size_t)(6 * p + i)];
            // The pipe numbers its position matrices in steps of three, one for each matrix row,
            // so corners 0 to 3 use 0, 3, 6 and 9. All corners of a particle share one position,
            // and only the matrix moves them apart into a quad.
            ASSERT_EQ(vert.posMtx, 3 * corners[i]) << p;
            ASSERT_EQ(vert.tex[0][0], cornerSt[corners[i]][0]) << p;
            ASSERT_EQ(vert.tex[0][1], cornerSt[corners[i]][1]) << p;
            for (int k = 0; k < 3; ++k)
            {
                const float lo = -1.0f + step[k] * (float)cell[k], hi = lo + step[k];
                ASSERT_GE(vert.pos[k], lo - slack) << p << " axis " << k;
                ASSERT_LE(vert.pos[k], hi + slack) << p << " axis " << k;
            }
            ASSERT_EQ(vert.pos[0], v[(size_t)(6 * p)].pos[0]) << "one position a particle";
        }
    }
    // A second creation keeps the mesh.
    uint8_t* block = g_particleCloud.block;
    R_CreateParticleCloudBuffer();
    EXPECT_EQ(g_particleCloud.block, block);
}

class VertexStream2Test : public DvarTest
{
  protected:
    // A world loaded by an earlier test of the process leaves its stream behind: the renderer lets it go
    // only at its shutdown.
    void SetUp() override
    {
        DvarTest::SetUp();
        R_VertexStream2_Shutdown();
    }
    void TearDown() override
    {
        R_VertexStream2_Shutdown();
        DvarTest::TearDown();
    }
};

TEST_F(VertexStream2Test, TheStreamFollowsTheWorldsSizeAndClearsToZero)
{
    // A value other than 0 going in shows that a lock without a stream resets the size as well as
    // returning null.
    unsigned int size = 99;
    EXPECT_EQ(R_VertexStream2_Lock(size), nullptr);
    EXPECT_EQ(size, 0u);
    R_VertexStream2_Clear(); // nothing to clear

    R_VertexStream2_Init(1000);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_GFX), "vertex stream 2: --------------------------\n"
                                            "vertex stream 2: needs 1000 bytes\n"
                                            "vertex stream 2: vertex buffer allocate ok\n"
                                            "vertex stream 2: --------------------------\n");
    auto* stream = static_cast<uint8_t*>(R_VertexStream2_Lock(size));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(std::count(stream, stream + 1000, 0), 1000);
    // Dirties the stream first. It is already zero after the init, so the clear below would
    // otherwise prove nothing.
    memset(stream, 0x5A, 1000);
    R_VertexStream2_Clear();
    EXPECT_EQ(std::count(stream, stream + 1000, 0), 1000);

    // The same size again allocates nothing; 0 keeps the stream.
    R_VertexStream2_Init(1000);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_GFX), "vertex stream 2: --------------------------\n"
                                            "vertex stream 2: needs 1000 bytes\n"
                                            "vertex stream 2: already allocated 1000 bytes\n"
                                            "vertex stream 2: --------------------------\n");
    R_VertexStream2_Init(0);
    EXPECT_EQ(R_VertexStream2_Lock(size), stream);
    EXPECT_EQ(size, 1000u);

    // Another size replaces it.
    R_VertexStream2_Init(64);
    // The address is not compared with the old one, since the allocator may hand out the same
    // memory again. The size is what shows the replacement.
    EXPECT_NE(R_VertexStream2_Lock(size), nullptr);
    EXPECT_EQ(size, 64u);
    R_VertexStream2_Shutdown();
    EXPECT_EQ(R_VertexStream2_Lock(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(SpriteVertex, FieldsAreBigEndianAndCoordinatesRoundToTheNearest256thWithinTheShortRange)
{
    GfxSpriteVertex v;
    const float xyz[3] = {1.0f, -2.0f, 0.5f};
    const uint8_t rgba[4] = {1, 2, 3, 4};
    R_SetSpriteVertex(&v, xyz, rgba, 1.5f, -0.25f);
    // 1.5 becomes 384 = 0x0180 and -0.25 becomes -64 = 0xFFC0, each stored high byte first like
    // the floats before them. The colour's four bytes keep their order.
    const uint8_t expected[20] = {0x3F, 0x80, 0, 0, 0xC0, 0, 0,    0,    0x3F, 0,
                                  0,    0,    1, 2, 3,    4, 0x01, 0x80, 0xFF, 0xC0};
    EXPECT_EQ(memcmp(&v, expected, 20), 0);
    struct Case
    {
        float value;
        int16_t packed;
    };
    // The value times 256 is rounded and then held in the short's range: 1/512 gives 0.5 and goes
    // up to 1, -1/1024 gives -0.25 and goes to 0. 128 would be 32,768, one too many, and becomes
    // 32,767, while -128 fits exactly.
    for (Case c : {Case{0, 0}, Case{1.0f / 512, 1}, Case{-1.0f / 1024, 0}, Case{127.99609375f, 32767},
                   Case{128.0f, 32767}, Case{1e9f, 32767}, Case{-128.0f, -32768}, Case{-1e9f, -32768}})
    {
        EXPECT_EQ(R_PackTexCoord(c.value), c.packed) << c.value;
    }
}
} // namespace
