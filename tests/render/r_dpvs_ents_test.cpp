// The entities of visible cells: the frustum cull before the walk, a cell's scene entities, models and
// brushes, an animated entity found by its exact bounds, free-standing models, the camera's point test,
// each record's slots after the walk, the brush records at the end of the surface buffer, and the camera
// draw surfaces of view 0.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "effects/fx_dynent.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_planes.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_world.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
// SetUp installs this as gfxCfg.entnumNone. Its bit is the last one of word 31 (1023 >> 5 = 31,
// 1023 & 31 = 31), well inside the 2048 bits that SetUp clears.
constexpr unsigned int ENTNUM_NONE = 1023;

// A point is in front when x*px + y*py + z*pz + d is not negative, so d is the negated distance
// along the normal: x >= 10 is written with d = -10. The coefficients must be filled in before
// R_SetDpvsPlaneSides, which takes the finished plane.
DpvsPlane Plane(float x, float y, float z, float d)
{
    DpvsPlane plane{{x, y, z, d}, {0, 0, 0}, 0};
    R_SetDpvsPlaneSides(&plane);
    return plane;
}

// The plane x >= 10 and one that nothing is in front of.
const DpvsPlane kRight = Plane(1.0f, 0.0f, 0.0f, -10.0f);
// An entity at x = 50 gives -50 - 100000, far behind the plane whatever its radius in these tests.
// A command that really tested this plane could not mark anything.
const DpvsPlane kNothing = Plane(-1.0f, 0.0f, 0.0f, -100000.0f);

