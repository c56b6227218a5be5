// The scene's dynamic lights: which added lights are chosen under r_dlightLimit, the effect bits of the
// world surfaces and static models each chosen light reaches, the view's point-light partitions and the
// light masks of entities.
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/q_shared.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_lights.h"
#include "render/r_scene.h"
#include "render/r_surfaces.h"
#include "render/r_world.h"
#include "render/r_world_lod.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
struct Box
{
    float mins[3];
    float maxs[3];
};

Box Cube(float x, float y, float z, float half)
{
    return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

GfxLight Light(uint8_t type, float x, float y, float z, float radius)
{
    GfxLight light{};
    light.type = type;
    light.origin[0] = x;
    light.origin[1] = y;
    light.origin[2] = z;
    light.radius = radius;
    light.color[0] = radius; // tells the copies apart
    return light;
}

GfxLight Omni(float x, float y, float z, float radius)
{
    return Light(GFX_LIGHT_TYPE_OMNI, x, y, z, radius);
}

GfxLight Spot(float x, float y, float z, float radius)
{
    return Light(GFX_LIGHT_TYPE_SPOT, x, y, z, radius);
}

// A world of one cell whose one cull group holds the surfaces in order and whose tree's one leaf holds the
// static models in order, as the box queries walk it; current while it lives. Every surface and static
// model is visible to the camera unless hidden; the lodHidden surfaces are the second info of a chain of
// levels of detail, which the levels hide until the camera moves. The hunk must be up.
class LightWorld
{
  public:
    // Fills the vectors before their data() pointers are handed out, since later growth could move
    // the storage and leave the world pointing at freed memory. Both box lists may be empty.
    LightWorld(const std::vector<Box>& surfaceBoxes, const std::vector<Box>& smodelBoxes,
               const std::vector<unsigned int>& lodHidden = {})
        : saved_(rgp.world), lodSurfaces_(lodHidden)
    {
        const auto grow = [](Box& all, const Box& b)
        {
            for (int k = 0; k < 3; ++k)
            {
                all.mins[k] = std::min(all.mins[k], b.mins[k]);
                all.maxs[k] = std::max(all.maxs[k], b.maxs[k]);
            }
        };
        // Starting from a real cube about the origin keeps mins below maxs even without boxes.
        // MarkSurfaceBoxes() grows it to x -5 to 1060, y -10 to 90 and z -10 to 10.
        Box all = Cube(0.0f, 0.0f, 0.0f, 1.0f);
        surfaces_.resize(surfaceBoxes.size());
        for (size_t s = 0; s < surfaceBoxes.size(); ++s)
        {
            std::copy_n(surfaceBoxes[s].mins, 3, surfaces_[s].bounds[0]);
            std::copy_n(surfaceBoxes[s].maxs, 3, surfaces_[s].bounds[1]);
            surfaces_[s].lightmapIndex = 31;
            // The sorted index is the identity, so a position in it is also a surface number and
            // the expected marks can name surfaces by their place in the box list.
            sorted_.push_back(static_cast<uint16_t>(s));
            grow(all, surfaceBoxes[s]);
        }
        insts_.resize(smodelBoxes.size());
        for (size_t i = 0; i < smodelBoxes.size(); ++i)
        {
            std::copy_n(smodelBoxes[i].mins, 3, insts_[i].mins);
            std::copy_n(smodelBoxes[i].maxs, 3, insts_[i].maxs);
            treeSmodels_.push_back(static_cast<uint16_t>(i));
            grow(all, smodelBoxes[i]);
        }

        // The group, the leaf and the cell share one set of bounds that encloses all items, so
        // what a light marks is decided by the items' own boxes and not by a tighter level above
        // them.
        std::copy_n(all.mins, 3, cullGroup_.mins);
        std::copy_n(all.maxs, 3, cullGroup_.maxs);
        cullGroup_.surfaceCount = static_cast<int>(surfaces_.size());
        std::copy_n(all.mins, 3, tree_.mins);
        std::copy_n(all.maxs, 3, tree_.maxs);
        tree_.smodelIndexCount = static_cast<uint16_t>(treeSmodels_.size());
        tree_.smodelIndexes = treeSmodels_.data();
        std::copy_n(all.mins, 3, cell_.mins);
        std::copy_n(all.maxs, 3, cell_.maxs);
        cell_.aabbTreeCount = 1;
        cell_.aabbTree = &tree_;
        cell_.cullGroupCount = 1;
        cell_.cullGroups = cellCullGroups_;

        world_.name = "lights";
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvsPlanes.nodes = nodes_;
        world_.nodeCount = 1;
        world_.cells = &cell_;
        models_[0].surfaceCount = static_cast<unsigned int>(surfaces_.size());
        world_.modelCount = 1;
        world_.models = models_;
        world_.sunLight = &sunLight_;

        GfxWorldDpvsStatic& d = world_.dpvs;
        d.surfaceCount = static_cast<unsigned int>(surfaces_.size());
        d.surfaces = surfaces_.data();
        d.sortedSurfIndexCount = static_cast<unsigned int>(sorted_.size());
        d.sortedSurfIndex = sorted_.data();
        d.cullGroupCount = 1;
        d.cullGroups = &cullGroup_;
        d.smodelCount = static_cast<unsigned int>(insts_.size());
        d.smodelInsts = insts_.data();
        d.smodelVisDataCount = d.smodelCount;
        // One byte per item in each view, all set to visible. The extra element keeps the vectors
        // from being empty, so data() has storage behind it even for a world without items.
        for (int view = 0; view < DPVS_VIEW_COUNT; ++view)
        {
            surfaceVis_[view].assign(surfaces_.size() + 1, 1);
            smodelVis_[view].assign(insts_.size() + 1, 1);
            d.surfaceVisData[view] = surfaceVis_[view].data();
            d.smodelVisData[view] = smodelVis_[view].data();
        }
        // Sized as the world builder sizes them, and dirty, as last frame's marks leave them.
        surfaceEffects_.assign((surfaces_.size() + 1) / 2 / 32 * 32 + 32, 0xFF);
        // An item takes four bits, so n items need (n + 1) / 2 bytes; that is rounded down to a
        // multiple of 32 and a further 32 are added. Six static models give 3, then 0, then 32
        // bytes; 1100 give 550, then 544, then 576. A byte that is not cleared shows up as marks.
        smodelEffects_.assign((insts_.size() + 1) / 2 / 32 * 32 + 32, 0xFF);
        d.dlightSurfaceEffectCount = static_cast<unsigned int>(surfaceEffects_.size());
        d.dlightSurfaceEffects = surfaceEffects_.data();
        d.dlightSModelEffectCount = static_cast<unsigned int>(smodelEffects_.size());
        d.dlightSModelEffects = smodelEffects_.data();

        lodInfos_[1].surfCount = static_cast<uint16_t>(lodSurfaces_.size());
        world_.worldLodChainCount = 1;
        world_.worldLodChains = &lodChain_;
        world_.worldLodInfoCount = 2;
        world_.worldLodInfos = lodInfos_;
        world_.worldLodSurfaceCount = static_cast<unsigned int>(lodSurfaces_.size());
        world_.worldLodSurfaces = lodSurfaces_.data();
        // The world becomes current only when its tables are complete. R_WorldLod_Init takes no
        // argument, so it has to come after this assignment.
        rgp.world = &world_;
        R_WorldLod_Init();
    }
    // Puts the earlier world back before the members that world_ points into are destroyed.
    ~LightWorld() { rgp.world = saved_; }
    // world_ holds addresses of this object's own members and vector storage, so a copy would
    // point into the original and dangle once that is gone.
    LightWorld(const LightWorld&) = delete;
    LightWorld& operator=(const LightWorld&) = delete;

    GfxWorld& world() { return world_; }
    // Clears the byte of view 0 alone, the camera's; the other views still count the surface as
    // visible.
    void HideSurface(int s) { surfaceVis_[0][static_cast<size_t>(s)] = 0; }
    void HideSModel(int i) { smodelVis_[0][static_cast<size_t>(i)] = 0; }

  private:
    GfxWorld* saved_;
    std::vector<GfxSurface> surfaces_;
    std::vector<uint16_t> sorted_;
    std::vector<GfxStaticModelInst> insts_;
    std::vector<uint16_t> treeSmodels_;
    std::vector<uint8_t> surfaceVis_[DPVS_VIEW_COUNT], smodelVis_[DPVS_VIEW_COUNT];
    std::vector<uint8_t> surfaceEffects_, smodelEffects_;
    GfxCullGroup cullGroup_{};
    int cellCullGroups_[1] = {0};
    GfxAabbTree tree_{};
    GfxCell cell_{};
    uint16_t nodes_[1] = {1}; // the leaf of cell 0
    GfxBrushModel models_[1] = {};
    GfxLight sunLight_{};
    std::vector<unsigned int> lodSurfaces_; // into sortedSurfIndex, which is the identity
    GfxWorldLodChain lodChain_{{0, 0, 0}, 2000.0f, 0, 2};
    GfxWorldLodInfo lodInfos_[2] = {{500.0f, 0, 0}, {1000.0f, 0, 0}};
    GfxWorld world_{};
};

using Mark = std::pair<unsigned int, unsigned int>; // (surface or static model, light index)

// Every set bit of an effect array, its whole length, as what it marks.
std::vector<Mark> Marks(const uint8_t* effects, unsigned int byteCount)
{
    // Bit b stands for item b / 4 and light b % 4: byte 1 with value 0x04 is bit 10, item 2 lit by
    // light 2. The scan runs upward, so marks come out ordered by item and then light, and
    // expected lists have to be written in that order. Reading the padding too catches leftovers
    // beyond the last item.
    std::vector<Mark> marks;
    for (unsigned int bit = 0; bit < byteCount * 8; ++bit)
        if (effects[bit / 8] & (1u << (bit % 8)))
            marks.emplace_back(bit / 4, bit % 4);
    return marks;
}

// The view origin and the draw method are globals that outlive a test, so the fixture saves what
// it changes and puts it back; a later test would otherwise start from this one's view.
class LightsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        R_RegisterDvars();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        std::copy_n(rg.viewOrg, 3, savedViewOrg_);
        // Away from the world's origin, so that the lights' distances are the view's.
        rg.viewOrg[0] = 10.0f;
        rg.viewOrg[1] = 20.0f;
        rg.viewOrg[2] = 30.0f;
        savedDrawMethod_ = gfxDrawMethod;
        gfxDrawMethod = {GFX_DRAW_SCENE_STANDARD, TECHNIQUE_LIT, TECHNIQUE_EMISSIVE};
    }
    void TearDown() override
    {
        gfxDrawMethod = savedDrawMethod_;
        std::copy_n(savedViewOrg_, 3, rg.viewOrg);
        Hunk_ResetForTest();
        DvarTest::TearDown();
    }

    // A light at dist from the view origin, along an axis that its index picks, so that no
    // choice can go by a coordinate.
    static GfxLight AtDistance(uint8_t type, int index, float dist, float radius)
    {
        // Each light moves along one axis only, so its distance from the view is exactly dist.
        // With the view at (10, 20, 30), index 1 at distance 100 lies at (10, -80, 30); index 4
        // wraps round to the first direction.
        static const float dirs[4][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
        const float* d = dirs[index % 4];
        return Light(type, rg.viewOrg[0] + dist * d[0], rg.viewOrg[1] + dist * d[1],
                     rg.viewOrg[2] + dist * d[2], radius);
    }

    // Sets the visible lights directly, without the choice under r_dlightLimit, so that light
    // index i is lights[i]. The pointers go to the scene's copies, not to the argument, which may
    // be a temporary.
    static void SetVisibleLights(const std::vector<GfxLight>& lights)
    {
        // An item has four effect bits, one for each visible light. A failed ASSERT leaves this
        // helper only, not the test that called it.
        ASSERT_LE(lights.size(), 4u);
        std::copy(lights.begin(), lights.end(), scene->addedLight);
        scene->addedLightCount = static_cast<int>(lights.size());
        for (size_t i = 0; i < lights.size(); ++i)
            scene->visibleLights[i] = &scene->addedLight[i];
        scene->visibleLightCount = static_cast<int>(lights.size());
    }

    TestScene testScene_;
    float savedViewOrg_[3] = {};
    GfxDrawMethod savedDrawMethod_{};
};

