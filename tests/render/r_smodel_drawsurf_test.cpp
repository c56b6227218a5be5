// The static models' draw surfaces: the first sight fully visible, fades in and out over a second kept
// from frame to frame, the cull distance and the size cull fading an instance out for good, the last LOD
// for one fading beyond it, the stages of the material regions, records of 128 and the rest, and the
// instances of a record ordered by their cached light setting.
#include "anim/xmodel.h"
#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_warning.h"
#include "render/r_world.h"
#include "render/render.h"
#include "support/heap_count.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace
{
constexpr unsigned int INSTANCES = 256;

class SModelDrawSurfTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        rg = {};
        rgp = {};
        // Two levels of detail, below 500 and 1,000 units; the sizes never cull unless a test says.
        model_.numLods = 2;
        model_.lodInfo[0] = {500.0f, 1, 0, {}};
        model_.lodInfo[1] = {1000.0f, 1, 1, {}};
        model_.numsurfs = 2;
        model_.surfs = surfaces_;
        model_.materialHandles = skins_;
        model_.radius = 10.0f;
        material_.info.drawSurf = R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, 5);
        skins_[0] = skins_[1] = &material_;
        GfxWorldDpvsStatic& d = world_.dpvs;
        d.smodelCount = INSTANCES;
        d.smodelVisData[0] = vis_.data();
        d.smodelDrawInsts = insts_.data();
        d.dlightSModelEffects = effects_.data();
        d.lodData = lodData_.data();
        for (unsigned int i = 0; i < INSTANCES; ++i)
        {
            insts_[i].model = &model_;
            insts_[i].scale = 1.0f;
            insts_[i].cullDist = 5000.0f;
            insts_[i].cachedLightSettingIndex = 0xFFFF;
            insts_[i].origin[0] = 100.0f;
        }
        rg.correctedLodParms[0] = GFX_LOD_PARMS_UNSET;
        rgp.world = &world_;
        scene->def.floatTime = 0.0f;
        Pass(0.0f); // the pass's clock starts here
    }
    void TearDown() override
    {
        rg = {};
        rgp = {};
        DvarTest::TearDown();
    }

    // Which instances are visible to the pass: the first count.
    void Visible(unsigned int count)
    {
        std::fill(vis_.begin(), vis_.end(), 0);
        std::fill(vis_.begin(), vis_.begin() + count, 1);
    }
    void Pass(float time)
    {
        scene->def.floatTime = time;
        frontEndDataOut->primDrawSurfPos = 0;
        frontEndDataOut->smodelSurfCount = 0;
        R_AddAllStaticModelSurfacesCamera(0);
        R_SortAllStaticModelSurfacesCamera();
    }
    std::vector<GfxDrawSurf> Stage(unsigned int stage) const
    {
        return std::vector<GfxDrawSurf>(scene->drawSurfs[stage], scene->drawSurfs[stage] + scene->drawSurfCount[stage]);
    }
    // The instance numbers of each record of a key's chain, each record's LOD and its surface, found
    // through the frame's table.
    static std::vector<std::vector<uint16_t>> Records(GfxDrawSurf key,
                                                      std::vector<unsigned int>* lods = nullptr,
                                                      std::vector<const XSurface*>* surfaces = nullptr)
    {
        std::vector<std::vector<uint16_t>> records;
        const uint32_t* w = frontEndDataOut->primDrawSurfsBuf + R_DrawSurfObjectId(key);
        for (uint32_t header = *w; header; header = *w)
        {
            const uint32_t n = header & 0x0FFFFFFF;
            if (lods)
                lods->push_back(header >> 28);
            EXPECT_LT(w[1], uint32_t(frontEndDataOut->smodelSurfCount));
            if (surfaces)
                surfaces->push_back(frontEndDataOut->smodelSurfs[w[1]]);
            w += 2;
            std::vector<uint16_t>& r = records.emplace_back();
            for (uint32_t i = 0; i < n; ++i)
                r.push_back(static_cast<uint16_t>(i % 2 ? w[i / 2] & 0xFFFF : w[i / 2] >> 16));
            w += (n + 1) / 2;
        }
        return records;
    }
    unsigned int Fade() const { return R_DrawSurfFade(Stage(DRAWSURF_STAGE_SMODEL_LIGHT).at(0)); }

    TestScene scene_{true};
    GfxWorld world_{};
    XModel model_{};
    XSurface surfaces_[2] = {};
    Material material_{};
    Material* skins_[2] = {};
    std::vector<uint8_t> vis_ = std::vector<uint8_t>(INSTANCES, 0);
    std::vector<GfxStaticModelDrawInst> insts_ = std::vector<GfxStaticModelDrawInst>(INSTANCES);
    std::vector<uint8_t> effects_ = std::vector<uint8_t>(INSTANCES / 2);
    std::vector<uint32_t> lodData_ = std::vector<uint32_t>(INSTANCES / 16);
};

