// Models: a writer-made model loads back whole and is refused when its counts or indices do not fit;
// levels of detail, static bounds, and line traces against the collision triangles, static and posed;
// traces against animated objects by their bones' hit volumes and by their posed surfaces.
#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"
#include "tools/xmodel_builder.h"

#include "collision/cm_types.h"
#include "database/database.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace
{
// Three bones in a chain (tag_origin, j_spine, j_head) with one collision box on the spine.
struct ModelFixture
{
    XModel model{};
    std::vector<uint16_t> names = {0, 1, 2};
    std::vector<uint8_t> parents = {1, 1};
    std::vector<int16_t> quats = {0, 0, 0, 32767, 0, 0, 23170, 23170};
    std::vector<float> trans = {0, 0, 10, 0, 0, 20};
    std::vector<uint8_t> classes = {0, 1, 2};
    std::vector<DObjAnimMat> base = {
        {{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 10}, 2}, {{0, 0, 0, 1}, {0, 0, 30}, 2}};
    std::vector<XBoneInfo> boneInfo =
        std::vector<XBoneInfo>(3, XBoneInfo{{{-1, -1, -1}, {1, 1, 1}}, {0, 0, 0}, 9});
    XModelCollSurf_s record = {{-8, -4, 0}, {8, 4, 32}, 1, 1, 7 << 20};
    XModelBoxSurfaces surfaces;

    ModelFixture()
    {
        model.name = "soldier";
        model.numBones = 3;
        model.numRootBones = 1;
        model.boneNames = names.data();
        model.parentList = parents.data();
        model.quats = quats.data();
        model.trans = trans.data();
        model.partClassification = classes.data();
        model.baseMat = base.data();
        model.boneInfo = boneInfo.data();
        model.collSurfs = &record;
        model.numCollSurfs = 1;
        model.contents = 1;
        model.radius = 40;
        model.mins[2] = -1;
        model.maxs[2] = 70;
        XModelBuildBoxSurfaces(&model, &surfaces);
    }
};

class XModelLoadTest : public DatabaseTest
{
  protected:
    void Load(ModelFixture& f)
    {
        FFZone zone;
        zone.scriptStrings = {"tag_origin", "j_spine", "j_head"};
        zone.assets = {{ASSET_TYPE_XMODEL, {.model = &f.model}}};
        FF_LoadZoneBytes(FF_WriteZone(zone), "models");
    }
};

trace_t Trace(float fraction = 1.0f)
{
    trace_t tr{};
    tr.fraction = fraction;
    return tr;
}

TEST_F(XModelLoadTest, ModelsRoundTripThroughAFastFile)
{
    ModelFixture f;
    PhysPreset preset{};
    preset.name = "metal";
    preset.mass = 20;
    f.model.physPreset = &preset;
    Load(f);
    XModel* m = XModelPrecache("soldier", nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(XModelBad(m));
    EXPECT_EQ(XModelNumBones(m), 3);
    EXPECT_EQ(m->numRootBones, 1);
    EXPECT_STREQ(SL_ConvertToString(m->boneNames[2], SCRIPTINSTANCE_SERVER), "j_head");
    EXPECT_EQ(std::memcmp(m->parentList, f.parents.data(), 2), 0);
    EXPECT_EQ(std::memcmp(m->quats, f.quats.data(), 16), 0);
    EXPECT_EQ(std::memcmp(m->trans, f.trans.data(), 24), 0);
    EXPECT_EQ(std::memcmp(m->baseMat, f.base.data(), 3 * sizeof(DObjAnimMat)), 0);
    EXPECT_EQ(m->partClassification[2], 2);
    EXPECT_EQ(m->boneInfo[1].radiusSquared, 9);
    EXPECT_EQ(m->lodInfo[0].numsurfs, 1);
    EXPECT_EQ(XModelGetNumLods(m), 1);
    EXPECT_EQ(m->collSurfs[0].surfFlags, 7 << 20);
    EXPECT_EQ(XModelGetRadius(m), 40);
    float mins[3], maxs[3];
    XModelGetBounds(m, mins, maxs);
    EXPECT_EQ(maxs[2], 70);
    ASSERT_NE(m->physPreset, nullptr);
    EXPECT_STREQ(m->physPreset->name, "metal");
    EXPECT_EQ(m->physPreset->mass, 20);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "metal", false, 0).physPreset, m->physPreset);
    uint8_t index = 0;
    EXPECT_TRUE(XModelGetBoneIndex(m, m->boneNames[1], 10, &index));
    EXPECT_EQ(index, 11);

    // The loaded triangles are traced.
    trace_t tr = Trace();
    float start[3] = {-20, 0, 10}, end[3] = {20, 0, 10};
    EXPECT_EQ(XModelTraceLine(m, &tr, start, end, 1), 1);
    EXPECT_FLOAT_EQ(tr.fraction, 0.3f);
    EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
    EXPECT_EQ(tr.surfaceFlags, 7 << 20);
}

