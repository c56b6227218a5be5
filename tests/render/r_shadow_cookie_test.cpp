// The shadow cookies of a view: which objects cast and how strongly, the self-adjusting weight horizon,
// the receiving world surfaces under the casters and the caster list handed to the back end.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_shadow_cookie.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>

namespace
{
constexpr int SURFACES = 5;

// The weight of an object on the x axis of a camera at the origin: the distance to the power of the float
// 1.2 over the size, in double precision.
float Weight(float x, float radius)
{
    return float(std::pow(double(x), double(1.2f)) / double(2.0f * radius));
}

// A world of one cell whose cull group holds five surfaces, all seen by the camera but s1:
// s0 [95, 105] under the caster at x = 100, s1 the same but not seen, s2 the same but never receiving,
// s3 [500, 510] far off, s4 [125, 128] inside the caster box only once it is widened by 20.
// Objects stand on the x axis of a camera at the origin; their cull boxes reach 10 units around them.
class ShadowCookieTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        R_RegisterDvars();
        const float surfX[SURFACES][2] = {{95, 105}, {95, 105}, {95, 105}, {500, 510}, {125, 128}};
        for (int i = 0; i < SURFACES; ++i)
        {
            GfxSurface& s = surfaces_[i];
            s.bounds[0][0] = surfX[i][0];
            s.bounds[1][0] = surfX[i][1];
            s.bounds[0][1] = s.bounds[0][2] = -5.0f;
            s.bounds[1][1] = s.bounds[1][2] = 5.0f;
            sorted_[i] = uint16_t(i);
            vis_[i] = i != 1;
        }
        surfaces_[2].flags = 0x4;
        group_.mins[0] = group_.mins[1] = group_.mins[2] = -1000.0f;
        group_.maxs[0] = group_.maxs[1] = group_.maxs[2] = 1000.0f;
        group_.surfaceCount = SURFACES;
        cell_.cullGroupCount = 1;
        cell_.cullGroups = cellGroups_;
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvsPlanes.nodes = nodes_;
        world_.cells = &cell_;
        world_.dpvs.surfaces = surfaces_;
        world_.dpvs.surfaceCount = SURFACES;
        world_.dpvs.sortedSurfIndex = sorted_;
        world_.dpvs.cullGroups = &group_;
        world_.dpvs.surfaceVisData[0] = vis_;
        world_.dpvs.shadowedSurfByteCount = 1;
        world_.dpvs.shadowedSurfBits = &shadowBits_;
        savedWorld_ = rgp.world;
        rgp.world = &world_;
        // The receivers are the surfaces the world's level of detail draws: all of them, without chains.
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        R_WorldLod_Init();

        static MaterialTechnique technique = {};
        techniques_.techniques[TECHNIQUE_SHADOWCOOKIE_CASTER] = &technique;
        material_.info.sortKey = 40;
        material_.info.drawSurf = R_MaterialTemplateKey(40, 5, 0);
        material_.techniqueSet = &techniques_;
        skins_[0] = &material_;
        model_.numBones = 1;
        model_.numLods = 1;
        model_.lodInfo[0].dist = 1e9f;
        model_.lodInfo[0].numsurfs = 1;
        model_.materialHandles = skins_;
        modelList_[0] = &model_;