// Two cells split by the plane x = 0 (cell 1 in front), inside x < 100; one brush model of two surfaces.
class DpvsEntsTest : public DvarTestOn<>
{
  protected:
    // The renderer's globals are saved before they are pointed at this fixture's members. Each
    // test then starts with an empty scene, no frustum planes, no linked entities and an empty
    // surface buffer.
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        R_RegisterDvars();
        savedWorld_ = rgp.world;
        savedCfg_ = gfxCfg;
        savedActive_ = clientUIActives[0].active;
        planes_[0] = {{1.0f, 0.0f, 0.0f}, 0.0f, 0, 0, {}};
        planes_[1] = {{1.0f, 0.0f, 0.0f}, 100.0f, 0, 0, {}};
        world_.models = models_;
        world_.modelCount = 2;
        world_.dpvsPlanes.cellCount = 2;
        world_.dpvsPlanes.planes = planes_;
        world_.dpvsPlanes.nodes = nodes_;
        // The world keeps a raw pointer into rows_, so rows_ must not be resized while a test
        // runs. Tests clear it with std::fill, which leaves the storage in place.
        world_.dpvsPlanes.sceneEntCellBits = rows_.data();
        world_.dpvs.surfaces = surfaces_;
        models_[1].surfaceCount = 2;
        // The brush model covers surfaces_[1] and surfaces_[2]. Starting at 1 instead of 0 makes a
        // lost start index show up as a wrong surface pointer.
        models_[1].startSurfIndex = 1;
        for (GfxSurface& s : surfaces_)
            s.material = Mat(20, 0);
        rgp.world = &world_;
        gfxCfg.entCount = 2048;
        gfxCfg.entnumNone = ENTNUM_NONE;
        // The length is in bytes, rounded down to whole 32-bit words: 2048 >> 3 = 256 bytes, or 64
        // words.
        std::memset(dpvsGlob.entVisBits[0], 0, (gfxCfg.entCount >> 3) & ~3u);
        // Zeroed views have a plane count of 0 and no render flags to hide, so they cull nothing
        // until ViewPlanes or a test fills them.
        std::memset(static_cast<void*>(dpvsGlob.views), 0, sizeof(dpvsGlob.views));
        // The lambda captures nothing and can therefore reach only static state, which is why
        // s_warnings is a static member and has to be emptied for each test.
        r_warningHook = [](GfxWarningType type) { s_warnings.push_back(type); };
        s_warnings.clear();
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        obj_.skel.mat = bones_;
    }
    // The globals must let go of this fixture before its members are destroyed: rgp.world would
    // otherwise point at a dead world_. The views are zeroed again so that planes set by one test
    // do not cull in the next.
    void TearDown() override
    {
        r_warningHook = nullptr;
        clientUIActives[0].active = savedActive_;
        std::memset(static_cast<void*>(dpvsGlob.views), 0, sizeof(dpvsGlob.views));
        rgp.world = savedWorld_;
        gfxCfg = savedCfg_;
        DvarTestOn<>::TearDown();
    }

    // The sort key is stored twice, plainly and packed into the draw surface key, and both must
    // agree. The region picks the stage of the camera pass: 0 is lit, 1 decal and 2 emissive, as
    // the sorting test checks. The pointer stays good because materials_ is a deque.
    Material* Mat(uint8_t sortKey, uint8_t region)
    {
        Material& m = materials_.emplace_back();
        m = {};
        m.info.sortKey = sortKey;
        m.info.drawSurf = R_MaterialTemplateKey(sortKey, 5, 0);
        m.cameraRegion = region;
        return &m;
    }

    // A model of one level of detail, drawn at any distance, with a surface per material.
    XModel* Model(std::vector<Material*> skins, float radius = 8.0f)
    {
        // The model points at the contents of both vectors, so they are parked in deques that live
        // as long as the fixture. They must not change size afterwards, since numsurfs and the raw
        // pointers are taken once.
        auto& handles = skins_.emplace_back(std::move(skins));
        auto& surfs = surfs_.emplace_back(handles.size());
        XModel& m = xmodels_.emplace_back();
        m = {};
        m.name = "test_model";
        m.radius = radius;
        m.numLods = 1;
        m.numsurfs = static_cast<uint8_t>(handles.size());
        m.surfs = surfs.data();
        m.lodInfo[0].dist = 1e9f;
        m.lodInfo[0].numsurfs = static_cast<uint16_t>(handles.size());
        m.materialHandles = handles.data();
        return &m;
    }

    // Entity n in the row of a cell (brush rows after the model rows) of local client 0, as filtering
    // leaves it.
    void InCell(int row, unsigned int n)
    {
        // Bits count from the top of each word. Entity 300 in row 1 sets word 256 + 9 = 265 with
        // 0x80000000 >> 12 = 0x00080000. A row is 256 words wide, and the 2048 entities of client
        // 0 use its first 64.
        rows_[row * 256 + (n >> 5)] |= 0x80000000u >> (n & 31);
        // This second bit says that the entity is linked into some cell. Without it
        // R_DrawAllSceneEnt treats the entity as seen by each view that did not cull it, instead
        // of trusting the marks of the walk.
        dpvsGlob.entVisBits[0][n >> 5] |= 0x80000000u >> (n & 31);
    }

    // Fills by hand what adding a model would: the record, the index from entity number to slot,
    // and the radius in entInfo. The entity is not linked to a cell until InCell is called.
    GfxSceneModel& SceneModel(unsigned int entnum, float x, float radius)
    {
        const int slot = scene->sceneModelCount++;
        GfxSceneModel& m = scene->sceneModel[slot];
        m.model = Model({Mat(20, 0)}, radius);
        m.entnum = static_cast<uint16_t>(entnum);
        m.placement.base.origin[0] = x;
        m.placement.base.quat[3] = 1.0f;
        m.placement.scale = 1.0f;
        m.radius = radius;
        // Cell rows and marks go by entity number while records go by slot, so this index has to
        // name the slot just taken.
        scene->dpvs.sceneXModelIndex[entnum] = static_cast<uint16_t>(slot);
        scene->dpvs.entInfo[0][entnum].radius = radius;
        return m;
    }

    // An animated entity at x whose exact box is [lo, hi] in x (and +-1 in y and z), in the cull state.
    GfxSceneEntity& SceneDObj(unsigned int entnum, float x, float radius, float lo, float hi,
                              uint32_t state = CULL_STATE_BOUNDED)
    {
        // Slots are handed out in order from 0. Tests that loop over cases call R_ClearScene
        // first, so that each case finds its record in slot 0 again.
        const int slot = scene->sceneDObjCount++;
        GfxSceneEntity& e = scene->sceneDObj[slot];
        e.entnum = static_cast<uint16_t>(entnum);
        e.obj = &obj_;
        // Each entity gets a pose of its own, because the cull writes its progress into the pose
        // (cullIn), while obj_ is shared by all of them and has no models to draw.
        e.info.pose = &poses_.emplace_back();
        e.placement.base.origin[0] = x;
        e.placement.scale = 1.0f;
        // With the default state the box counts as already computed, so the one written here is
        // used for the exact test. CULL_STATE_DONE instead makes the cull pass the entity over.
        e.cull.state = state;
        const float mins[3] = {lo, -1.0f, -1.0f};
        const float maxs[3] = {hi, 1.0f, 1.0f};
        std::memcpy(e.cull.mins, mins, sizeof(mins));
        std::memcpy(e.cull.maxs, maxs, sizeof(maxs));
        scene->dpvs.sceneDObjIndex[entnum] = static_cast<uint16_t>(slot);
        scene->dpvs.entInfo[0][entnum].radius = radius;
        return e;
    }

    // A brush entity of a brush model whose world box is [lo, hi] in x.
    GfxSceneBrush& SceneBrush(unsigned int entnum, GfxBrushModel* bmodel, float lo, float hi)
    {
        // The box is kept in the brush model, not in the record, so two entities of one model
        // would share whichever box was set last. No index from entity number to slot is filled
        // here, unlike for the other two kinds.
        GfxSceneBrush& b = scene->sceneBrush[scene->sceneBrushCount++];
        b.entnum = static_cast<uint16_t>(entnum);
        b.bmodel = bmodel;
        b.placement.quat[3] = 1.0f;
        const float mins[3] = {lo, -1.0f, -1.0f};
        const float maxs[3] = {hi, 1.0f, 1.0f};
        std::memcpy(bmodel->writable.mins, mins, sizeof(mins));
        std::memcpy(bmodel->writable.maxs, maxs, sizeof(maxs));
        // entInfo carries the brush model where a model or an animated entity has its radius.
        scene->dpvs.entInfo[0][entnum].bmodel = bmodel;
        return b;
    }

    // Frustum planes must come first in the list, with frustumCount saying how many there are.
    // With {kNothing, kRight} and a count of 1, only kRight is left for the cell to test.
    void RunCell(unsigned int cell, std::vector<DpvsPlane> planes, uint8_t frustumCount, uint16_t view = 0)
    {
        // The command holds just a pointer to the planes, so they are moved into a member that
        // outlives the call.
        cmdPlanes_ = std::move(planes);
        DpvsDynamicCellCmd cmd{cmdPlanes_.data(), cell, static_cast<uint8_t>(cmdPlanes_.size()), frustumCount,
                               view};
        R_AddCellSceneEntSurfacesInFrustumCmd(&cmd);
    }

    // Sets the planes of local client 0. Planes left from a longer earlier list stay in the array
    // but lie past the count, and an empty list makes the view cull nothing.
    static void ViewPlanes(unsigned int view, std::vector<DpvsPlane> planes)
    {
        DpvsView& v = dpvsGlob.views[0][view];
        for (size_t i = 0; i < planes.size(); ++i)
            v.frustumPlanes[i] = planes[i];
        v.frustumPlaneCount = static_cast<int>(planes.size());
    }

    static size_t RigidBytes() { return sizeof(GfxModelRigidSurface); }
    // The mark is 0 when nothing has been decided, 1 when a cell has marked the entity visible,
    // and 2 when the frustum cull found it outside.
    static uint8_t Vis(unsigned int view, unsigned int n) { return scene->dpvs.entVisData[view][n]; }

    static inline std::vector<GfxWarningType> s_warnings;
    TestScene testScene_{true};
    GfxWorld* savedWorld_ = nullptr;
    GfxConfiguration savedCfg_{};
    bool savedActive_ = false;
    GfxWorld world_{};
    GfxBrushModel models_[2] = {};
    GfxSurface surfaces_[3] = {};
    // planes_[0] is the split and planes_[1] the outer bound. The nodes name a plane as cellCount
    // + 1 + index, so 3 means x = 0 and 4 means x = 100. Leaves hold cell + 1, so 2 is cell 1, 1
    // is cell 0 and 0 is no cell.
    cplane_s planes_[2];
    // Root on x = 100: in front no cell; behind, the split on x = 0.
    uint16_t nodes_[7] = {4, 3, 0, 3, 3, 2, 1};
    // Four rows: the models of cells 0 and 1, then the brushes of cells 0 and 1. The round
    // brackets matter, since braces would make a vector holding the single value 1024.
    std::vector<uint32_t> rows_ = std::vector<uint32_t>(4 * 256);
    std::vector<DpvsPlane> cmdPlanes_;
    DObjAnimMat bones_[1] = {};
    DObj_s obj_{};
    // The scene, entities and models keep raw pointers to elements of these containers. Growing a
    // deque at its end leaves existing elements where they are, which a vector would not promise.
    std::deque<cpose_t> poses_;
    std::deque<Material> materials_;
    std::deque<std::vector<Material*>> skins_;
    std::deque<std::vector<XSurface>> surfs_;
    std::deque<XModel> xmodels_;
};