TEST_F(XModelLoadTest, TheSampleDiscCrateLoadsWithItsPresetAndSpin)
{
    std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/common.ff", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The zone's menus name materials of the defaults, which the disc loads before it.
    GfxDefaults_Add();
    struct Unload
    {
        ~Unload() { GfxDefaults_Unload(); }
    } unload;
    FF_LoadZoneBytes(bytes, "common");
    XModel* crate = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, "com_crate", false, 0).model;
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->physPreset, nullptr);
    EXPECT_STREQ(crate->physPreset->name, "wood");
    trace_t tr = Trace();
    const float start[3] = {0, -100, 8}, end[3] = {0, 100, 8};
    EXPECT_EQ(XModelTraceLine(crate, &tr, start, end, 1), 0);
    EXPECT_FLOAT_EQ(tr.fraction, 0.46f);
    EXPECT_FLOAT_EQ(tr.normal[1], -1.0f);

    // Its spin: a quarter of the way through, a quarter turn about z.
    XAnimParts* spin = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, "com_crate_spin", false, 0).parts;
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(spin->bLoop);
    ASSERT_EQ(spin->notifyCount, 1);
    EXPECT_STREQ(SL_ConvertToString(spin->notify[0].name, SCRIPTINSTANCE_SERVER), "halfway");
    const unsigned char map[1] = {0};
    DObjAnimMat pose[1] = {};
    XAnimCalcParts<unsigned char>(spin, map, 0.25f, 1.0f, pose, nullptr);
    EXPECT_NEAR(pose[0].quat[2], 0.70710678f, 1e-3f);
    EXPECT_NEAR(pose[0].quat[3], 0.70710678f, 1e-3f);
}

TEST_F(XModelLoadTest, ModelsWhoseIndicesDoNotFitAreRefused)
{
    struct Case
    {
        std::function<void(ModelFixture&)> spoil;
        const char* what;
    };
    const Case cases[] = {
        {[](ModelFixture& f) { f.parents[1] = 3; }, "a bone's parent is out of range"},
        {[](ModelFixture& f) { f.parents[0] = 0; }, "a bone's parent is out of range"},
        {[](ModelFixture& f) {
             f.model.lodInfo[1] = {100, 2, 0, {}};
         },
         "a level of detail names surfaces it does not have"},
        {[](ModelFixture& f) { f.surfaces.tris[0][4] = 8; }, "a triangle names a vertex outside its surface"},
        {[](ModelFixture& f) { f.surfaces.lists[0].triCount = 13; },
         "a vertex list names triangles outside its surface"},
        {[](ModelFixture& f) { f.record.boneIdx = 3; }, "a collision record names a bone it does not have"},
        {[](ModelFixture& f) { f.model.numCollSurfs = 0; },
         "it has fewer collision records than collision vertex lists"},
        {[](ModelFixture& f) { f.model.numLods = 5; }, "it has too many levels of detail"},
        {[](ModelFixture& f) { f.classes[1] = 19; }, "a bone's part class is out of range"},
        // The streamer reads the last streamed level's distance: lodInfo[-1] or past the levels.
        {[](ModelFixture& f) { f.model.flags = XMODEL_FLAG_STREAMED; },
         "its streamed levels of detail are out of range"},
        {[](ModelFixture& f)
         { f.model.flags = XMODEL_FLAG_STREAMED, f.model.streamInfo.numStreamedLods = -1; },
         "its streamed levels of detail are out of range"},
        {[](ModelFixture& f) {
             f.model.flags = XMODEL_FLAG_STREAMED,
             f.model.streamInfo.numStreamedLods = int8_t(f.model.numLods + 1);
         },
         "its streamed levels of detail are out of range"},
    };
    for (const Case& c : cases)
    {
        ModelFixture f;
        c.spoil(f);
        EXPECT_COM_ERROR(ERR_DROP, std::string("\x15model 'soldier' is corrupt: ") + c.what, Load(f));
    }
}