        R_ResetShadowCookies();
        scene->def.time = 1000;
        view_.origin[3] = 1.0f;
    }
    void TearDown() override
    {
        rgp.world = savedWorld_;
        Hunk_ResetForTest();
        DvarTestOn<>::TearDown();
    }

    // An animated object at (x, y, z) of the radius; with surfaces it has one caster surface drawn.
    GfxSceneEntity& Object(float x, float y, float z, float radius, unsigned int renderFx = 0, bool surfaces = true)
    {
        const int index = scene->sceneDObjCount++;
        GfxSceneEntity& ent = scene->sceneDObj[index];
        ent = {};
        DObj_s& obj = objs_.emplace_back();
        obj = {};
        obj.radius = radius;
        obj.numModels = 1;
        obj.models = modelList_;
        obj.skel.mat = surfaces ? &bones_ : nullptr;
        ent.obj = &obj;
        ent.info.pose = &poses_.emplace_back();
        const float origin[3] = {x, y, z};
        for (int k = 0; k < 3; ++k)
        {
            ent.placement.base.origin[k] = origin[k];
            ent.cull.mins[k] = origin[k] - 10.0f;
            ent.cull.maxs[k] = origin[k] + 10.0f;
        }
        // Skinned by the camera pass, with one record.
        ent.cull.state = CULL_STATE_DONE + 1;
        if (surfaces)
        {
            unsigned char* at = frontEndDataOut->surfsBuffer + frontEndDataOut->surfPos;
            std::memcpy(at, &MODEL_SURF_RIGID, sizeof(MODEL_SURF_RIGID));
            ent.cull.skinnedSurfs = at;
            frontEndDataOut->surfPos += int(sizeof(GfxModelRigidSurface));
        }
        if (renderFx)
        {
            ent.gfxEntIndex = uint16_t(index + 1);
            frontEndDataOut->gfxEnts[index + 1].renderFxFlags = renderFx;
        }
        return ent;
    }

    void Generate()
    {
        scene->drawSurfCount[DRAWSURF_STAGE_SHADOW] = 0;
        R_GenerateShadowCookies(0, &view_, &view_, &info_);
    }

    int Stage() const { return scene->drawSurfCount[DRAWSURF_STAGE_SHADOW]; }
    uint32_t Fade(int i) const { return R_DrawSurfFade(scene->shadowDrawSurfs[i]); }

    GfxWorld* savedWorld_ = nullptr;
    GfxWorld world_{};
    TestScene testScene_{true};
    uint16_t nodes_[2] = {1, 0};
    GfxCell cell_{};
    int cellGroups_[1] = {0};
    GfxCullGroup group_{};
    GfxSurface surfaces_[SURFACES] = {};
    uint16_t sorted_[SURFACES] = {};
    uint8_t vis_[SURFACES] = {};
    uint8_t shadowBits_ = 0;
    MaterialTechniqueSet techniques_{};
    Material material_{};
    Material* skins_[1] = {};
    XModel model_{};
    XModel* modelList_[1] = {};
    DObjAnimMat bones_{};
    std::deque<DObj_s> objs_;
    std::deque<cpose_t> poses_;
    GfxViewParms view_{};
    ShadowCookieInfo info_{};
};

TEST_F(ShadowCookieTest, WithoutObjectsNothingCastsNothingReceivesAndTheHorizonStays)
{
    shadowBits_ = 0xFF;
    info_.casterInfo.drawSurfCount = 7;
    Generate();
    scene->def.time = 3000;
    Generate();
    EXPECT_EQ(info_.casterCount, 0);
    EXPECT_EQ(info_.casterInfo.drawSurfCount, 0u);
    EXPECT_EQ(Stage(), 0);
    EXPECT_EQ(shadowBits_, 0);
    EXPECT_EQ(shadowCookieGlob.weightCap, 10.0f);
}

