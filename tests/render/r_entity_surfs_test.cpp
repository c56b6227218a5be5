// The camera's draw surfaces of the scene's entities: the keys of brush models, rigid models and animated
// objects with the numbers of their records, the stage of each camera region, the surface types, the
// depth hack, the receiver and burnt bits, the second entity record of an object, full lists, and the keys
// of a shadow caster.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "core/dvar_fixture.h"
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_material.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_world.h"
#include "support/test_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace
{
constexpr int RIGID = static_cast<int>(sizeof(GfxModelRigidSurface));
constexpr int SKINNED = static_cast<int>(sizeof(GfxModelSkinnedSurface));
constexpr int BMODEL = static_cast<int>(sizeof(BModelSurface));

class REntitySurfsTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        R_RegisterDvars();
        r_warningHook = [](GfxWarningType type) { s_warnings.push_back(type); };
        s_warnings.clear();
        // The entity stages' lists, as the visibility pass hands them: lit, decal, emissive.
        GfxDrawSurf* lists[CAMERA_REGION_COUNT] = {scene->entDrawSurfsLight, scene->entDrawSurfsDecal,
                                                   scene->entDrawSurfsEmissive};
        const int sizes[CAMERA_REGION_COUNT] = {1024, 128, 256};
        for (int r = 0; r < CAMERA_REGION_COUNT; ++r)
        {
            cursor_[r] = lists[r];
            end_[r] = lists[r] + sizes[r];
        }
    }
    void TearDown() override
    {
        r_warningHook = nullptr;
        DvarTestOn<>::TearDown();
    }

    // A material of the sort key, in the camera region, with the game flags.
    Material* Mat(uint8_t sortKey, uint8_t region, uint8_t gameFlags = 0, unsigned int sortedIndex = 5)
    {
        Material& m = materials_.emplace_back();
        m = {};
        m.info.gameFlags = gameFlags;
        m.info.sortKey = sortKey;
        m.info.drawSurf = R_MaterialTemplateKey(sortKey, sortedIndex, gameFlags);
        m.cameraRegion = region;
        return &m;
    }

    // A model of one level of detail whose surfaces have the materials.
    XModel* Model(std::vector<Material*> skins)
    {
        auto& handles = skins_.emplace_back(std::move(skins));
        XModel& m = models_.emplace_back();
        m = {};
        m.numBones = 1;
        m.numLods = 1;
        m.lodInfo[0].dist = 1e9f;
        m.lodInfo[0].numsurfs = static_cast<uint16_t>(handles.size());
        m.materialHandles = handles.data();
        return &m;
    }

    // Writes records at the frame's surface position; kinds are MODEL_SURF_HIDDEN, MODEL_SURF_RIGID or a
    // skinned record's first vertex. Returns the first record's number.
    uint16_t Records(std::initializer_list<int32_t> kinds)
    {
        const int start = frontEndDataOut->surfPos;
        for (int32_t kind : kinds)
        {
            unsigned char* at = frontEndDataOut->surfsBuffer + frontEndDataOut->surfPos;
            std::memcpy(at, &kind, sizeof(kind));
            frontEndDataOut->surfPos += kind == MODEL_SURF_HIDDEN  ? MODEL_SURF_HIDDEN_BYTES
                                        : kind == MODEL_SURF_RIGID ? RIGID
                                                                   : SKINNED;
        }
        return static_cast<uint16_t>(start / 4);
    }

    GfxModelSkinnedSurface& RecordAt(uint16_t surfId)
    {
        return *reinterpret_cast<GfxModelSkinnedSurface*>(frontEndDataOut->surfsBuffer + 4 * surfId);
    }

    std::vector<GfxDrawSurf> Keys(int region) const
    {
        const GfxDrawSurf* lists[CAMERA_REGION_COUNT] = {scene->entDrawSurfsLight, scene->entDrawSurfsDecal,
                                                         scene->entDrawSurfsEmissive};
        return std::vector<GfxDrawSurf>(lists[region], static_cast<const GfxDrawSurf*>(cursor_[region]));
    }

    // An animated object of the models, its records already written at surfsBuffer + 4 * surfId.
    GfxSceneEntity Object(std::vector<XModel*> models, uint16_t surfId)
    {
        auto& list = objModels_.emplace_back(std::move(models));
        DObj_s& obj = objs_.emplace_back();
        obj = {};
        obj.numModels = static_cast<uint8_t>(list.size());
        obj.models = list.data();
        GfxSceneEntity ent = {};
        ent.obj = &obj;
        ent.cull.skinnedSurfs = frontEndDataOut->surfsBuffer + 4 * surfId;
        return ent;
    }

    static inline std::vector<GfxWarningType> s_warnings;
    TestScene testScene_{true};
    std::deque<Material> materials_;
    std::deque<std::vector<Material*>> skins_;
    std::deque<XModel> models_;
    std::deque<std::vector<XModel*>> objModels_;
    std::deque<DObj_s> objs_;
    GfxDrawSurf* cursor_[CAMERA_REGION_COUNT] = {};
    GfxDrawSurf* end_[CAMERA_REGION_COUNT] = {};
};