TEST(XModelQueryTest, LevelsOfDetailSkipStreamedLevelsThatAreNotResident)
{
    XModel m{};
    XSurface surfs[3] = {};
    int resident = 1;
    surfs[1].wiiSurf.vtxDef = reinterpret_cast<vrxVtxDef*>(&resident);
    m.surfs = surfs;
    m.numsurfs = 3;
    m.numLods = 3;
    for (int i = 0; i < 3; ++i)
        m.lodInfo[i] = {100.0f * (1 << i), 1, (uint16_t)i, {}};
    float lodDist = -1;
    EXPECT_EQ(XModelGetLodForDist(&m, 50, &lodDist), 0);
    EXPECT_EQ(lodDist, 0);
    EXPECT_EQ(XModelGetLodForDist(&m, 100, &lodDist), 1); // a level's own distance takes the next
    EXPECT_EQ(lodDist, 100);
    EXPECT_EQ(XModelGetLodForDist(&m, 400, &lodDist), -1);
    EXPECT_EQ(lodDist, 0);

    m.flags = XMODEL_FLAG_STREAMED;
    m.streamInfo.numStreamedLods = 2; // level 0 is not resident, level 1 is
    EXPECT_EQ(XModelGetLodForDist(&m, 50, &lodDist), 1);
    EXPECT_EQ(lodDist, 100);
    m.streamInfo.numStreamedLods = 3;
    EXPECT_EQ(XModelGetLodForDist(&m, 250, &lodDist), -1);
}

TEST(XModelQueryTest, StaticBoundsAreTheCollisionBoxesPlainOrRotated)
{
    ModelFixture f;
    float mins[3] = {1, 1, 1}, maxs[3] = {1, 1, 1};
    XModel empty{};
    EXPECT_FALSE(XModelGetStaticBounds(&empty, mins, maxs));
    EXPECT_EQ(mins[0], 1);
    ASSERT_TRUE(XModelGetStaticBounds(&f.model, mins, maxs));
    EXPECT_EQ(mins[0], -8);
    EXPECT_EQ(maxs[2], 32);
    const float quarterTurn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(XModelGetStaticBounds(&f.model, quarterTurn, mins, maxs));
    EXPECT_EQ(mins[0], -4);
    EXPECT_EQ(maxs[0], 4);
    EXPECT_EQ(mins[1], -8);
    EXPECT_EQ(maxs[2], 32);
}

TEST(XModelTraceTest, StaticTracesHitFrontFacesOnlyAndNeverANonCollidingModel)
{
    ModelFixture f;
    float start[3] = {-20, 0, 10}, end[3] = {20, 0, 10};
    trace_t tr = Trace();
    EXPECT_EQ(XModelTraceLine(&f.model, &tr, end, start, 1), 1);
    EXPECT_FLOAT_EQ(tr.fraction, 0.3f);
    EXPECT_FLOAT_EQ(tr.normal[0], 1.0f);
    // From inside the box every face is a back face.
    float inside[3] = {0, 0, 10};
    tr = Trace();
    EXPECT_EQ(XModelTraceLine(&f.model, &tr, inside, end, 1), -1);
    EXPECT_EQ(tr.fraction, 1.0f);
    // Contents not asked for, a nearer hit already found, or no collision source.
    tr = Trace();
    EXPECT_EQ(XModelTraceLine(&f.model, &tr, start, end, 2), -1);
    tr = Trace(0.2f);
    EXPECT_EQ(XModelTraceLine(&f.model, &tr, start, end, 1), -1);
    EXPECT_EQ(tr.fraction, 0.2f);
    f.model.collModelSource = -1;
    tr = Trace();
    EXPECT_EQ(XModelTraceLine(&f.model, &tr, start, end, 1), -1);
}