// Seen for the first time within its LOD range an instance is drawn fully visible at once; 129 instances
// of one model, LOD and key make records of 128 and 1 on one draw surface, each record's instances
// ordered by their cached light setting; the LOD goes into lodData.
TEST_F(SModelDrawSurfTest, FirstSightIsFullyVisibleAndRecordsHold128InstancesOrderedByLighting)
{
    Visible(129);
    insts_[0].cachedLightSettingIndex = 5;
    insts_[1].cachedLightSettingIndex = 2;
    insts_[2].cachedLightSettingIndex = 2;
    Pass(0.1f);
    const std::vector<GfxDrawSurf> lit = Stage(DRAWSURF_STAGE_SMODEL_LIGHT);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(R_DrawSurfFade(lit[0]), 0u);
    EXPECT_EQ(R_DrawSurfPrimarySortKey(lit[0]), 5u);
    EXPECT_EQ(R_DrawSurfSurfType(lit[0]), uint32_t(SF_STATICMODEL_RIGID));
    std::vector<unsigned int> lods;
    std::vector<const XSurface*> surfaces;
    const auto records = Records(lit[0], &lods, &surfaces);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].size(), 128u);
    EXPECT_EQ(records[1], std::vector<uint16_t>{128});
    EXPECT_EQ(lods, (std::vector<unsigned int>{0, 0}));
    EXPECT_EQ(surfaces, (std::vector<const XSurface*>{&surfaces_[0], &surfaces_[0]}));
    // The record as written, then its list ordered by lighting: the unlit ones (0xFFFF) last.
    EXPECT_EQ(std::vector<uint16_t>(records[0].begin(), records[0].begin() + 3), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(lodData_[0], 0u);
}

// A record names its surface by an entry of the frame's table, which the records of one surface share. With
// the table full, a record of the surface last in it still finds its entry; one of another surface is
// dropped with warning 41, its key's chain left empty.
TEST_F(SModelDrawSurfTest, RecordsOfOneSurfaceShareATableEntryAndAFullTableDropsTheRecord)
{
    Visible(129);
    Pass(0.1f);
    EXPECT_EQ(frontEndDataOut->smodelSurfCount, 1);
    static std::vector<GfxWarningType> warnings;
    warnings.clear();
    r_warningHook = [](GfxWarningType type) { warnings.push_back(type); };
    float time = 0.1f;
    for (XSurface* last : {&surfaces_[0], &surfaces_[1]})
    {
        SCOPED_TRACE(last == &surfaces_[0]);
        frontEndDataOut->smodelSurfCount = GFX_SMODEL_SURF_LIMIT;
        frontEndDataOut->smodelSurfs[GFX_SMODEL_SURF_LIMIT - 1] = last;
        frontEndDataOut->primDrawSurfPos = 0;
        scene->def.floatTime = time += 0.1f;
        R_AddAllStaticModelSurfacesCamera(0);
        const std::vector<GfxDrawSurf> lit = Stage(DRAWSURF_STAGE_SMODEL_LIGHT);
        ASSERT_EQ(lit.size(), 1u);
        std::vector<const XSurface*> surfaces;
        const auto records = Records(lit[0], nullptr, &surfaces);
        if (last == &surfaces_[0])
        {
            EXPECT_EQ(records.size(), 2u);
            EXPECT_EQ(surfaces, (std::vector<const XSurface*>{&surfaces_[0], &surfaces_[0]}));
            EXPECT_TRUE(warnings.empty());
        }
        else
        {
            EXPECT_TRUE(records.empty());
            EXPECT_EQ(warnings, (std::vector<GfxWarningType>{R_WARN_SMODEL_SURF_TABLE_FULL,
                                                             R_WARN_SMODEL_SURF_TABLE_FULL}));
        }
        EXPECT_EQ(frontEndDataOut->smodelSurfCount, GFX_SMODEL_SURF_LIMIT);
    }
    r_warningHook = nullptr;
}

// Ordering a record's instances by their lighting takes nothing from the heap: the pass runs every frame.
TEST_F(SModelDrawSurfTest, OrderingTheRecordsByLightingAllocatesNothing)
{
    Visible(129);
    for (unsigned int i = 0; i < 129; ++i)
        insts_[i].cachedLightSettingIndex = uint16_t((i * 7) % 5);
    Pass(0.1f);
    HeapCount_Start();
    Pass(0.2f);
    EXPECT_EQ(HeapCount_Stop(), 0);
    ASSERT_EQ(Stage(DRAWSURF_STAGE_SMODEL_LIGHT).size(), 1u);
}