TEST_F(REntitySurfsTest, ABrushModelsKeysNameItsRecordsAndCarryTheirLightmapsInTheirRegionsStages)
{
    Material* lit = Mat(20, 0);
    Material* emissive = Mat(30, 2);
    Material* none = Mat(20, CAMERA_REGION_NONE);
    GfxSurface surfs[4] = {};
    surfs[0].material = lit;
    surfs[0].lightmapIndex = 3;
    surfs[1].material = none;
    surfs[2].material = emissive;
    surfs[2].lightmapIndex = 0x27; // the key keeps the low 5 bits
    surfs[3].material = lit;
    surfs[3].lightmapIndex = 1;
    // Records from number 100 on, one per surface.
    const uint16_t first = 100;
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<BModelSurface*>(frontEndDataOut->surfsBuffer + 4 * first + i * BMODEL)->surf =
            &surfs[i];
    GfxBrushModel bmodel;
    bmodel.surfaceCount = 4;
    BModelDrawInfo info = {first};

    R_AddBModelSurfacesCamera(&info, &bmodel, cursor_, end_, 0.25f, 0.75f, 0x9);

    struct Expected
    {
        int region;
        int surface;
        uint32_t sortKey;
        uint32_t customIndex;
    };
    const Expected expected[] = {{0, 0, 20, 3}, {2, 2, 30, 7}, {0, 3, 20, 1}};
    std::vector<GfxDrawSurf> keys[CAMERA_REGION_COUNT] = {Keys(0), Keys(1), Keys(2)};
    ASSERT_EQ(keys[0].size(), 2u);
    ASSERT_EQ(keys[1].size(), 0u);
    ASSERT_EQ(keys[2].size(), 1u);
    size_t next[CAMERA_REGION_COUNT] = {};
    for (const Expected& e : expected)
    {
        const GfxDrawSurf key = keys[e.region][next[e.region]++];
        SCOPED_TRACE(e.surface);
        EXPECT_EQ(R_DrawSurfObjectId(key), first + e.surface * BMODEL / 4u);
        EXPECT_EQ(R_DrawSurfSurfType(key), uint32_t(SF_BMODEL));
        EXPECT_EQ(R_DrawSurfPrimarySortKey(key), e.sortKey);
        EXPECT_EQ(R_DrawSurfMaterialSortedIndex(key), 5u);
        EXPECT_EQ(R_DrawSurfDlights(key), 0x9u);
        EXPECT_EQ(R_DrawSurfCustomIndex(key), e.customIndex);
        const auto* record = reinterpret_cast<const BModelSurface*>(frontEndDataOut->surfsBuffer + 4 * first +
                                                                    e.surface * BMODEL);
        EXPECT_EQ(record->bmodelBurnAmt, 0.25f);
        EXPECT_EQ(record->bmodelFadeAmt, 0.75f);
    }
    // The surface the camera does not draw keeps its record as it was.
    const auto* skipped =
        reinterpret_cast<const BModelSurface*>(frontEndDataOut->surfsBuffer + 4 * first + BMODEL);
    EXPECT_EQ(skipped->bmodelBurnAmt, 0.0f);
    EXPECT_TRUE(s_warnings.empty());
}