// A drawn box hangs on its bone: a surface of the model's level after the solid's, moving with that bone,
// drawn but not traced (the traces keep to the solid's surface and its one collision record), and the
// model still loads. A box on no bone of the model, or one added once the geometry is built, is refused.
TEST_F(XModelLoadTest, ADrawnBoxMovesWithItsBoneAndIsDrawnButNotTraced)
{
    ModelFixture f;
    // A head on j_head (bone 2), above the solid box, which ends at 32.
    XModelAddDrawnBoxes(&f.model, &f.surfaces, {{2, {-3, -3, 34}, {3, 3, 40}, nullptr}});
    ASSERT_EQ(f.model.numsurfs, 2);
    EXPECT_EQ(f.model.lodInfo[0].numsurfs, 2);
    const XSurface& head = f.model.surfs[1];
    EXPECT_EQ(head.vertList[0].boneOffset, 2 * 64);
    EXPECT_EQ(head.partBits[0], int(0x80000000u >> 2));
    EXPECT_NE(f.model.lodInfo[0].partBits[0] & int(0x80000000u >> 2), 0);
    Load(f);
    XModel* m = XModelPrecache("soldier", nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(XModelBad(m));
    ASSERT_EQ(m->numsurfs, 2);
    trace_t tr = Trace();
    const float headStart[3] = {-20, 0, 37}, headEnd[3] = {20, 0, 37};
    EXPECT_EQ(XModelTraceLine(m, &tr, headStart, headEnd, -1), -1);
    EXPECT_EQ(tr.fraction, 1.0f);
    tr = Trace();
    const float start[3] = {-20, 0, 10}, end[3] = {20, 0, 10};
    EXPECT_EQ(XModelTraceLine(m, &tr, start, end, 1), 1);
    EXPECT_FLOAT_EQ(tr.fraction, 0.3f);

    ModelFixture g;
    EXPECT_THROW(XModelAddDrawnBoxes(&g.model, &g.surfaces, {{3, {0, 0, 0}, {1, 1, 1}, nullptr}}),
                 std::invalid_argument);
    XModelBuildTexturedBoxGeometry(&g.model, &g.surfaces, 8.0f);
    EXPECT_THROW(XModelAddDrawnBoxes(&g.model, &g.surfaces, {{2, {0, 0, 0}, {1, 1, 1}, nullptr}}),
                 std::invalid_argument);
}

namespace
{
float BigEndianFloat(const uint8_t* b)
{
    const uint32_t v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
} // namespace

// A textured box: each face four corners of its own with the face's normal, its triangles wound with
// (A - C) x (A - B) along that normal as the pipe takes a front face, and its texture upright on the side
// faces (the coordinate running down a face from 0 at its top edge) and laid from the least corner across
// every face, one repeat every 8 units here.
TEST(XModelGeometryTest, ATexturedBoxGivesEachFaceItsCornersNormalAndAnUprightTexture)
{
    ModelFixture f; // the box -8 -4 0 to 8 4 32
    XSurfaceGeometry g;
    XSurfaceBuildTexturedBoxGeometry(f.surfaces.surfs[0], 8.0f, &g, &f.surfaces.surfs[0].wiiSurf);
    const GfxVertexPool& pool = g.pools[0].vertex;
    ASSERT_EQ(pool.NVerts, 24);
    ASSERT_EQ(pool.Stride, 32);
    ASSERT_EQ(f.surfaces.surfs[0].wiiSurf.vtxDef, &g.vtxDef);
    const float mins[3] = {-8, -4, 0}, maxs[3] = {8, 4, 32};
    struct Vertex
    {
        float pos[3], nrm[3], st[2];
        int axis;
    };
    std::vector<Vertex> verts;
    for (int i = 0; i < pool.NVerts; ++i)
    {
        SCOPED_TRACE(i);
        Vertex v{};
        const uint8_t* at = g.vertices.data() + size_t(i) * pool.Stride;
        for (int k = 0; k < 3; ++k)
        {
            v.pos[k] = BigEndianFloat(at + 4 * k);
            v.nrm[k] = BigEndianFloat(at + 12 + 4 * k);
        }
        v.st[0] = BigEndianFloat(at + 24);
        v.st[1] = BigEndianFloat(at + 28);
        v.axis = -1;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(v.nrm[k]) == 1.0f)
                v.axis = k;
        ASSERT_GE(v.axis, 0) << "a normal along an axis";
        EXPECT_EQ(std::fabs(v.nrm[0]) + std::fabs(v.nrm[1]) + std::fabs(v.nrm[2]), 1.0f);
        EXPECT_EQ(v.pos[v.axis], v.nrm[v.axis] > 0 ? maxs[v.axis] : mins[v.axis]) << "on its face";
        if (v.axis != 2)
        {
            const int across = v.axis == 0 ? 1 : 0;
            EXPECT_EQ(v.st[0], (v.pos[across] - mins[across]) / 8.0f);
            EXPECT_EQ(v.st[1], (maxs[2] - v.pos[2]) / 8.0f) << "upright";
        }
        else
        {
            EXPECT_EQ(v.st[0], (v.pos[0] - mins[0]) / 8.0f);
            EXPECT_EQ(v.st[1], (maxs[1] - v.pos[1]) / 8.0f);
        }
        verts.push_back(v);
    }
    // One triangle list of twelve triangles, each corner's position, normal and coordinate by one index.
    ASSERT_GE(g.displayList.size(), 3u + 36u * 6u);
    EXPECT_EQ(g.displayList[0], 0x90);
    ASSERT_EQ(g.displayList[1] << 8 | g.displayList[2], 36);
    std::vector<int> corners;
    for (int c = 0; c < 36; ++c)
    {
        const uint8_t* at = &g.displayList[3 + 6 * size_t(c)];
        const int index = at[0] << 8 | at[1];
        EXPECT_EQ(at[2] << 8 | at[3], index);
        EXPECT_EQ(at[4] << 8 | at[5], index);
        ASSERT_LT(index, 24);
        corners.push_back(index);
    }
    for (int t = 0; t < 12; ++t)
    {
        SCOPED_TRACE(t);
        const Vertex &a = verts[size_t(corners[size_t(3 * t)])], &b = verts[size_t(corners[size_t(3 * t + 1)])],
                     &c = verts[size_t(corners[size_t(3 * t + 2)])];
        EXPECT_EQ(std::memcmp(a.nrm, b.nrm, sizeof(a.nrm)), 0);
        EXPECT_EQ(std::memcmp(a.nrm, c.nrm, sizeof(a.nrm)), 0);
        float ac[3], ab[3];
        for (int k = 0; k < 3; ++k)
        {
            ac[k] = a.pos[k] - c.pos[k];
            ab[k] = a.pos[k] - b.pos[k];
        }
        const float n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                            ac[0] * ab[1] - ac[1] * ab[0]};
        EXPECT_GT(n[0] * a.nrm[0] + n[1] * a.nrm[1] + n[2] * a.nrm[2], 0.0f);
    }
}