// ---- a cell's entities -----------------------------------------------------------------------------------

TEST_F(DpvsEntsTest, ACellMarksWhatItsPlanesHoldAndNeverRetestsAnEntityAlreadyMarked)
{
    enum Kind
    {
        MODEL,
        DOBJ,
        BRUSH
    };
    struct Case
    {
        const char* what;
        Kind kind;
        // The mark in place when the cell runs. Only 0 leads to a test: a 1 stays although the
        // entity is now outside, and a 2 stays although it is inside.
        uint8_t before;
        float x; // the entity's centre; its sphere or box reaches 2 either way
        bool frustum;
        uint8_t after;
    };
    // At x = 50 the distance to kRight is 40, clearly inside. At x = 5 it is -5, and the reach of
    // 2 brings it only to -3, so the entity is wholly behind the plane.
    const Case cases[] = {
        {"a model inside", MODEL, 0, 50.0f, false, 1},
        {"a model outside", MODEL, 0, 5.0f, false, 0},
        {"a model outside the frustum planes, which the cull before the walk did", MODEL, 0, 50.0f, true, 1},
        {"a model already visible, now outside", MODEL, 1, 5.0f, false, 1},
        {"a model outside the frustum, now inside", MODEL, 2, 50.0f, false, 2},
        {"an animated entity inside", DOBJ, 0, 50.0f, false, 1},
        {"an animated entity outside", DOBJ, 0, 5.0f, false, 0},
        {"an animated entity already visible", DOBJ, 1, 50.0f, false, 1},
        {"an animated entity outside the frustum", DOBJ, 2, 50.0f, false, 2},
        {"a brush inside", BRUSH, 0, 50.0f, false, 1},
        {"a brush outside", BRUSH, 0, 5.0f, false, 0},
        {"a brush outside the frustum", BRUSH, 2, 50.0f, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        // The row bits are not part of the scene, so they are cleared by hand. Otherwise a model
        // case would leave entity 300 in the model row of a later brush case.
        std::fill(rows_.begin(), rows_.end(), 0u);
        const unsigned int n = 300;
        GfxSceneEntity* ent = nullptr;
        if (c.kind == MODEL)
            SceneModel(n, c.x, 2.0f);
        else if (c.kind == DOBJ)
            ent = &SceneDObj(n, c.x, 2.0f, c.x - 2.0f, c.x + 2.0f);
        else
            SceneBrush(n, &models_[1], c.x - 2.0f, c.x + 2.0f);
        // Brush rows follow the model rows of both cells, so cell 1 has row 1 for models and row 2
        // + 1 = 3 for brushes.
        InCell(c.kind == BRUSH ? 2 + 1 : 1, n);
        scene->dpvs.entVisData[0][n] = c.before;
        std::vector<DpvsPlane> planes;
        // kNothing goes in ahead of kRight because the first frustumCount planes are the ones to
        // be skipped. If it were tested, the model at x = 50 would stay unmarked.
        if (c.frustum)
            planes.push_back(kNothing);
        planes.push_back(kRight);
        RunCell(1, planes, c.frustum ? 1 : 0);
        EXPECT_EQ(Vis(0, n), c.after);
        if (ent)
        {
            // Skinned (no surfaces: done with nothing to draw) only when this cell marked it.
            const bool marked = c.before == 0 && c.after == 1;
            EXPECT_EQ(ent->cull.state, marked ? uint32_t(CULL_STATE_DONE) : uint32_t(CULL_STATE_BOUNDED));
        }
    }
}

TEST_F(DpvsEntsTest, AnAnimatedEntityWhoseSphereReachesACellButNotItsBoundsStaysUnmarkedThere)
{
    // Filtered by its sphere into both cells; its exact box lies in cell 1 only.
    const unsigned int n = 40;
    // The sphere spans x from -70 to 50 and so crosses the split at 0, while the box from 10 to 20
    // lies wholly in front of it.
    GfxSceneEntity& ent = SceneDObj(n, -10.0f, 60.0f, 10.0f, 20.0f);
    InCell(0, n);
    InCell(1, n);
    auto* pose = const_cast<cpose_t*>(ent.info.pose);

    // With no planes given, nothing but the exact box and the cell tree can keep the entity out of
    // cell 0. The cull state must stay BOUNDED so that the run for cell 1 can still find and skin
    // it.
    RunCell(0, {}, 0);
    EXPECT_EQ(Vis(0, n), 0);
    EXPECT_EQ(ent.cull.state, uint32_t(CULL_STATE_BOUNDED));
    EXPECT_EQ(pose->cullIn, 1) << "its pose was used but it was not seen";

    // The same entity is tried again from its neighbouring cell. The mark was left at 0, so the
    // earlier miss does not count against it.
    RunCell(1, {}, 0);
    EXPECT_EQ(Vis(0, n), 1);
    EXPECT_EQ(ent.cull.state, uint32_t(CULL_STATE_DONE));
    EXPECT_EQ(pose->cullIn, 2);
}

// ---- before the walk -------------------------------------------------------------------------------------

TEST_F(DpvsEntsTest, TheCullBeforeTheWalkMarksWhatIsOutsideEachViewAndViewsWithoutPlanesMarkNothing)
{
    struct Case
    {
        const char* what;
        float x;
        uint32_t state;
        uint8_t view0; // view 0 has the plane x >= 10; views 1 and 2 have none
    };
    const Case cases[] = {
        {"inside", 50.0f, CULL_STATE_NEW, 0},
        {"outside", -50.0f, CULL_STATE_NEW, 2},
        {"an object with nothing to draw is not tested", -50.0f, CULL_STATE_DONE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        ViewPlanes(0, {kRight});
        SceneDObj(1, c.x, 2.0f, c.x - 2.0f, c.x + 2.0f, c.state);
        SceneModel(2, c.x, 2.0f);
        SceneBrush(3, &models_[1], c.x - 2.0f, c.x + 2.0f);
        // The planes have to be in the views before this call, which does the cull once for all
        // views and writes a 2 only where an entity lies wholly behind a plane.
        R_FilterEntitiesIntoCells(0);
        EXPECT_EQ(Vis(0, 1), c.view0);
        // Only the animated entity has a cull state to be skipped by. In the DONE case the model
        // and the brush stand at the same x = -50 and are still marked as outside.
        EXPECT_EQ(Vis(0, 2), c.state == CULL_STATE_DONE ? 2 : c.view0);
        EXPECT_EQ(Vis(0, 3), c.state == CULL_STATE_DONE ? 2 : c.view0);
        for (unsigned int view = 1; view < 3; ++view)
            for (unsigned int n = 1; n <= 3; ++n)
                EXPECT_EQ(Vis(view, n), 0) << view << " " << n;
    }
}

// ---- free-standing models --------------------------------------------------------------------------------

TEST_F(DpvsEntsTest, AFreeStandingModelHasNoEntityNumberOrRowsAndKeepsTheViewsItWasAddedWith)
{
    struct Case
    {
        const char* what;
        float x;
        bool planesInAllViews;
        int added;
        // The values expected in the model's slots after the walk: 1 where a view sees it and 2
        // where it was outside. A case that adds nothing never reads them.
        uint8_t views[3];
    };
    const Case cases[] = {
        {"seen by every view", 50.0f, false, 1, {1, 1, 1}},
        {"outside view 0", -50.0f, false, 1, {2, 1, 1}},
        {"outside every view", -50.0f, true, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        for (unsigned int v = 0; v < 3; ++v)
            ViewPlanes(v, v == 0 || c.planesInAllViews ? std::vector<DpvsPlane>{kRight}
                                                       : std::vector<DpvsPlane>{});
        // An identity rotation, then the origin, then a scale of 2. The scaled radius is 4 * 2 =
        // 8, so at x = -50 the sphere reaches only -42 and is outside x >= 10.
        GfxScaledPlacement placement{{{0.0f, 0.0f, 0.0f, 1.0f}, {c.x, 2.0f, 3.0f}}, 2.0f};
        unsigned short handle = 0;
        XModel* model = Model({Mat(20, 0)}, 4.0f);
        R_FilterXModelIntoScene(model, &placement, 0, &handle);
        // A model outside all three views is dropped and takes no slot. The check is an ASSERT
        // because the lines after it read slot 0.
        ASSERT_EQ(scene->sceneModelCount, c.added);
        if (!c.added)
            continue;
        const GfxSceneModel& m = scene->sceneModel[0];
        EXPECT_EQ(m.model, model);
        EXPECT_EQ(m.entnum, ENTNUM_NONE);
        EXPECT_EQ(m.gfxEntIndex, 0);
        EXPECT_EQ(m.radius, 8.0f); // the model's radius times the scale
        EXPECT_EQ(m.cachedLightingHandle, &handle);
        EXPECT_EQ(m.lightingOrigin[2], 7.0f);
        // Having no entity number, the model must not be linked: a bit set under ENTNUM_NONE would
        // be shared by every model of this kind.
        EXPECT_TRUE(std::all_of(rows_.begin(), rows_.end(), [](uint32_t w) { return w == 0; }));
        EXPECT_EQ(dpvsGlob.entVisBits[0][ENTNUM_NONE >> 5], 0u);
        // After the walk the model keeps the views' results it was added with.
        R_DrawAllSceneEnt(nullptr);
        for (unsigned int v = 0; v < 3; ++v)
            EXPECT_EQ(scene->sceneModelVisData[v][0], c.views[v]) << v;
    }
}

TEST_F(DpvsEntsTest, AFreeStandingModelWithRenderFlagsNeedsAnEntityRecord)
{
    struct Case
    {
        int gfxEntCount;
        unsigned short flags;
        int added;
        int record;
        int countAfter;
        bool warned;
    };
    // Flags need a record, taken at the current count: with 5 in use the model gets index 5 and
    // the count becomes 6. At the limit a model with flags is refused with a warning, while one
    // without flags needs no record and is added with index 0.
    const Case cases[] = {
        {5, 0x2, 1, 5, 6, false},
        {GFX_ENTITY_LIMIT, 0x2, 0, 0, GFX_ENTITY_LIMIT, true},
        {GFX_ENTITY_LIMIT, 0, 1, 0, GFX_ENTITY_LIMIT, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gfxEntCount);
        SCOPED_TRACE(c.flags);
        R_ClearScene(0);
        s_warnings.clear();
        frontEndDataOut->gfxEntCount = c.gfxEntCount;
        // A stale value is planted in the record about to be taken, so that reading 0 afterwards
        // shows the record was reset and not merely empty from the start.
        frontEndDataOut->gfxEnts[5].materialTime = 9.0f;
        GfxScaledPlacement placement{{{0.0f, 0.0f, 0.0f, 1.0f}, {50.0f, 0.0f, 0.0f}}, 1.0f};
        R_FilterXModelIntoScene(Model({Mat(20, 0)}), &placement, c.flags, nullptr);
        EXPECT_EQ(scene->sceneModelCount, c.added);
        EXPECT_EQ(frontEndDataOut->gfxEntCount, c.countAfter);
        // True when the list holds exactly this one warning, so a warning raised twice would fail
        // the refused case.
        EXPECT_EQ(s_warnings == std::vector<GfxWarningType>{R_WARN_GFX_ENTITIES_FULL}, c.warned);
        if (c.added)
        {
            EXPECT_EQ(scene->sceneModel[0].gfxEntIndex, c.record);
        }
        // Index 0 stands for no record, so there is nothing to look at in that case.
        if (c.record)
        {
            EXPECT_EQ(frontEndDataOut->gfxEnts[c.record].renderFxFlags, c.flags);
            EXPECT_EQ(frontEndDataOut->gfxEnts[c.record].materialTime, 0.0f);
        }
    }
}

// ---- points and lights of the camera ---------------------------------------------------------------------

TEST_F(DpvsEntsTest, APointIsCulledByTheCameraOfAnActiveLocalClientZeroOnly)
{
    struct Case
    {
        bool active;
        bool plane;
        // The point is culled when its distance to a plane is below the cutoff. The distance here
        // is 15 - 10 = 5, so cutoffs of 4 and 5 keep it and 6 culls it. Without planes even 100
        // keeps it, and an inactive client culls it even at -100.
        float cutoff;
        bool culled;
    };
    // The point lies 5 in front of the plane x >= 10.
    const Case cases[] = {
        {false, false, 0.0f, true}, {false, true, -100.0f, true}, {true, false, 100.0f, false},
        {true, true, 4.0f, false},  {true, true, 5.0f, false},    {true, true, 6.0f, true},
    };
    const float point[3] = {15.0f, 0.0f, 0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.plane << " " << c.cutoff);
        clientUIActives[0].active = c.active;
        ViewPlanes(0, c.plane ? std::vector<DpvsPlane>{kRight} : std::vector<DpvsPlane>{});
        EXPECT_EQ(R_CullPoint(point, c.cutoff), c.culled);
    }
}

TEST_F(DpvsEntsTest, AddedLightsOutsideTheCameraAreCulledButAFirstSpotLightKeepsItsFlag)
{
    struct Case
    {
        const char* what;
        // Only the first light's type varies. An omni light has its flag written either way, while
        // a first spot light leaves with the flag it came with.
        unsigned char firstType;
        bool firstFlagBefore;
        bool planes;
        bool first;
        bool second;
    };
    // Both lights lie behind the camera plane x >= 10, the second at x = 50 inside.
    const Case cases[] = {
        {"a first omni light is culled", GFX_LIGHT_TYPE_OMNI, false, true, true, false},
        {"a first spot light keeps its clear flag", GFX_LIGHT_TYPE_SPOT, false, true, false, false},
        {"a first spot light keeps its set flag", GFX_LIGHT_TYPE_SPOT, true, false, true, false},
        {"without planes nothing is culled", GFX_LIGHT_TYPE_OMNI, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        ViewPlanes(0, c.planes ? std::vector<DpvsPlane>{kRight} : std::vector<DpvsPlane>{});
        scene->addedLightCount = 2;
        scene->addedLight[0] = {};
        scene->addedLight[0].type = c.firstType;
        // Against x >= 10 this light is at distance -60, and its radius of 10 brings it only to
        // -50, so it is outside. The second light at x = 50 is 40 in front.
        scene->addedLight[0].origin[0] = -50.0f;
        scene->addedLight[0].radius = 10.0f;
        // Copies the finished first light, so it must come after the fields above are set. Type
        // and origin are then replaced, since the first may be a spot light.
        scene->addedLight[1] = scene->addedLight[0];
        scene->addedLight[1].type = GFX_LIGHT_TYPE_OMNI;
        scene->addedLight[1].origin[0] = 50.0f;
        scene->isAddedLightCulled[0] = c.firstFlagBefore;
        // Starts as culled, so that the expected false shows the flag was really written for a
        // light in view.
        scene->isAddedLightCulled[1] = true;
        R_CullDynamicPointLightsInCameraView();
        EXPECT_EQ(scene->isAddedLightCulled[0], c.first);
        EXPECT_EQ(scene->isAddedLightCulled[1], c.second);
    }
}

// ---- after the walk --------------------------------------------------------------------------------------

TEST_F(DpvsEntsTest, AnAnimatedEntitysSlotsComeFromItsViewsAndAnUnlinkedOneIsSeenWhereNotCulled)
{
    struct Case
    {
        const char* what;
        unsigned int entnum;
        bool linked;
        uint8_t views[3];
        uint32_t cullFlags1; // view 1's render flags that hide the entity
        // What R_DrawAllSceneEnt should leave in the record's slots. A linked entity's marks are
        // copied as they are. An unlinked one turns 0 into 1 and keeps 2. With ENTNUM_NONE the
        // marks are ignored, as they belong to no single entity.
        uint8_t slots[3];
        // Whether R_DrawAllSceneEnt itself does the skinning. The linked case with marks stays
        // BOUNDED because the marks are set by hand here and skinning is left to the walk.
        bool skinned;
    };
    const Case cases[] = {
        {"never linked: seen by every view the cull did not mark", 7, false, {0, 2, 0}, 0, {1, 2, 1}, true},
        {"linked and reached by no visible cell", 7, true, {0, 0, 0}, 0, {0, 0, 0}, false},
        {"linked and marked by the walk, which skinned it", 7, true, {1, 0, 2}, 0, {1, 0, 2}, false},
        {"without an entity number", ENTNUM_NONE, false, {2, 2, 2}, 0, {1, 1, 1}, true},
        {"hidden in view 1 by its render flags", 7, false, {0, 0, 1}, 0x8, {1, 0, 1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        // The linked cases set the bit of entity 7. Cleared here, it cannot make a later unlinked
        // case look linked.
        std::memset(dpvsGlob.entVisBits[0], 0, (gfxCfg.entCount >> 3) & ~3u);
        dpvsGlob.views[0][1].renderFxFlagsCull = c.cullFlags1;
        GfxSceneEntity& ent = SceneDObj(c.entnum, 50.0f, 2.0f, 48.0f, 52.0f);
        // Ties the entity to record 3, whose render flag 0x8 hides it from a view that has the
        // same bit in renderFxFlagsCull. In the other cases the mask is 0 and the flag has no
        // effect.
        ent.gfxEntIndex = 3;
        frontEndDataOut->gfxEnts[3].renderFxFlags = 0x8;
        if (c.linked)
            InCell(1, c.entnum);
        for (unsigned int v = 0; v < 3; ++v)
            scene->dpvs.entVisData[v][c.entnum] = c.views[v];
        scene->dpvs.entVisData[4][c.entnum] = 1; // carried into slot 4 as it is
        R_DrawAllSceneEnt(nullptr);
        for (unsigned int v = 0; v < 3; ++v)
            EXPECT_EQ(scene->sceneDObjVisData[v][0], c.slots[v]) << v;
        EXPECT_EQ(scene->sceneDObjVisData[4][0], 1);
        // Nothing was put in view 5's mark, so the 0 here shows that slot 4's value did not spill
        // over.
        EXPECT_EQ(scene->sceneDObjVisData[5][0], 0);
        EXPECT_EQ(ent.cull.state, c.skinned ? uint32_t(CULL_STATE_DONE) : uint32_t(CULL_STATE_BOUNDED));
    }
}

TEST_F(DpvsEntsTest, ABrushsRecordsMayEndExactlyAtTheSurfaceBuffersEndButNotAByteLater)
{
    // One placement followed by a record for each of the two surfaces is written as a single
    // block, so it either fits whole or is not written at all.
    const int size = static_cast<int>(sizeof(GfxScaledPlacement) + 2 * sizeof(BModelSurface));
    struct Case
    {
        int start;
        bool drawn;
    };
    for (const Case c : {Case{GFX_SURFS_BUFFER_BYTES - size, true},
                         Case{GFX_SURFS_BUFFER_BYTES - size + 1, false}, Case{0, true}})
    {
        SCOPED_TRACE(c.start);
        R_ClearScene(0);
        s_warnings.clear();
        frontEndDataOut->surfPos = c.start;
        const unsigned int n = 77;
        GfxSceneBrush& brush = SceneBrush(n, &models_[1], 40.0f, 60.0f);
        brush.placement.origin[1] = 6.0f;
        R_DrawAllSceneEnt(nullptr);
        EXPECT_EQ(frontEndDataOut->surfPos, c.start + size) << "the position moves on either way";
        // This table counts bits from the bottom of each byte, unlike the words InCell fills from
        // the top. Entity 77 is byte 9, bit 5, mask 0x20.
        const bool overflowed = scene->entOverflowedDrawBuf[n >> 3] & (1u << (n & 7));
        EXPECT_EQ(overflowed, !c.drawn);
        // The brush is unlinked and no view culled it, so each view sees it. When its records do
        // not fit, the slots must be 0, or a later pass would draw from records that were never
        // written.
        for (unsigned int v = 0; v < 3; ++v)
            EXPECT_EQ(scene->sceneBrushVisData[v][0], c.drawn ? 1 : 0) << v;
        if (!c.drawn)
        {
            EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_MODEL_SURF_BUFFER_FULL});
            // Nothing was written, and a block at this start would run one byte past the buffer,
            // so the checks on its contents are skipped.
            continue;
        }
        EXPECT_TRUE(s_warnings.empty());
        const int first = c.start + static_cast<int>(sizeof(GfxScaledPlacement));
        // surfId names the first surface record, not the placement before it, and counts in units
        // of 4 bytes. The start must therefore be a multiple of 4 for the id to lead back to it.
        EXPECT_EQ(brush.info.surfId, first / 4);
        const auto* placement =
            reinterpret_cast<const GfxScaledPlacement*>(frontEndDataOut->surfsBuffer + c.start);
        EXPECT_EQ(placement->base.origin[1], 6.0f);
        EXPECT_EQ(placement->scale, 1.0f);
        const auto* records = reinterpret_cast<const BModelSurface*>(frontEndDataOut->surfsBuffer + first);
        for (int i = 0; i < 2; ++i)
        {
            // Both records share the one placement, and their surfaces run on from the model's
            // startSurfIndex of 1.
            EXPECT_EQ(records[i].placement, placement);
            EXPECT_EQ(records[i].surf, &surfaces_[1 + i]);
        }
    }
}

TEST_F(DpvsEntsTest, OnlyRecordsVisibleInView0GetCameraDrawSurfaces)
{
    struct Case
    {
        const char* what;
        uint8_t slot0;
        uint8_t otherSlots;
        // Draw surfaces expected in the lit stage: two from the brush and one from the model. A
        // slot value of 2 must count as unseen, since only 1 means visible.
        int keys;
    };
    const Case cases[] = {
        {"visible in view 0", 1, 0, 3},
        {"visible in every other slot only", 0, 1, 0},
        {"outside view 0's frustum", 2, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        // A brush of two surfaces and a model of one, unlinked: their records are written after the walk.
        SceneBrush(20, &models_[1], 40.0f, 60.0f);
        SceneModel(21, 50.0f, 2.0f);
        R_DrawAllSceneEnt(nullptr);
        // Both entities start out visible and with records written. From here on only the slot
        // values differ between cases, so a missing key can only come from them.
        ASSERT_EQ(scene->sceneBrushVisData[0][0], 1);
        ASSERT_EQ(scene->sceneModelVisData[0][0], 1);
        scene->sceneBrushVisData[0][0] = c.slot0;
        scene->sceneModelVisData[0][0] = c.slot0;
        // The brush's slots are set up to 2, while the model's are set for all
        // SCENE_ENT_VIS_VIEWS, so any slot other than 0 that fed the camera pass would show up as
        // extra keys.
        for (unsigned int s = 1; s < 3; ++s)
            scene->sceneBrushVisData[s][0] = c.otherSlots;
        for (unsigned int s = 1; s < SCENE_ENT_VIS_VIEWS; ++s)
            scene->sceneModelVisData[s][0] = c.otherSlots;
        R_AddAllSceneEntSurfacesCamera(nullptr);
        EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_LIGHT], c.keys);
        EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_DECAL], 0);
        EXPECT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_EMISSIVE], 0);
    }
}