TEST_F(REntitySurfsTest, ABrushModelStopsAtAFullRegion)
{
    Material* lit = Mat(20, 0);
    Material* emissive = Mat(30, 2);
    GfxSurface surfs[3] = {};
    surfs[0].material = lit;
    surfs[1].material = lit;
    surfs[2].material = emissive;
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<BModelSurface*>(frontEndDataOut->surfsBuffer + i * BMODEL)->surf = &surfs[i];
    GfxBrushModel bmodel;
    bmodel.surfaceCount = 3;
    BModelDrawInfo info = {0};
    end_[0] = cursor_[0] + 1;
    R_AddBModelSurfacesCamera(&info, &bmodel, cursor_, end_, 0.0f, 0.0f, 0);
    EXPECT_EQ(Keys(0).size(), 1u);
    EXPECT_EQ(Keys(2).size(), 0u); // the emissive surface after the full one gets nothing
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL});
}

TEST_F(REntitySurfsTest, ARigidModelsKeysSkipAHiddenMarkerAndItsRecordsTakeTheEntityRecord)
{
    Material* lit = Mat(40, 0);
    Material* flag = Mat(40, 1, 0x10);
    XModel* model = Model({lit, lit, flag, Mat(40, CAMERA_REGION_NONE)});
    frontEndDataOut->surfPos = 64;
    const uint16_t s = Records({MODEL_SURF_RIGID, MODEL_SURF_HIDDEN, MODEL_SURF_RIGID, MODEL_SURF_RIGID});
    RecordAt(s).info.lightingHandle = 77;
    XModelDrawInfo info = {0, s};

    R_AddXModelSurfacesCamera(&info, model, nullptr, 6, 0, 1, cursor_, end_, 0x3);

    const std::vector<GfxDrawSurf> lit0 = Keys(0), decal = Keys(1);
    ASSERT_EQ(lit0.size(), 1u);
    ASSERT_EQ(decal.size(), 1u);
    EXPECT_EQ(R_DrawSurfObjectId(lit0[0]), s);
    EXPECT_EQ(R_DrawSurfSurfType(lit0[0]), uint32_t(SF_XMODEL_RIGID));
    // The third surface's record follows the first record and the hidden marker.
    const uint16_t third = static_cast<uint16_t>(s + (RIGID + MODEL_SURF_HIDDEN_BYTES) / 4);
    EXPECT_EQ(R_DrawSurfObjectId(decal[0]), third);
    EXPECT_EQ(R_DrawSurfSurfType(decal[0]), uint32_t(SF_SIMPLE_FLAG));
    for (GfxDrawSurf key : {lit0[0], decal[0]})
    {
        EXPECT_EQ(R_DrawSurfPrimarySortKey(key), 39u);
        EXPECT_EQ(R_DrawSurfDlights(key), 0x3u);
        EXPECT_EQ(R_DrawSurfMaterialSortedIndex(key), 5u);
    }
    EXPECT_EQ(RecordAt(s).info.gfxEntIndex, 6);
    EXPECT_EQ(RecordAt(s).info.lightingHandle, 0);
    EXPECT_EQ(RecordAt(third).info.gfxEntIndex, 6);
    // The fourth surface's material has no camera region: no key, its record untouched.
    EXPECT_EQ(RecordAt(static_cast<uint16_t>(third + RIGID / 4)).info.gfxEntIndex, 0);
}