// A skinned box, as the soldiers' bodies are built: each face four corners of its own, the skin pool's
// output vertex i corner i and its texture coordinate a pool of its own read by the same index; it loads,
// and every triangle lies on one face with the coordinates the rigid textured box gives that corner, so
// that no face's texture collapses to a line or a texel (its coordinate area is its area over the
// repeat squared).
TEST_F(XModelLoadTest, ASkinnedBoxGivesEveryFaceItsOwnTextureCoordinates)
{
    ModelFixture f; // the box -8 -4 0 to 8 4 32
    XSurfaceGeometry rigid;
    XSurface rigidSurf = f.surfaces.surfs[0];
    XSurfaceBuildTexturedBoxGeometry(rigidSurf, 8.0f, &rigid, &rigidSurf.wiiSurf);
    XModelBuildSkinnedBoxGeometry(&f.model, &f.surfaces, 2, 8.0f);
    EXPECT_EQ(f.surfaces.surfs[0].vertCount, 8) << "its collision corners stay";
    EXPECT_TRUE(f.surfaces.surfs[0].deformed);
    Load(f);
    XModel* m = XModelPrecache("soldier", nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(XModelBad(m));
    const GfxWiiSurface& ws = m->surfs[0].wiiSurf;
    ASSERT_EQ(ws.numPools, 2);
    const GfxSkinPool& skin = ws.pools[0].skin;
    ASSERT_EQ(skin.Type, 2);
    ASSERT_EQ(skin.NVerts, 24);
    ASSERT_NE(skin.PosNorm, nullptr);
    const GfxVertexPool& st = ws.pools[1].vertex;
    ASSERT_EQ(st.Type, GFX_POOL_TYPE_VERTEX);
    ASSERT_EQ(st.NVerts, 24);
    ASSERT_EQ(st.Stride, 8);
    ASSERT_NE(ws.vtxDef, nullptr);
    ASSERT_EQ(ws.vtxDef->NComponents, 3);
    const vrxComponent& tex = ws.vtxDef->Components[2];
    EXPECT_EQ(tex.Attr, 13) << "texture coordinate 0";
    ASSERT_EQ(tex.Base, st.Base);

    // The simple float streams keep the source in vertex order: position then normal, 24 bytes each.
    const float mins[3] = {-8, -4, 0}, maxs[3] = {8, 4, 32};
    struct Corner
    {
        float pos[3], nrm[3], st[2];
    };
    std::vector<Corner> corners(24);
    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE(i);
        Corner& c = corners[size_t(i)];
        for (int k = 0; k < 3; ++k)
        {
            c.pos[k] = BigEndianFloat(skin.PosNorm + 24 * i + 4 * k);
            c.nrm[k] = BigEndianFloat(skin.PosNorm + 24 * i + 12 + 4 * k);
        }
        for (int k = 0; k < 2; ++k)
            c.st[k] = BigEndianFloat(static_cast<const uint8_t*>(tex.Base) + 8 * i + 4 * k);
        // The rigid textured box's corner of the same place and face.
        bool found = false;
        for (int r = 0; r < 24 && !found; ++r)
        {
            const uint8_t* at = rigid.vertices.data() + 32 * r;
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && BigEndianFloat(at + 4 * k) == c.pos[k] &&
                       BigEndianFloat(at + 12 + 4 * k) == c.nrm[k];
            if (!same)
                continue;
            found = true;
            EXPECT_EQ(c.st[0], BigEndianFloat(at + 24));
            EXPECT_EQ(c.st[1], BigEndianFloat(at + 28));
        }
        EXPECT_TRUE(found) << "a corner of one face, with that face's normal";
    }
    const uint8_t* dl = ws.vtxDef->DisplayList;
    ASSERT_EQ(dl[0], 0x90);
    ASSERT_EQ(dl[1] << 8 | dl[2], 36);
    ASSERT_EQ(ws.vtxDef->nTriangles, 12u);
    int perFace[3][2] = {};
    for (int t = 0; t < 12; ++t)
    {
        SCOPED_TRACE(t);
        const Corner* c[3];
        for (int k = 0; k < 3; ++k)
        {
            const uint8_t* at = dl + 3 + 6 * (3 * t + k);
            const int index = at[0] << 8 | at[1];
            ASSERT_EQ(at[2] << 8 | at[3], index);
            ASSERT_EQ(at[4] << 8 | at[5], index);
            ASSERT_LT(index, 24);
            c[k] = &corners[size_t(index)];
        }
        int axis = -1;
        for (int k = 0; k < 3; ++k)
            if (c[0]->nrm[k] != 0.0f)
                axis = k;
        ASSERT_GE(axis, 0);
        const float plane = c[0]->nrm[axis] > 0 ? maxs[axis] : mins[axis];
        for (const Corner* x : c)
        {
            EXPECT_EQ(std::memcmp(x->nrm, c[0]->nrm, sizeof(x->nrm)), 0) << "one face";
            EXPECT_EQ(x->pos[axis], plane);
        }
        ++perFace[axis][c[0]->nrm[axis] > 0];
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float area = std::fabs((c[1]->pos[u] - c[0]->pos[u]) * (c[2]->pos[v] - c[0]->pos[v]) -
                                     (c[2]->pos[u] - c[0]->pos[u]) * (c[1]->pos[v] - c[0]->pos[v]));
        const float stArea = std::fabs((c[1]->st[0] - c[0]->st[0]) * (c[2]->st[1] - c[0]->st[1]) -
                                       (c[2]->st[0] - c[0]->st[0]) * (c[1]->st[1] - c[0]->st[1]));
        EXPECT_GT(area, 0.0f);
        EXPECT_FLOAT_EQ(stArea, area / 64.0f);
    }
    for (const auto& face : perFace)
        EXPECT_EQ(face[0] + 100 * face[1], 2 + 100 * 2) << "two triangles on each face";

    // The upper corners blend the head's bone, the nearest to them, so the level uses it beside the root's.
    EXPECT_NE(f.model.lodInfo[0].partBits[0] & int(0x80000000u >> 2), 0) << "the head's bone is used";
    EXPECT_NE(f.model.lodInfo[0].partBits[0] & int(0x80000000u), 0) << "the root's bone is used";
}