TEST_F(ShadowCookieTest, AnObjectCastsUnlessItsHintStateOrPlaceRulesItOut)
{
    struct Case
    {
        const char* name;
        float x, y, z, radius;
        unsigned int renderFx;
        uint32_t fade; // 0: not a caster
    };
    // Weights at x = 100: radius 100 gives 1.26, 20 gives 6.28, 5 gives 25.1 (past the horizon of 10).
    const Case cases[] = {
        {"near and large", 100, 0, 0, 100, 0, 255},
        {"past the horizon", 100, 0, 0, 5, 0, 0},
        {"high priority brings it inside", 100, 0, 0, 5, 0x600, 255},
        {"low priority takes it outside", 100, 0, 0, 20, 0x400, 0},
        {"always, however far and small", 1900, 0, 0, 1, 0x800, 255},
        {"never", 100, 0, 0, 100, 0x200, 0},
        {"the depth hack", 100, 0, 0, 100, 0x2, 0},
        {"more than 100 above the camera", 1000, 0, 101, 100, 0x800, 0},
        {"100 above and far enough out", 1000, 0, 100, 100, 0x800, 255},
        {"above, not steeply", 400, 0, 100, 100, 0x800, 255},
        {"seen steeply upward", 399, 0, 100, 100, 0x800, 0},
        {"beyond 2,000 along y", 0, 2001, 0, 100, 0x800, 0},
        {"beyond 2,000 away", 1500, 1500, 0, 100, 0x800, 0},
        {"no size", 100, 0, 0, 0, 0x800, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->sceneDObjCount = 0;
        Object(c.x, c.y, c.z, c.radius, c.renderFx);
        Generate();
        EXPECT_EQ(info_.casterCount, c.fade ? 1 : 0);
        ASSERT_EQ(Stage(), c.fade ? 1 : 0);
        if (c.fade)
        {
            EXPECT_EQ(Fade(0), c.fade);
        }
    }

    // One the camera pass found nothing to draw for is not a candidate.
    scene->sceneDObjCount = 0;
    Object(100, 0, 0, 100, 0x800).cull.state = CULL_STATE_DONE;
    Generate();
    EXPECT_EQ(Stage(), 0);
}

// Distances at which the weight worked in single precision falls on either side of the double one: the
// horizon at the weight leaves the object out, the next float above it takes it in.
TEST_F(ShadowCookieTest, TheWeightIsWorkedInDoublePrecision)
{
    for (float x : {7.0f, 16.0f, 25.0f})
    {
        SCOPED_TRACE(x);
        const float w = Weight(x, 10.0f);
        for (const float cap : {w, std::nextafter(w, 1e9f)})
        {
            scene->sceneDObjCount = 0;
            Object(x, 0, 0, 10);
            shadowCookieGlob.weightCap = cap;
            shadowCookieGlob.lastTime = -1;
            Generate();
            EXPECT_EQ(info_.casterCount, cap == w ? 0 : 1) << "horizon " << cap;
        }
    }
}

TEST_F(ShadowCookieTest, ObjectsFadeInOverTheLastPartOfTheHorizon)
{
    Dvar_SetFloat(sc_fadeRange, 0.5f);
    const float w = Weight(100.0f, 10.0f);
    struct Case
    {
        const char* name;
        float cap;
        int casters;
        uint32_t fade;
    };
    const Case cases[] = {
        {"at the fade point", 2.0f * w, 1, 255},
        {"halfway", 4.0f * w / 3.0f, 1, 127},
        {"just inside the horizon", std::nextafter(w, 1e9f), 1, 1},
        {"at the horizon", w, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->sceneDObjCount = 0;
        Object(100, 0, 0, 10);
        shadowCookieGlob.weightCap = c.cap;
        shadowCookieGlob.lastTime = -1;
        Generate();
        EXPECT_EQ(info_.casterCount, c.casters);
        ASSERT_EQ(Stage(), c.casters);
        if (c.casters)
        {
            EXPECT_EQ(Fade(0), c.fade);
        }
    }
}

TEST_F(ShadowCookieTest, TheHorizonMovesAtItsRatesUntilTheWantedCountFallsWithinIt)
{
    Dvar_SetFloat(sc_shadowOutRate, 2.0f);
    struct Case
    {
        const char* name;
        int within, beyond;
        float cap; // after half a second
    };
    // sc_wantCount 8, margin 1; the rates are 0.4 inwards and 2 outwards per second.
    const Case cases[] = {
        {"twenty within: all sixteen candidates", 20, 0, 9.8f},
        {"ten within", 10, 10, 9.8f},
        {"nine within", 9, 11, 10.0f},
        {"seven within", 7, 13, 10.0f},
        {"six within", 6, 14, 11.0f},
        {"none within", 0, 5, 11.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene->sceneDObjCount = 0;
        for (int i = 0; i < c.within; ++i)
            Object(100.0f + float(i), 0, 0, 100, 0, false);
        for (int i = 0; i < c.beyond; ++i)
            Object(100.0f + float(i), 0, 0, 5, 0, false);
        R_ResetShadowCookies();
        // The first frame after a world load does not move the horizon.
        scene->def.time = 1000;
        Generate();
        EXPECT_EQ(shadowCookieGlob.weightCap, 10.0f);
        scene->def.time = 1500;
        Generate();
        EXPECT_FLOAT_EQ(shadowCookieGlob.weightCap, c.cap);
        // Scene time going back is a step of 0.
        scene->def.time = 1200;
        Generate();
        EXPECT_FLOAT_EQ(shadowCookieGlob.weightCap, c.cap);
        EXPECT_EQ(info_.casterCount, 0); // the objects have no caster surfaces
    }
}

TEST_F(ShadowCookieTest, TheSurfacesUnderTheWidenedCasterBoxReceive)
{
    shadowBits_ = 0xFF;
    Object(100, 0, 0, 100);
    Generate();
    ASSERT_EQ(info_.casterCount, 1);
    EXPECT_EQ(info_.mins[0], 70.0f);
    EXPECT_EQ(info_.maxs[0], 130.0f);
    EXPECT_EQ(info_.mins[1], -30.0f);
    EXPECT_EQ(info_.maxs[1], 30.0f);
    EXPECT_EQ(info_.mins[2], -70.0f);
    EXPECT_EQ(info_.maxs[2], 10.0f);
    // s0 and s4; s1 is not seen, s2 never receives, s3 is far off.
    EXPECT_EQ(shadowBits_, 0x11);

    // An object with no caster surfaces leaves no receivers.
    scene->sceneDObjCount = 0;
    Object(100, 0, 0, 100, 0, false);
    Generate();
    EXPECT_EQ(info_.casterCount, 0);
    EXPECT_EQ(shadowBits_, 0);
}

TEST_F(ShadowCookieTest, TheCasterListFollowsTheFramesDrawSurfacesAlongTheSun)
{
    Object(100, 0, 0, 100);
    Object(200, 0, 0, 100);
    Generate();
    ASSERT_EQ(Stage(), 2);
    frontEndDataOut->sunLight.dir[0] = 0.6f;
    frontEndDataOut->sunLight.dir[2] = -0.8f;
    frontEndDataOut->drawSurfCount = 3;
    GfxViewInfo viewInfo{};
    viewInfo.shadowCookieInfo = info_;
    R_EmitShadowCookieSurfs(&viewInfo);
    const GfxDrawSurfListInfo& caster = viewInfo.shadowCookieInfo.casterInfo;
    EXPECT_EQ(caster.baseTechType, TECHNIQUE_SHADOWCOOKIE_CASTER);
    EXPECT_EQ(caster.viewInfo, &viewInfo);
    const float dir[4] = {0.6f, 0.0f, -0.8f, 0.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(caster.viewOrigin[k], dir[k]);
    EXPECT_EQ(caster.drawSurfs, &frontEndDataOut->drawSurfs[3]);
    ASSERT_EQ(caster.drawSurfCount, 2u);
    EXPECT_EQ(frontEndDataOut->drawSurfs[3], scene->shadowDrawSurfs[0]);
    EXPECT_EQ(frontEndDataOut->drawSurfs[4], scene->shadowDrawSurfs[1]);
}

TEST_F(ShadowCookieTest, SwitchedOffNothingCastsNothingReceivesAndTheListIsLeftAlone)
{
    Dvar_SetBool(sc_enable, false);
    shadowBits_ = 0xFF;
    Object(100, 0, 0, 100);
    info_.casterCount = 3;
    info_.casterInfo.drawSurfCount = 4;
    Generate();
    EXPECT_EQ(info_.casterCount, 0);
    EXPECT_EQ(info_.casterInfo.drawSurfCount, 0u);
    EXPECT_EQ(Stage(), 0);
    EXPECT_EQ(shadowBits_, 0);

    GfxViewInfo viewInfo{};
    viewInfo.shadowCookieInfo.casterInfo.baseTechType = 7;
    viewInfo.shadowCookieInfo.casterInfo.drawSurfCount = 9;
    R_EmitShadowCookieSurfs(&viewInfo);
    EXPECT_EQ(viewInfo.shadowCookieInfo.casterInfo.baseTechType, 7);
    EXPECT_EQ(viewInfo.shadowCookieInfo.casterInfo.drawSurfCount, 9u);
}
} // namespace