TEST_F(REntitySurfsTest, ARigidModelStopsAtAFullRegion)
{
    Material* lit = Mat(40, 0);
    XModel* model = Model({lit, Mat(40, 2), lit});
    const uint16_t s = Records({MODEL_SURF_RIGID, MODEL_SURF_RIGID, MODEL_SURF_RIGID});
    XModelDrawInfo info = {0, s};
    end_[2] = cursor_[2];
    R_AddXModelSurfacesCamera(&info, model, nullptr, 0, 0, 0, cursor_, end_, 0);
    EXPECT_EQ(Keys(0).size(), 1u);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL});
}

// The custom index of a model's keys: 1 for a shadow receiver, 2 for a burnt surface, which needs an entity
// record; the tuning override's amount stands for every record's own while it is on.
struct CustomIndexCase
{
    const char* name;
    unsigned int gfxEntIndex;
    float burnAmount; // the entity record's
    bool overrideOn;
    float overrideAmount;
    int receiver;
    uint32_t customIndex;
};

const CustomIndexCase kCustomIndexCases[] = {
    {"neither", 4, 0.0f, false, 0.0f, 0, 0},
    {"receiver", 4, 0.0f, false, 0.0f, 1, 1},
    {"burnt record", 4, 0.3f, false, 0.0f, 0, 2},
    {"burnt receiver", 4, 0.3f, false, 0.0f, 1, 3},
    {"override burns", 4, 0.0f, true, 0.5f, 0, 2},
    {"override of 0 clears", 4, 0.3f, true, 0.0f, 0, 0},
    {"no record never burns", 0, 0.3f, true, 0.5f, 0, 0},
    {"no record, receiver", 0, 0.3f, true, 0.5f, 1, 1},
};

TEST_F(REntitySurfsTest, ARigidModelsCustomIndexIsItsReceiverAndBurntBits)
{
    // A flag material's template custom index is replaced too.
    Material* material = Mat(10, 0, 0x40);
    XModel* model = Model({material});
    for (const CustomIndexCase& c : kCustomIndexCases)
    {
        SCOPED_TRACE(c.name);
        frontEndDataOut->gfxEnts[c.gfxEntIndex].destructibleBurnAmount = c.burnAmount;
        Dvar_SetBool(r_vntr_override_enable, c.overrideOn);
        Dvar_SetFloat(r_vntr_override_characterCharredAmount, c.overrideAmount);
        const uint16_t s = Records({MODEL_SURF_RIGID});
        XModelDrawInfo info = {0, s};
        GfxDrawSurf* at = cursor_[0];
        R_AddXModelSurfacesCamera(&info, model, nullptr, c.gfxEntIndex, c.receiver, 0, cursor_, end_, 0);
        ASSERT_EQ(cursor_[0], at + 1);
        EXPECT_EQ(R_DrawSurfCustomIndex(*at), c.customIndex);
        EXPECT_EQ(R_DrawSurfPrimarySortKey(*at), 10u);
        EXPECT_EQ(R_DrawSurfObjectId(*at), s);
    }
}

// An object's receiver bit comes from its first entity record's render flag 0x100 while shadow cookies are
// on; its burnt bit from each model's entity record.
TEST_F(REntitySurfsTest, AnObjectsCustomIndexIsItsFirstRecordsReceiverFlagAndItsBurntBit)
{
    Material* material = Mat(10, 0);
    XModel* model = Model({material});
    for (bool cookies : {false, true})
        for (const CustomIndexCase& c : kCustomIndexCases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cookies);
            frontEndDataOut->gfxEnts[c.gfxEntIndex].destructibleBurnAmount = c.burnAmount;
            frontEndDataOut->gfxEnts[c.gfxEntIndex].renderFxFlags = c.receiver ? 0x100u : 0u;
            Dvar_SetBool(sc_enable, cookies);
            Dvar_SetBool(r_vntr_override_enable, c.overrideOn);
            Dvar_SetFloat(r_vntr_override_characterCharredAmount, c.overrideAmount);
            GfxSceneEntity ent = Object({model}, Records({0}));
            ent.gfxEntIndex = static_cast<uint16_t>(c.gfxEntIndex);
            GfxDrawSurf* at = cursor_[0];
            R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0);
            ASSERT_EQ(cursor_[0], at + 1);
            // Without an entity record there is no render flag to read.
            const uint32_t receiver = cookies && c.gfxEntIndex ? c.customIndex & 1u : 0u;
            EXPECT_EQ(R_DrawSurfCustomIndex(*at), (c.customIndex & 2u) | receiver);
        }
}