TEST_F(DpvsEntsTest, TheCameraPassesKeysComeOutSortedInTheirRegionsStages)
{
    // Brush surfaces of sort keys 30 (lit), 10 (lit) and an emissive one; a model whose surface is a decal.
    surfaces_[1].material = Mat(30, 0);
    // The brush's surfaces are given in the order 30, 10 so that the lit stage comes out right
    // only if it is sorted.
    surfaces_[2].material = Mat(10, 0);
    models_[1].surfaceCount = 2;
    SceneBrush(20, &models_[1], 40.0f, 60.0f);
    GfxSceneModel& m = SceneModel(21, 50.0f, 2.0f);
    // The model carries both a decal of key 25 and an emissive surface of key 15. It is swapped in
    // before R_DrawAllSceneEnt, which writes the records from the model's surfaces.
    m.model = Model({Mat(25, 1), Mat(15, 2)});
    R_DrawAllSceneEnt(nullptr);
    R_AddAllSceneEntSurfacesCamera(nullptr);
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_LIGHT], 2);
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_DECAL], 1);
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_EMISSIVE], 1);
    const GfxDrawSurf* lit = scene->drawSurfs[DRAWSURF_STAGE_ENT_LIGHT];
    EXPECT_EQ(R_DrawSurfPrimarySortKey(lit[0]), 10u);
    EXPECT_EQ(R_DrawSurfPrimarySortKey(lit[1]), 30u);
    EXPECT_EQ(R_DrawSurfSurfType(lit[0]), uint32_t(SF_BMODEL));
    EXPECT_EQ(R_DrawSurfPrimarySortKey(scene->drawSurfs[DRAWSURF_STAGE_ENT_DECAL][0]), 25u);
    EXPECT_EQ(R_DrawSurfSurfType(scene->drawSurfs[DRAWSURF_STAGE_ENT_EMISSIVE][0]),
              uint32_t(SF_XMODEL_RIGID));
}
// ---- dynamic entities -----------------------------------------------------------------------------------