TEST(XModelTraceTest, AnimatedTracesFollowTheBoneAndSkipHiddenBones)
{
    ModelFixture f;
    XModel* models[2] = {&f.model, nullptr};
    DObj_s obj{};
    obj.models = models;
    obj.numModels = 1;
    obj.numBones = 3;
    // The spine turned a quarter about z and moved 100 along y: its box spans x -4..4 there.
    DObjAnimMat pose[3] = {f.base[0], {{0, 0, 0.70710678f, 0.70710678f}, {0, 100, 0}, 2}, f.base[2]};
    float start[3] = {-20, 100, 10}, end[3] = {20, 100, 10};
    trace_t tr = Trace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 0, &tr, pose, start, end, 1), 1);
    EXPECT_NEAR(tr.fraction, 0.4f, 1e-5f);
    EXPECT_NEAR(tr.normal[0], -1.0f, 1e-5f);
    EXPECT_NEAR(tr.normal[1], 0.0f, 1e-5f);

    // At the base pose the segment is used as it is.
    float baseStart[3] = {-20, 0, 10}, baseEnd[3] = {20, 0, 10};
    tr = Trace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 0, &tr, f.base.data(), baseStart, baseEnd, 1), 1);
    EXPECT_FLOAT_EQ(tr.fraction, 0.3f);

    int bits[4] = {};
    XModelTraceLineAnimatedPartBits(&obj, 0, 4, 1, bits);
    EXPECT_EQ((uint32_t)bits[0], 0x80000000u >> 5);
    obj.hidePartBits[0] = 0x80000000u >> 1;
    tr = Trace();
    EXPECT_EQ(XModelTraceLineAnimated(&obj, 0, 0, &tr, pose, start, end, 1), -1);
    std::memset(bits, 0, sizeof(bits));
    XModelTraceLineAnimatedPartBits(&obj, 0, 0, 1, bits);
    EXPECT_EQ(bits[0], 0);
}