TEST_F(REntitySurfsTest, AnObjectsKeysNameItsRigidAndSkinnedRecordsAndItsRecordsTakeItsLighting)
{
    Material* lit = Mat(40, 0);
    Material* emissive = Mat(40, 2);
    XModel* body = Model({lit, lit, emissive});
    XModel* head = Model({lit});
    XModel* hat = Model({lit}); // beyond its last level of detail: no records
    frontEndDataOut->surfPos = 24;
    const uint16_t s = Records({MODEL_SURF_RIGID, MODEL_SURF_HIDDEN, 0, 100});
    GfxSceneEntity ent = Object({body, hat, head}, s);
    ent.cull.lods[1] = -1;
    ent.gfxEntIndex = 3;
    ent.lightingOrigin[0] = 1.0f;
    ent.lightingOrigin[1] = 2.0f;
    ent.lightingOrigin[2] = 3.0f;
    frontEndDataOut->gfxEnts[3].renderFxFlags = 0x2; // the depth hack: sort key 40 sorts as 39

    R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0x5);

    const uint16_t second = static_cast<uint16_t>(s + (RIGID + MODEL_SURF_HIDDEN_BYTES) / 4);
    const uint16_t third = static_cast<uint16_t>(second + SKINNED / 4);
    struct Expected
    {
        GfxDrawSurf key;
        uint16_t objectId;
        uint32_t surfType;
    };
    const std::vector<GfxDrawSurf> litKeys = Keys(0), emissiveKeys = Keys(2);
    ASSERT_EQ(litKeys.size(), 2u);
    ASSERT_EQ(emissiveKeys.size(), 1u);
    const Expected expected[] = {
        {litKeys[0], s, SF_XMODEL_RIGID},
        {emissiveKeys[0], second, SF_XMODEL_SKINNED},
        {litKeys[1], third, SF_XMODEL_SKINNED},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.objectId);
        EXPECT_EQ(R_DrawSurfObjectId(e.key), e.objectId);
        EXPECT_EQ(R_DrawSurfSurfType(e.key), e.surfType);
        EXPECT_EQ(R_DrawSurfPrimarySortKey(e.key), 39u);
        EXPECT_EQ(R_DrawSurfDlights(e.key), 0x5u);
        const GfxModelSkinnedSurface& record = RecordAt(e.objectId);
        EXPECT_EQ(record.info.gfxEntIndex, 3);
        EXPECT_EQ(record.lightingOrigin[0], 1.0f);
        EXPECT_EQ(record.lightingOrigin[2], 3.0f);
    }
    EXPECT_EQ(RecordAt(second).skinnedCachedOffset, 0);
    EXPECT_EQ(RecordAt(third).skinnedCachedOffset, 100);

    // Without records, nothing.
    GfxSceneEntity bare = Object({body}, 0);
    bare.cull.skinnedSurfs = nullptr;
    R_AddDObjSurfacesCamera(&bare, cursor_, end_, 0);
    EXPECT_EQ(Keys(0).size(), 2u);
}