struct Candidate
{
    uint8_t type;
    float dist; // from the view origin
    float radius;
    bool culled;
};
constexpr uint8_t O = GFX_LIGHT_TYPE_OMNI;
constexpr uint8_t S = GFX_LIGHT_TYPE_SPOT;

// chosen is compared in order, not as a set: a light's place in the visible list is its light
// index, which picks its effect bit.
struct ChoiceCase
{
    const char* name;
    std::vector<Candidate> lights;
    int limit;
    std::vector<int> chosen; // added indices, in light-index order
};

std::vector<Candidate> TwelveByRadius()
{
    // All twelve lie at distance 100, so radius alone ranks them: 120 at index 1, 110 at 5, 100 at
    // 8, 90 at 3. A limit of 4 therefore expects {1, 3, 5, 8}, back in added order.
    std::vector<Candidate> lights;
    for (float radius : {50.f, 120.f, 30.f, 90.f, 10.f, 110.f, 70.f, 20.f, 100.f, 60.f, 40.f, 80.f})
        lights.push_back({O, 100.0f, radius, false});
    return lights;
}

TEST_F(LightsTest, TheLimitKeepsTheSpotLightsThenTheLargestApparentOmniLightsInAddedOrder)
{
    // In the first row the spots at 2 and 4 take two of the four places although they are small
    // and far. The omni lights there have a radius over distance of 1, 2 and 0.25, so 0 and 1 take
    // the rest. In the row that sets size against nearness, 200 / 400 = 0.5 beats 30 / 100 = 0.3,
    // though the second light is nearer.
    const ChoiceCase cases[] = {
        {"five lights, limit 4: both spots before any omni",
         {{O, 100, 100, false},
          {O, 50, 100, false},
          {S, 1000, 10, false},
          {O, 400, 100, false},
          {S, 1000, 10, false}},
         4,
         {0, 1, 2, 4}},
        {"two equal omni lights for the last place: the nearer, added last",
         {{S, 100, 10, false}, {O, 300, 50, false}, {O, 200, 50, false}},
         2,
         {0, 2}},
        {"two equal omni lights for the last place: the nearer, added first",
         {{S, 100, 10, false}, {O, 200, 50, false}, {O, 300, 50, false}},
         2,
         {0, 1}},
        {"radius over distance, not nearness", {{O, 400, 200, false}, {O, 100, 30, false}}, 1, {0}},
        {"five equal omni lights, limit 4: the first four added",
         {{O, 100, 50, false},
          {O, 100, 50, false},
          {O, 100, 50, false},
          {O, 100, 50, false},
          {O, 100, 50, false}},
         4,
         {0, 1, 2, 3}},
        {"a culled light is no candidate however important",
         {{O, 100, 10, false}, {O, 10, 100, true}, {O, 100, 20, false}},
         1,
         {2}},
        {"culled lights leave the rest in added order",
         {{O, 100, 10, false}, {S, 10, 100, true}, {O, 100, 20, false}},
         4,
         {0, 2}},
        {"no more than the limit: all, in added order",
         {{O, 300, 5, false}, {S, 10, 1, false}, {O, 5, 300, false}},
         4,
         {0, 1, 2}},
        {"limit 0: none", {{O, 100, 10, false}, {S, 100, 10, false}}, 0, {}},
        {"twelve, limit 1", TwelveByRadius(), 1, {1}},
        {"twelve, limit 3", TwelveByRadius(), 3, {1, 5, 8}},
        {"twelve, limit 4", TwelveByRadius(), 4, {1, 3, 5, 8}},
    };
    for (const ChoiceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetInt(r_dlightLimit, c.limit);
        scene->addedLightCount = static_cast<int>(c.lights.size());
        // The scene is kept from row to row, so the light and its culled flag are both written for
        // each slot in use; a flag left true by an earlier row would otherwise drop a light from
        // this one.
        for (size_t i = 0; i < c.lights.size(); ++i)
        {
            const Candidate& l = c.lights[i];
            scene->addedLight[i] = AtDistance(l.type, static_cast<int>(i), l.dist, l.radius);
            scene->isAddedLightCulled[i] = l.culled;
        }
        const GfxLight* visible[4] = {};
        const int count = R_GetPointLightPartitions(visible);
        std::vector<int> chosen;
        for (int i = 0; i < count; ++i)
            chosen.push_back(static_cast<int>(visible[i] - scene->addedLight));
        EXPECT_EQ(chosen, c.chosen);
    }
}