TEST_F(DpvsEntsTest, DynamicEntitiesOfACellAreMarkedPerViewThenDrawnAndOnlyView0sGetCameraDrawSurfaces)
{
    // Three dynamic models (at x 50, 5 and 60) and one dynamic brush of the brush model 1, all in cell 1.
    DynEntityDef modelDefs[3] = {};
    for (DynEntityDef& def : modelDefs)
        def.xModel = Model({Mat(20, 0)});
    DynEntityPose modelPoses[3] = {};
    const float xs[3] = {50.0f, 5.0f, 60.0f};
    for (int i = 0; i < 3; ++i)
    {
        modelPoses[i].pose.quat[3] = 1.0f;
        modelPoses[i].pose.origin[0] = xs[i];
        modelPoses[i].radius = 2.0f;
    }
    DynEntityDef brushDefs[1] = {};
    // An index into world_.models, so this entity takes its box from models_[1].writable, filled
    // below.
    brushDefs[0].brushModel = 1;
    DynEntityPose brushPoses[1] = {};
    brushPoses[0].pose.quat[3] = 1.0f;
    const float mins[3] = {40.0f, -1.0f, -1.0f};
    const float maxs[3] = {60.0f, 1.0f, 1.0f};
    std::memcpy(models_[1].writable.mins, mins, sizeof(mins));
    std::memcpy(models_[1].writable.maxs, maxs, sizeof(maxs));
    // Their client records, neither burnt nor fading, which the drawing reads the two fractions from.
    DynEntityClient modelClients[3] = {};
    DynEntityClient brushClients[1] = {};
    // Borrows the global lists for the length of the test. The constructor swaps the real pointers
    // out and the destructor swaps them back, even when an ASSERT returns early, so the globals do
    // not keep pointers to this function's arrays. The new lists must be assigned after it is
    // built.
    struct SavedLists
    {
        DynEntityDef* defs[DYNENT_DRAW_COUNT];
        DynEntityPose* poses[DYNENT_DRAW_COUNT];
        DynEntityClient* clients[DYNENT_DRAW_COUNT];
        SavedLists() { Swap(); }
        ~SavedLists() { Swap(); }
        void Swap()
        {
            for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
            {
                std::swap(defs[t], cm.dynEntDefList[t]);
                std::swap(poses[t], cm.dynEntPoseList[t]);
                std::swap(clients[t], cm.dynEntClientList[t]);
            }
        }
    } saved{};
    cm.dynEntDefList[DYNENT_DRAW_MODEL] = modelDefs;
    cm.dynEntPoseList[DYNENT_DRAW_MODEL] = modelPoses;
    cm.dynEntClientList[DYNENT_DRAW_MODEL] = modelClients;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = brushDefs;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = brushPoses;
    cm.dynEntClientList[DYNENT_DRAW_BRUSH] = brushClients;
    // Indexed by type, then by cell, one word each. 0xE0000000 has the top three bits set for
    // models 0, 1 and 2, and 0x80000000 has the one for brush 0. Cell 0 is empty in both.
    uint32_t dynRows[2][2] = {{0, 0xE0000000u}, {0, 0x80000000u}}; // cell 1's row of each type
    uint8_t vis[DYNENT_DRAW_TYPES][DPVS_VIEW_COUNT][3] = {};
    GfxSceneDynModel dynModels[3] = {};
    GfxSceneDynBrush dynBrushes[1] = {};
    GfxWorldDpvsDynamic& dyn = world_.dpvsDyn;
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        // One word per cell is enough for up to 32 entities, and it is also the step from one
        // cell's row to the next in dynRows.
        dyn.dynEntClientWordCount[t] = 1;
        dyn.dynEntCellBits[t] = dynRows[t];
        for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
            dyn.dynEntVisData[t][v] = vis[t][v];
    }
    dyn.dynEntClientCount[DYNENT_DRAW_MODEL] = 3;
    dyn.dynEntClientCount[DYNENT_DRAW_BRUSH] = 1;
    world_.sceneDynModel = dynModels;
    world_.sceneDynBrush = dynBrushes;
    R_ClearScene(0);
    frontEndDataOut->surfPos = 0;
    // Must follow R_ClearScene, which sets these marks back to 0. Model 2 at x = 60 would pass the
    // plane test, so only the mark keeps it from becoming visible.
    vis[DYNENT_DRAW_MODEL][0][2] = 2; // not a visible mark: never retested

    cmdPlanes_ = {kRight};
    // One plane, none of it a frustum plane, for cell 1 and view 0. The brush command below is the
    // same but for view 1, so that the two kinds end up seen by different views.
    DpvsDynamicCellCmd view0{cmdPlanes_.data(), 1, 1, 0, 0};
    R_AddCellDynModelSurfacesInFrustumCmd(&view0);
    DpvsDynamicCellCmd view1{cmdPlanes_.data(), 1, 1, 0, 1};
    R_AddCellDynBrushSurfacesInFrustumCmd(&view1);
    EXPECT_EQ(vis[DYNENT_DRAW_MODEL][0][0], 1);
    // Model 1 at x = 5 with radius 2 reaches 7, short of the plane at 10.
    EXPECT_EQ(vis[DYNENT_DRAW_MODEL][0][1], 0) << "outside the cell's plane";
    EXPECT_EQ(vis[DYNENT_DRAW_MODEL][0][2], 2);
    EXPECT_EQ(vis[DYNENT_DRAW_BRUSH][0][0], 0);
    EXPECT_EQ(vis[DYNENT_DRAW_BRUSH][1][0], 1);
    EXPECT_EQ(g_viewIndex, 0u) << "the brushes' view is left as it was";
    // The brush command works on view 1's marks, and must put back both the view index and this
    // pointer for code that runs after it.
    EXPECT_EQ(g_dynEntVisData[DYNENT_DRAW_BRUSH], vis[DYNENT_DRAW_BRUSH][0]);

    R_DrawAllDynEnt(nullptr);
    // Only model 0 has a mark of 1: model 1 was never marked and model 2 holds a 2.
    ASSERT_EQ(scene->sceneDynModelCount, 1u);
    EXPECT_EQ(dynModels[0].dynEntId, 0);
    // Being seen by any one view is enough for a record, so the brush is listed although view 0
    // does not see it.
    ASSERT_EQ(scene->sceneDynBrushCount, 1u);
    EXPECT_EQ(dynBrushes[0].dynEntId, 0);
    // Models are written before brushes. The buffer holds model 0's one rigid surface, then the
    // brush's placement, and the id points just past both, in units of 4 bytes.
    EXPECT_EQ(dynBrushes[0].info.surfId, (RigidBytes() + sizeof(GfxScaledPlacement)) / 4);

    R_AddAllSceneEntSurfacesCamera(nullptr);
    // The model seen by view 0 gets its key; the brush seen only by view 1 none.
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_LIGHT], 1);
    EXPECT_EQ(R_DrawSurfSurfType(scene->drawSurfs[DRAWSURF_STAGE_ENT_LIGHT][0]), uint32_t(SF_XMODEL_RIGID));
    // The key carries the record's surfId, which is how the draw finds its way back to the model's
    // data in the surface buffer.
    EXPECT_EQ(R_DrawSurfObjectId(scene->drawSurfs[DRAWSURF_STAGE_ENT_LIGHT][0]), dynModels[0].info.surfId);
    // The next frame starts with no dynamic entity drawn.
    R_ClearScene(0);
    EXPECT_EQ(scene->sceneDynModelCount, 0u);
    // The marks are reached through the pointers in world_.dpvsDyn, so this check has to come
    // before dyn is emptied.
    EXPECT_EQ(vis[DYNENT_DRAW_MODEL][0][0], 0);
    // The world's pointers lead to arrays local to this test, so they are dropped before those
    // arrays go out of scope and TearDown runs.
    dyn = {};
    world_.sceneDynModel = nullptr;
    world_.sceneDynBrush = nullptr;
}
} // namespace