TEST_F(REntitySurfsTest, TheModelNamedByAltXModelIndexUsesTheSecondEntityRecord)
{
    Dvar_SetBool(r_vntr_override_enable, true);
    Dvar_SetFloat(r_vntr_override_characterCharredAmount, 0.5f);
    Material* lit = Mat(40, 0);
    XModel* first = Model({lit, lit});
    XModel* second = Model({lit});
    const uint16_t s = Records({MODEL_SURF_RIGID, 0, 12});
    GfxSceneEntity ent = Object({first, second}, s);
    ent.gfxEntIndex = 0; // no first record: its model's surfaces are never burnt
    ent.gfxEntIndex2 = 8;
    ent.altXModelIndex = 2;
    R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0);
    const std::vector<GfxDrawSurf> keys = Keys(0);
    ASSERT_EQ(keys.size(), 3u);
    const uint16_t ids[3] = {s, static_cast<uint16_t>(s + RIGID / 4),
                             static_cast<uint16_t>(s + (RIGID + SKINNED) / 4)};
    const uint16_t entIndex[3] = {0, 0, 8};
    const uint32_t customIndex[3] = {0, 0, 2};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(R_DrawSurfObjectId(keys[static_cast<size_t>(i)]), ids[i]);
        EXPECT_EQ(RecordAt(ids[i]).info.gfxEntIndex, entIndex[i]);
        EXPECT_EQ(R_DrawSurfCustomIndex(keys[static_cast<size_t>(i)]), customIndex[i]);
    }

    // With altXModelIndex 0 every model uses the first record.
    cursor_[0] = scene->entDrawSurfsLight;
    ent.altXModelIndex = 0;
    ent.gfxEntIndex = 2;
    R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RecordAt(ids[i]).info.gfxEntIndex, 2) << i;
}

TEST_F(REntitySurfsTest, AFullRegionDropsTheRestOfTheObjectsModelAndTheNextModelGoesOn)
{
    Material* lit = Mat(40, 0);
    Material* emissive = Mat(40, 2);
    XModel* first = Model({lit, lit, emissive});
    XModel* second = Model({emissive, lit});
    const uint16_t s = Records({0, 10, 20, 30, MODEL_SURF_RIGID});
    GfxSceneEntity ent = Object({first, second}, s);
    end_[0] = cursor_[0] + 1;
    R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0);
    const std::vector<GfxDrawSurf> litKeys = Keys(0), emissiveKeys = Keys(2);
    ASSERT_EQ(litKeys.size(), 1u);
    EXPECT_EQ(R_DrawSurfObjectId(litKeys[0]), s);
    // The first model's emissive surface is dropped with the rest of it; the second model's is found at its
    // own record, and its lit surface stops at the same full list.
    ASSERT_EQ(emissiveKeys.size(), 1u);
    EXPECT_EQ(R_DrawSurfObjectId(emissiveKeys[0]), s + 3 * SKINNED / 4u);
    EXPECT_EQ(R_DrawSurfSurfType(emissiveKeys[0]), uint32_t(SF_XMODEL_SKINNED));
    EXPECT_EQ(s_warnings,
              (std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL, R_WARN_DRAW_SURF_STAGE_FULL}));
}