// No limit is set here, so the registered default has to admit both lights. The count of 7 tells
// an emptied list from one left alone: visLight[0] and [1] go to 0 for the two chosen lights, [2]
// and [3] keep 7, and all four shadow lists go to 0.
TEST_F(LightsTest, TheChoiceEmptiesTheChosenLightsDrawListsAndAllFourShadowLists)
{
    for (int i = 0; i < 4; ++i)
        scene->visLight[i].drawSurfCount = scene->visLightShadow[i].drawSurfCount = 7;
    scene->addedLight[0] = Omni(0, 0, 0, 10);
    scene->addedLight[1] = Omni(0, 0, 0, 20);
    scene->addedLightCount = 2;
    const GfxLight* visible[4] = {};
    ASSERT_EQ(R_GetPointLightPartitions(visible), 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scene->visLight[i].drawSurfCount, i < 2 ? 0 : 7) << i;
        EXPECT_EQ(scene->visLightShadow[i].drawSurfCount, 0) << i;
    }
    // With no light at all, the shadow lists are still emptied.
    for (int i = 0; i < 4; ++i)
        scene->visLightShadow[i].drawSurfCount = 7;
    scene->addedLightCount = 0;
    EXPECT_EQ(R_GetPointLightPartitions(visible), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scene->visLightShadow[i].drawSurfCount, 0) << i;
}