// body: 0 root (no hit volume), 1 torso at (0, 0, 30), 2 arm at (20, 0, 30) hanging from the torso.
class DObjTraceTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        model_.name = "body";
        model_.numBones = 3;
        model_.numRootBones = 1;
        model_.boneNames = names_;
        model_.parentList = parents_;
        model_.partClassification = classes_;
        model_.boneInfo = info_;
        models_[0] = &model_;
        reinterpret_cast<uint8_t*>(models_ + 1)[0] = 255;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.numBones = 3;
        obj_.skel.mat = mats_;
    }
    DObjTrace_s Trace(const float* start, const float* end)
    {
        DObjTrace_s tr{};
        tr.fraction = 1.0f;
        DObjTraceline(&obj_, start, end, map_, &tr);
        return tr;
    }

    uint16_t names_[3] = {11, 12, 13};
    uint8_t parents_[2] = {1, 1};
    uint8_t classes_[3] = {0, 2, 3};
    XBoneInfo info_[3] = {{{{-1, -1, -1}, {1, 1, 1}}, {0, 0, 0}, 0},
                          {{{-5, -5, -10}, {5, 5, 10}}, {0, 0, 0}, 400},
                          {{{-3, -3, -3}, {3, 3, 3}}, {0, 0, 0}, 100}};
    DObjAnimMat mats_[3] = {
        {{0, 0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0, 1}, {0, 0, 30}, 2}, {{0, 0, 0, 1}, {20, 0, 30}, 2}};
    uint8_t map_[XMODEL_PART_CLASS_COUNT] = {0, 0, 2, 3};
    XModel model_{};
    alignas(8) XModel* models_[2] = {};
    DObj_s obj_{};
};