TEST_F(REntitySurfsTest, ACastersKeysAreThoseOfMaterialsWithTheTechnique)
{
    MaterialTechnique technique = {};
    MaterialTechniqueSet withDepth = {};
    withDepth.techniques[TECHNIQUE_DEPTH_PREPASS] = &technique;
    MaterialTechniqueSet litOnly = {};
    litOnly.techniques[TECHNIQUE_LIT] = &technique;
    Material* caster = Mat(40, CAMERA_REGION_NONE); // no camera region: casters ignore regions
    caster->techniqueSet = &withDepth;
    Material* other = Mat(40, 0);
    other->techniqueSet = &litOnly;
    XModel* model = Model({caster, other, caster});
    const uint16_t s = Records({MODEL_SURF_RIGID, 0, 40});
    GfxSceneEntity ent = Object({model}, s);
    ent.gfxEntIndex = 5;
    frontEndDataOut->gfxEnts[5].renderFxFlags = 0x2 | 0x100; // a caster never receives
    frontEndDataOut->gfxEnts[5].destructibleBurnAmount = 1.0f;

    GfxDrawSurf list[4] = {};
    GfxDrawSurf* end = R_AddDObjSurfaces(&ent, TECHNIQUE_DEPTH_PREPASS, list, list + 4);
    ASSERT_EQ(end, list + 2);
    const uint16_t ids[2] = {s, static_cast<uint16_t>(s + (RIGID + SKINNED) / 4)};
    const uint32_t types[2] = {SF_XMODEL_RIGID, SF_XMODEL_SKINNED};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(R_DrawSurfObjectId(list[i]), ids[i]);
        EXPECT_EQ(R_DrawSurfSurfType(list[i]), types[i]);
        EXPECT_EQ(R_DrawSurfPrimarySortKey(list[i]), 39u);
        EXPECT_EQ(R_DrawSurfCustomIndex(list[i]), 2u);
        EXPECT_EQ(R_DrawSurfDlights(list[i]), 0u);
    }
    // The records are not written.
    EXPECT_EQ(RecordAt(s).info.gfxEntIndex, 0);

    // A technique no material has: the list is unchanged.
    EXPECT_EQ(R_AddDObjSurfaces(&ent, TECHNIQUE_EMISSIVE, list + 2, list + 4), list + 2);
    // A full list drops the rest of the model.
    EXPECT_EQ(R_AddDObjSurfaces(&ent, TECHNIQUE_DEPTH_PREPASS, list, list + 1), list + 1);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL});
    // Without records the list is unchanged.
    ent.cull.skinnedSurfs = nullptr;
    EXPECT_EQ(R_AddDObjSurfaces(&ent, TECHNIQUE_DEPTH_PREPASS, list, list + 4), list);
}
// A loaded model may name no material for a surface (the sample zones' models carry none): the surface is
// drawn with the default material, by the camera pass and by the shadow casters alike.
TEST_F(REntitySurfsTest, ASurfaceWithoutAMaterialIsDrawnWithTheDefaultMaterial)
{
    Material* const savedDefault = rgm.defaultMaterial;
    Material* defaultMaterial = Mat(33, 2);
    MaterialTechniqueSet techniques = {};
    MaterialTechnique technique = {};
    techniques.techniques[TECHNIQUE_LIT] = &technique;
    defaultMaterial->techniqueSet = &techniques;
    rgm.defaultMaterial = defaultMaterial;
    Material* lit = Mat(40, 0);
    XModel* model = Model({nullptr, lit});

    const uint16_t rigid = Records({MODEL_SURF_RIGID, MODEL_SURF_RIGID});
    XModelDrawInfo info = {0, rigid};
    R_AddXModelSurfacesCamera(&info, model, nullptr, 0, 0, 0, cursor_, end_, 0);
    const uint16_t skinned = Records({0, MODEL_SURF_RIGID});
    GfxSceneEntity ent = Object({model}, skinned);
    R_AddDObjSurfacesCamera(&ent, cursor_, end_, 0);
    GfxDrawSurf casters[4];
    const GfxDrawSurf* casterEnd = R_AddDObjSurfaces(&ent, TECHNIQUE_LIT, casters, casters + 4);
    rgm.defaultMaterial = savedDefault;

    const std::vector<GfxDrawSurf> emissive = Keys(2), lit0 = Keys(0);
    ASSERT_EQ(emissive.size(), 2u);
    EXPECT_EQ(R_DrawSurfObjectId(emissive[0]), rigid);
    EXPECT_EQ(R_DrawSurfObjectId(emissive[1]), skinned);
    for (GfxDrawSurf key : emissive)
        EXPECT_EQ(R_DrawSurfPrimarySortKey(key), 33u);
    EXPECT_EQ(lit0.size(), 2u);
    // Of the object's surfaces only the default material has the technique.
    ASSERT_EQ(casterEnd - casters, 1);
    EXPECT_EQ(R_DrawSurfObjectId(casters[0]), skinned);
}
} // namespace