// Moving beyond the last LOD an instance fades out over a second at its last LOD with sort key 43, from
// whole on the frame it starts; at 60 frames a second the step is 34 a frame. Coming back it fades in from the step, fully visible on its
// 61st frame. A frame of more than half a second moves a fade by at most 1,023.
TEST_F(SModelDrawSurfTest, FadesTakeASecondAtSixtyFramesAndALongFrameMovesHalfAFade)
{
    Visible(1);
    Pass(0.1f);
    insts_[0].origin[0] = 1500.0f;
    const float frame = 1.0f / 60.0f;
    float time = 0.1f;
    Pass(time += frame);
    ASSERT_EQ(Stage(DRAWSURF_STAGE_SMODEL_LIGHT).size(), 1u);
    EXPECT_EQ(Fade(), 2047u / 8u) << "the fade out starts whole";
    EXPECT_EQ(R_DrawSurfPrimarySortKey(Stage(DRAWSURF_STAGE_SMODEL_LIGHT)[0]), 43u);
    std::vector<unsigned int> lods;
    Records(Stage(DRAWSURF_STAGE_SMODEL_LIGHT)[0], &lods);
    EXPECT_EQ(lods, std::vector<unsigned int>{1}) << "the last LOD";
    int frames = 1;
    while (!Stage(DRAWSURF_STAGE_SMODEL_LIGHT).empty() && frames < 100)
    {
        Visible(1);
        Pass(time += frame);
        ++frames;
    }
    EXPECT_EQ(frames, 62) << "61 steps of 34 after the frame it starts";

    // Back in range: from the step, 4, 8, 12, 17, ... and fully visible on the 61st frame.
    insts_[0].origin[0] = 100.0f;
    std::vector<unsigned int> fades;
    for (int f = 0; f < 61; ++f)
    {
        Visible(1);
        Pass(time += frame);
        fades.push_back(Fade());
    }
    EXPECT_EQ(std::vector<unsigned int>(fades.begin(), fades.begin() + 4), (std::vector<unsigned int>{4, 8, 12, 17}));
    EXPECT_EQ(fades[59], 255u);
    EXPECT_EQ(fades[60], 0u) << "fully visible";

    insts_[0].origin[0] = 1500.0f;
    Visible(1);
    Pass(time += frame);
    Visible(1);
    Pass(time += 2.0f);
    EXPECT_EQ(Fade(), (2047u - 1023u) / 8u);
}

// Past its cull distance, or too small on screen, an instance fades out and stays hidden: it is not
// started fading in again in the same frame.
TEST_F(SModelDrawSurfTest, CullDistanceAndSizeCullFadeOutAndStayHidden)
{
    for (const bool bySize : {false, true})
    {
        SCOPED_TRACE(bySize);
        insts_[0].lodFade = 0;
        insts_[0].cullDist = 5000.0f;
        rg.correctedLodParms[0].sizeCull = 0.0f;
        Visible(1);
        float time = 10.0f * (bySize ? 2.0f : 1.0f);
        Pass(time);
        Visible(1);
        Pass(time += 0.1f);
        ASSERT_EQ(Fade(), 0u) << "visible";
        if (bySize)
        {
            rg.correctedLodParms[0].sizeCull = 1.0f;
            rg.correctedLodParms[0].projXScale = 1.0f;
        }
        else
            insts_[0].cullDist = 50.0f;
        for (int f = 0; f < 40; ++f)
        {
            Visible(1);
            Pass(time += 0.1f);
        }
        EXPECT_TRUE(Stage(DRAWSURF_STAGE_SMODEL_LIGHT).empty()) << "hidden for good";
        EXPECT_EQ(vis_[0], 0) << "its visibility byte cleared";
    }
}

// Each material's camera region sends its surfaces to its stage: lit to 1, decal to 4, emissive to 10,
// and region 3 nowhere.
TEST_F(SModelDrawSurfTest, MaterialRegionsGoToTheirStages)
{
    Visible(1);
    const unsigned int stages[3] = {DRAWSURF_STAGE_SMODEL_LIGHT, DRAWSURF_STAGE_SMODEL_DECAL,
                                    DRAWSURF_STAGE_SMODEL_EMISSIVE};
    for (uint8_t region = 0; region < 4; ++region)
    {
        SCOPED_TRACE(static_cast<int>(region));
        material_.cameraRegion = region;
        Pass(1.0f + region);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(Stage(stages[r]).size(), r == region ? 1u : 0u) << r;
        Visible(1);
    }
}
} // namespace