// Every order of seven lights with ties and two spots, every keep: the first keep are the keep most
// important, in memory order, and nothing is lost or repeated.
TEST_F(LightsTest, TheSelectionFindsTheMostImportantFromEveryStartingOrder)
{
    // The index given to AtDistance picks a direction only. Radius over distance is 0.9 for light
    // 5, 0.5 for 0 and 2, and 0.2 for 3 and 6; the spots 1 and 4 come before them all. One array
    // holds all seven, so index order is address order.
    const GfxLight lights[7] = {
        AtDistance(O, 0, 100, 50), AtDistance(S, 1, 100, 10), AtDistance(O, 2, 100, 50),
        AtDistance(O, 3, 100, 20), AtDistance(S, 0, 200, 10), AtDistance(O, 1, 100, 90),
        AtDistance(O, 2, 100, 20),
    };
    const int ranking[7] = {1, 4, 5, 0, 2, 3, 6}; // most important first; equals by index
    std::array<int, 7> order;
    // next_permutation visits all 5040 orders only when it starts from the sorted one.
    std::iota(order.begin(), order.end(), 0);
    do
    {
        for (int keep = 0; keep < 7; ++keep)
        {
            const GfxLight* list[7];
            for (int i = 0; i < 7; ++i)
                list[i] = &lights[order[static_cast<size_t>(i)]];
            R_MostImportantLights(list, 7, keep);
            std::vector<int> expected(ranking, ranking + keep);
            std::sort(expected.begin(), expected.end());
            std::vector<int> got;
            for (int i = 0; i < keep; ++i)
                got.push_back(static_cast<int>(list[i] - lights));
            // got is compared unsorted, which checks the order of the kept part. all is sorted
            // first, as the order of the left-out part is free and only a lost or doubled light
            // matters.
            std::vector<int> all;
            for (const GfxLight* l : list)
                all.push_back(static_cast<int>(l - lights));
            std::sort(all.begin(), all.end());
            if (got != expected || all != std::vector<int>{0, 1, 2, 3, 4, 5, 6})
            {
                ADD_FAILURE() << "keep " << keep << " from order " << order[0] << order[1] << order[2]
                              << order[3] << order[4] << order[5] << order[6];
                return;
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// The light number in a mark is the place in lights, spots included, so an omni light listed after
// one spot has number 1.
struct MarkCase
{
    const char* name;
    std::vector<GfxLight> lights;
    std::vector<Mark> surfaceMarks;
    std::vector<Mark> smodelMarks;
};

// Surfaces and static models alike: 0 touching light 0's sphere on a face, 1 in its box's corner but out
// of its sphere, 2 around its origin, 3 the same but not seen by the camera, 4 and 5 near light 1; and a
// surface 6 around light 0's origin that the levels of detail hide.
std::vector<Box> MarkBoxes()
{
    // Light 0 has radius 100 at the origin. Box 0 starts at x = 100, so touching counts as
    // reached. Box 1 comes nearest at (80, 80, 0), about 113 away, though within 100 on each axis.
    // Boxes 4 and 5 begin at x = 1040, 40 from light 1, whose radius is 50.
    return {
        {{100, -10, -10}, {120, 10, 10}},
        {{80, 80, -10}, {90, 90, 10}},
        Cube(0, 0, 0, 5),
        Cube(0, 0, 0, 5),
        Cube(1050, 0, 0, 10),
        Cube(1050, 0, 0, 10),
    };
}

std::vector<Box> MarkSurfaceBoxes()
{
    std::vector<Box> boxes = MarkBoxes();
    boxes.push_back(Cube(0, 0, 0, 5));
    return boxes;
}

TEST_F(LightsTest, EachOmniLightMarksTheVisibleSurfacesAndStaticModelsItsSphereReaches)
{
    // In the first row item 2 holds the origin and gets lights 0 and 2; the spot at index 3 covers
    // it as well but sets no bit. Items 4 and 5 share byte 2 of the array, which ends as 0x22, so
    // marking one must leave the other's bits alone.
    const MarkCase cases[] = {
        {"three omni lights and a spot",
         {Omni(0, 0, 0, 100), Omni(1000, 0, 0, 50), Omni(0, 0, 0, 10), Spot(0, 0, 0, 1000)},
         {{0, 0}, {2, 0}, {2, 2}, {4, 1}, {5, 1}},
         {{0, 0}, {2, 0}, {2, 2}, {4, 1}, {5, 1}}},
        {"a spot light marks nothing",
         {Spot(0, 0, 0, 2000), Omni(1000, 0, 0, 50)},
         {{4, 1}, {5, 1}},
         {{4, 1}, {5, 1}}},
        {"no light: all clear", {}, {}, {}},
    };
    for (const MarkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each row starts with dirty effect arrays again, so the row without
        // lights passes only if the arrays are cleared even then.
        LightWorld world(MarkSurfaceBoxes(), MarkBoxes(), {6});
        world.HideSurface(3);
        world.HideSModel(3);
        SetVisibleLights(c.lights);
        GfxViewInfo view{};
        // With the zero from the initialiser, the row without lights would pass even if the count
        // were never written; -1 cannot be mistaken for a result.
        view.pointLightCount = -1;
        R_SetupDLightEffects(&view);

        const GfxWorldDpvsStatic& d = world.world().dpvs;
        EXPECT_EQ(Marks(d.dlightSurfaceEffects, d.dlightSurfaceEffectCount), c.surfaceMarks);
        EXPECT_EQ(Marks(d.dlightSModelEffects, d.dlightSModelEffectCount), c.smodelMarks);
        ASSERT_EQ(view.pointLightCount, static_cast<int>(c.lights.size()));
        // Every visible light, spot lights too, goes to its partition whole.
        for (size_t i = 0; i < c.lights.size(); ++i)
        {
            const GfxLight& copy = view.pointLightPartitions[i].light;
            EXPECT_EQ(copy.type, c.lights[i].type) << i;
            EXPECT_EQ(copy.radius, c.lights[i].radius) << i;
            EXPECT_EQ(copy.color[0], c.lights[i].color[0]) << i;
            EXPECT_EQ(copy.origin[0], c.lights[i].origin[0]) << i;
        }
    }
}

TEST_F(LightsTest, WithTheLimitAt0NoLightIsVisibleAndNothingIsMarked)
{
    // Nothing is hidden here, and a radius of 100 at the origin reaches items 0, 2 and 3, so the
    // empty marks come from the limit and not from the geometry.
    LightWorld world(MarkBoxes(), MarkBoxes());
    Dvar_SetInt(r_dlightLimit, 0);
    scene->addedLight[0] = Omni(0, 0, 0, 100);
    scene->addedLightCount = 1;
    // The choice returns the count and the caller stores it. R_SetupDLightEffects is given only
    // the view and takes the lights from the scene, so it must come afterwards.
    scene->visibleLightCount = R_GetVisibleDLights(scene->visibleLights);
    EXPECT_EQ(scene->visibleLightCount, 0);
    GfxViewInfo view{};
    view.pointLightCount = -1;
    R_SetupDLightEffects(&view);
    EXPECT_EQ(view.pointLightCount, 0);
    const GfxWorldDpvsStatic& d = world.world().dpvs;
    EXPECT_EQ(Marks(d.dlightSurfaceEffects, d.dlightSurfaceEffectCount), std::vector<Mark>{});
    EXPECT_EQ(Marks(d.dlightSModelEffects, d.dlightSModelEffectCount), std::vector<Mark>{});
}

TEST_F(LightsTest, OneLightMarksAtMostTheFirst1024SurfacesAndStaticModelsFound)
{
    // All 1100 boxes lie around the light, so each would qualify. The world lists its items in
    // index order, which makes the first 1024 found the numbers 0 to 1023; the remaining 76 must
    // stay unmarked.
    const std::vector<Box> boxes(1100, Cube(0, 0, 0, 1));
    LightWorld world(boxes, boxes);
    SetVisibleLights({Omni(0, 0, 0, 100)});
    GfxViewInfo view{};
    R_SetupDLightEffects(&view);
    std::vector<Mark> first1024;
    for (unsigned int s = 0; s < 1024; ++s)
        first1024.emplace_back(s, 0);
    const GfxWorldDpvsStatic& d = world.world().dpvs;
    EXPECT_EQ(Marks(d.dlightSurfaceEffects, d.dlightSurfaceEffectCount), first1024);
    EXPECT_EQ(Marks(d.dlightSModelEffects, d.dlightSModelEffectCount), first1024);
}

// The arrays are cleared by whole cache lines where they cover them, but never past their ends.
TEST_F(LightsTest, TheEffectBitsAreClearedByCacheLinesAndNotBeyondTheirArrays)
{
    LightWorld world(MarkBoxes(), MarkBoxes());
    alignas(32) uint8_t surfaceBuffer[128];
    alignas(32) uint8_t smodelBuffer[128];
    std::fill_n(surfaceBuffer, 128, 0xAA);
    std::fill_n(smodelBuffer, 128, 0xAA);
    GfxWorldDpvsStatic& d = world.world().dpvs;
    // The 70 bytes from offset 3 end before 73, those from offset 5 before 75. In both buffers 32
    // to 63 is the one whole line; the ends on either side cover parts of lines and must be
    // cleared without touching the bytes next to them.
    d.dlightSurfaceEffects = surfaceBuffer + 3;
    d.dlightSurfaceEffectCount = 70;
    d.dlightSModelEffects = smodelBuffer + 5;
    d.dlightSModelEffectCount = 70;
    SetVisibleLights({});
    com_memsetLineZeroBytes = 0;
    GfxViewInfo view{};
    R_SetupDLightEffects(&view);
    // The expected 32 is the line of one array; both arrays hold a whole line, so a running sum
    // would be 64.
    EXPECT_EQ(com_memsetLineZeroBytes, 32) << "the static models' array's whole line";
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ(surfaceBuffer[i], i >= 3 && i < 73 ? 0 : 0xAA) << i;
        EXPECT_EQ(smodelBuffer[i], i >= 5 && i < 75 ? 0 : 0xAA) << i;
    }
}

struct EntityCase
{
    const char* name;
    bool sphere;
    Box box;      // the box, or the sphere's centre in mins and its radius in maxs[0]
    int expected; // light bits
};

// Touching the sphere is enough to mark a surface or static model, but a distance equal to the
// reach does not light an entity. These functions need only the scene's visible lights, so no
// world is built.
TEST_F(LightsTest, AnEntityIsLitByTheOmniLightsStrictlyWithinReach)
{
    SetVisibleLights({Omni(0, 0, 0, 100), Spot(800, 0, 0, 1000), Omni(500, 0, 0, 50)});
    // A sphere's radius adds to the light's. Centre 150 with radius 50 meets 100 + 50 exactly and
    // gets nothing. Centre 300 with radius 201 is within the 301 of light 0 and, 200 from light 2,
    // within its 251, which gives 0x5. The box that ends at x = 460 is 40 from light 2, inside its
    // 50.
    const EntityCase cases[] = {
        {"a box at exactly the radius", false, {{100, -1, -1}, {110, 1, 1}}, 0},
        {"a box just inside the radius", false, {{99.5f, -1, -1}, {110, 1, 1}}, 0x1},
        {"a box reaching two omni lights", false, {{-10, -1, -1}, {460, 1, 1}}, 0x5},
        {"a box lit only by the spot light", false, Cube(800, 0, 0, 1), 0},
        {"a sphere at exactly the reach", true, {{150, 0, 0}, {50, 0, 0}}, 0},
        {"a sphere just inside the reach", true, {{150, 0, 0}, {50.5f, 0, 0}}, 0x1},
        {"a sphere between the two omni lights", true, {{300, 0, 0}, {201, 0, 0}}, 0x5},
        {"a sphere lit only by the spot light", true, {{800, 0, 0}, {1, 0, 0}}, 0},
    };
    for (const EntityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.sphere)
        {
            EXPECT_EQ(GetLightBitsForSphere(c.box.mins, c.box.maxs[0]), c.expected);
        }
        else
        {
            const float bounds[6] = {c.box.mins[0], c.box.mins[1], c.box.mins[2],
                                     c.box.maxs[0], c.box.maxs[1], c.box.maxs[2]};
            EXPECT_EQ(GetLightBitsForBounds(bounds), c.expected);
        }
    }
}
} // namespace