TEST_F(DObjTraceTest, TheHighestPriorityWinsAndAmongEqualsTheNearest)
{
    const float start[3] = {-50, 0, 30}, end[3] = {50, 0, 30};
    DObjTrace_s tr = Trace(start, end); // the arm (priority 3) behind the torso (priority 2)
    EXPECT_FLOAT_EQ(tr.fraction, 0.67f);
    EXPECT_EQ(tr.localBoneIndex, 2);
    EXPECT_EQ(tr.partName, 13);
    EXPECT_EQ(tr.partGroup, 3);
    EXPECT_FLOAT_EQ(tr.normal[0], -1.0f);
    map_[3] = 2;
    tr = Trace(start, end);
    EXPECT_FLOAT_EQ(tr.fraction, 0.45f);
    EXPECT_EQ(tr.localBoneIndex, 1);
    // Priority 1 takes the parent's class (and its priority).
    classes_[2] = 4;
    map_[4] = 1;
    const float armStart[3] = {10, 0, 30}, armEnd[3] = {50, 0, 30};
    tr = Trace(armStart, armEnd);
    EXPECT_EQ(tr.localBoneIndex, 2);
    EXPECT_EQ(tr.partGroup, 2);
}

TEST_F(DObjTraceTest, SegmentsInsideABoxMissHiddenAndIgnoredBonesAndEmptySegments)
{
    const float start[3] = {-50, 0, 30}, end[3] = {50, 0, 30};
    // Leaving the torso's box is no hit; inside it heading for the centre line hits at once.
    const float out[3] = {3, 0, 30}, away[3] = {50, 0, 30}, in[3] = {2, 0, 30};
    DObjTrace_s tr = Trace(out, away);
    EXPECT_EQ(tr.localBoneIndex, 2); // the arm, entered from outside
    map_[3] = 0;
    tr = Trace(out, away);
    EXPECT_EQ(tr.localBoneIndex, 254);
    EXPECT_EQ(tr.fraction, 1.0f);
    tr = Trace(out, in);
    EXPECT_EQ(tr.fraction, 0.0f);
    EXPECT_EQ(tr.localBoneIndex, 1);
    EXPECT_FLOAT_EQ(tr.normal[0], 1.0f);

    tr = Trace(start, start);
    EXPECT_EQ(tr.localBoneIndex, 254);
    EXPECT_EQ(tr.fraction, 1.0f);
    obj_.hidePartBits[0] = 0x40000000;
    tr = Trace(start, end);
    EXPECT_EQ(tr.localBoneIndex, 254);
    obj_.hidePartBits[0] = 0;
    obj_.ignoreCollision = 1;
    tr = Trace(start, end);
    EXPECT_EQ(tr.localBoneIndex, 254);
    int bits[4];
    DObjTracelinePartBits(&obj_, bits);
    EXPECT_EQ((uint32_t)bits[0], 0x80000000u); // only bone 0, which every set holds
    obj_.ignoreCollision = 0;
    DObjTracelinePartBits(&obj_, bits);
    EXPECT_EQ((uint32_t)bits[0], 0xE0000000u);
}

TEST(DObjGeomTraceTest, TheModelsPosedSurfacesAreTraced)
{
    ModelFixture f;
    alignas(8) XModel* models[2] = {&f.model, nullptr};
    reinterpret_cast<uint8_t*>(models + 1)[0] = 255;
    DObj_s obj{};
    obj.models = models;
    obj.numModels = 1;
    obj.numBones = 3;
    DObjAnimMat pose[3] = {f.base[0], {{0, 0, 0.70710678f, 0.70710678f}, {0, 100, 0}, 2}, f.base[2]};
    obj.skel.mat = pose;
    const float start[3] = {-20, 100, 10}, end[3] = {20, 100, 10};
    DObjTrace_s tr{};
    tr.fraction = 1.0f;
    DObjGeomTraceline(&obj, start, end, 1, &tr);
    EXPECT_NEAR(tr.fraction, 0.4f, 1e-5f);
    EXPECT_EQ(tr.localBoneIndex, 1);
    EXPECT_EQ(tr.partName, f.names[1]);
    EXPECT_EQ(tr.surfaceflags, 7 << 20);
    EXPECT_NEAR(tr.normal[0], -1.0f, 1e-5f);
    tr.fraction = 1.0f;
    DObjGeomTraceline(&obj, start, end, 2, &tr);
    EXPECT_EQ(tr.localBoneIndex, 254);
    int bits[4];
    DObjGeomTracelinePartBits(&obj, 1, bits);
    EXPECT_EQ((uint32_t)bits[0], 0xC0000000u);
}
} // namespace
