// The yard's own models, loaded from its zone, through the scene: the soldier added as an animated object,
// posed by the client game, bounded by his bones' boxes and skinned by the graphics library, his vertices
// checked against a skinning of the model's stored vertices worked out here; the carbine and the mounted
// gun drawn rigid, their records placed where their objects stand, with nothing skinned.
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/cl_pose.h"
#include "core/com_dobj.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "database/database.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_walk.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_material.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_simple_flag.h"
#include "render/r_world.h"
#include "render/r_simple_water.h"
#include "render/r_surfaces.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_state.h"
#include "support/cg_arrays.h"
#include "support/dobj_systems.h"
#include "support/dpvs_grid_world.h"
#include "support/fastfile_support.h"
#include "support/test_scene.h"
#include "vrx/vrx.h"
#include "vrx/vrx_perf.h"
#include "vrx/vrx_pool.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int RIGID = static_cast<int>(sizeof(GfxModelRigidSurface));
constexpr int RENDER_FLAG_SCENE_OBJECT = 0x4;

// ---- the reference: quaternions and bone moves worked out on their own -------------------------------

struct Vec3
{
    float v[3];
};

void Normalised(const float* q, float* out)
{
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
        out[i] = q[i] / len;
}

// v turned by the quaternion q (x, y, z, w), of any length.
Vec3 Rotate(const float* quat, const float* v)
{
    float q[4];
    Normalised(quat, q);
    // t = 2 q × v; v' = v + w t + q × t
    const float t[3] = {2.0f * (q[1] * v[2] - q[2] * v[1]), 2.0f * (q[2] * v[0] - q[0] * v[2]),
                        2.0f * (q[0] * v[1] - q[1] * v[0])};
    return {{v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]), v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
             v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0])}};
}

Vec3 Conjugated(const float* q, const float* v)
{
    const float c[4] = {-q[0], -q[1], -q[2], q[3]};
    return Rotate(c, v);
}

// A model-space point of the base pose carried by a bone from its base pose to its pose.
Vec3 MoveByBone(const DObjAnimMat& base, const DObjAnimMat& posed, const float* p)
{
    const float rel[3] = {p[0] - base.trans[0], p[1] - base.trans[1], p[2] - base.trans[2]};
    const Vec3 local = Conjugated(base.quat, rel);
    const Vec3 turned = Rotate(posed.quat, local.v);
    return {{turned.v[0] + posed.trans[0], turned.v[1] + posed.trans[1], turned.v[2] + posed.trans[2]}};
}

Vec3 TurnByBone(const DObjAnimMat& base, const DObjAnimMat& posed, const float* n)
{
    const Vec3 local = Conjugated(base.quat, n);
    return Rotate(posed.quat, local.v);
}

float BigFloat(const uint8_t* at)
{
    const uint32_t word = static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
                          static_cast<uint32_t>(at[2]) << 8 | at[3];
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}

// A vertex's bones and weights, as the stored command stream gives them.
struct Influence
{
    int bone;
    float weight;
};

// The simple float streams of a skin pool read into each vertex's influences: op 1 runs of one bone (the
// bone in the high byte of the word, the run in the low), op 2 runs of two bones with a pair of weight
// bytes a vertex (each a 256th). Any other op fails the test: the yard's body has none.
std::vector<std::vector<Influence>> Influences(const GfxSkinPool& pool)
{
    std::vector<std::vector<Influence>> out;
    const uint16_t* cmd = pool.CmdList;
    const uint8_t* weights = pool.Weights;
    for (uint16_t op = *cmd++; op != 0; op = *cmd++)
    {
        const uint16_t runs = *cmd++;
        for (int r = 0; r < runs; ++r)
        {
            if (op == 1)
            {
                const uint16_t word = *cmd++;
                for (int v = 0; v < (word & 0xFF); ++v)
                    out.push_back({{word >> 8, 1.0f}});
            }
            else if (op == 2)
            {
                const uint16_t bones = *cmd++;
                const uint16_t count = *cmd++;
                for (int v = 0; v < count; ++v, weights += 2)
                    out.push_back({{bones >> 8, weights[0] / 256.0f}, {bones & 0xFF, weights[1] / 256.0f}});
            }
            else
            {
                ADD_FAILURE() << "op " << op << " in the yard's body";
                return out;
            }
        }
    }
    return out;
}

class RYardModelsTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        R_RegisterDvars();
        // The world load takes its level-of-detail tables from the hunk.
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        savedConst_ = StartDObjSystems();
        cgArray = arrays_.cg.get();
        savedClients_ = clients;
        clients = client_.get();
        CL_ResetSkeletonCache(0);

        // The pipe and the render-work ring the skinned vertices are written into.
        GXHostResetForTest();
        GXInit(s_fifo, sizeof(s_fifo));
        vrxRingResetForTest();
        kxSystemCallbacks cb{};
        cb.MemAlloc = [](unsigned int size, unsigned int alignment, unsigned int) -> void*
        {
            void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
            s_blocks.push_back(p);
            return p;
        };
        cb.MemFree = [](void* p)
        {
            s_blocks.erase(std::remove(s_blocks.begin(), s_blocks.end(), p), s_blocks.end());
            std::free(p);
        };
        kxSetSystemCallbacks(&cb);
        vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, 256 * 1024, true);
        GXHostRegisterGpuRange(vrxWorkBuffers, vrxWorkBuffersSize, "work buffers");
        Sys_SetupKXCallbacks(0, 0);

        std::ifstream in(std::string(BRANDVELL_TEST_SAMPLE_DISC) + "/sample_yard.ff", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        FF_LoadZoneBytes(bytes, "sample_yard");
        soldier_ = Find("sample_yard_soldier");
        carbine_ = Find("sample_yard_carbine");
        turret_ = Find("sample_yard_turret");
    }
    void TearDown() override
    {
        vrxRingResetForTest();
        for (void* p : s_blocks)
            std::free(p);
        s_blocks.clear();
        GXHostResetForTest();
        Com_InitDObj(); // forget the objects this test made, so no later test frees them
        DObjShutdown();
        scr_const = savedConst_;
        clients = savedClients_;
        cgArray = nullptr;
        Hunk_ResetForTest();
        DvarTestOn<DatabaseTest>::TearDown();
    }

    static XModel* Find(const char* name)
    {
        XModel* model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, name, false, 0).model;
        EXPECT_NE(model, nullptr) << name;
        return model;
    }

    static int BoneNamed(const XModel* model, const char* name)
    {
        for (int b = 0; b < model->numBones; ++b)
            if (std::strcmp(SL_ConvertToString(model->boneNames[b], SCRIPTINSTANCE_SERVER), name) == 0)
                return b;
        ADD_FAILURE() << name;
        return 0;
    }

    // An entity of the client game at a place of the yard's map, its object one model.
    centity_s& Entity(int number, int eType, XModel* model, const float* origin, float yaw)
    {
        centity_s& e = cg_entitiesArray[0][number];
        e.nextState.number = number;
        e.nextState.eType = eType;
        e.pose.eType = static_cast<uint8_t>(eType);
        e.pose.localClientNum = 0;
        std::memcpy(e.pose.origin, origin, sizeof(e.pose.origin));
        e.pose.angles[1] = yaw;
        DObjModel_s list{model, 0, false};
        objects_[number] = Com_ClientDObjCreate(&list, 1, nullptr, number, 0);
        return e;
    }

    // An empty scene for one view, nothing seen yet, the view offset 0.
    void StartScene()
    {
        std::memset(static_cast<void*>(dpvsGlob.views), 0, sizeof(dpvsGlob.views));
        std::memset(dpvsGlob.entVisBits[0], 0, (gfxCfg.entCount >> 3) & ~3u);
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        CL_ResetSkeletonCache(0);
        ViewOffset(0.0f, 0.0f, 0.0f);
        R_InitSceneData(0);
    }

    // The frame's view offset, which skeletons are kept relative to, in the client game and the scene.
    void ViewOffset(float x, float y, float z)
    {
        const float offset[3] = {x, y, z};
        std::memcpy(arrays_.cg->refdef.viewOffset, offset, sizeof(offset));
        std::memcpy(scene->def.viewOffset, offset, sizeof(offset));
    }

    CgArrays arrays_;
    TestScene testScene_{true};
    std::unique_ptr<clientActive_t> client_ = std::make_unique<clientActive_t>();
    clientActive_t* savedClients_ = nullptr;
    scr_const_t savedConst_{};
    DObj_s* objects_[64] = {};
    XModel* soldier_ = nullptr;
    XModel* carbine_ = nullptr;
    XModel* turret_ = nullptr;
    alignas(32) static inline uint8_t s_fifo[64 * 1024];
    static inline std::vector<void*> s_blocks;
};

// The shadow cookie takes a caster's surfaces by its materials' caster technique and darkens the world
// through the lit world techniques: the soldier's and his carbine's materials have one, bound to the caster
// set-up, and the yard's ground is drawn by a lit world technique, which takes the cookie.
TEST_F(RYardModelsTest, TheSoldierAndHisCarbineCastIntoTheShadowCookieOntoGroundThatReceivesIt)
{
    for (const XModel* model : {soldier_, carbine_})
    {
        ASSERT_NE(model, nullptr);
        const int count = XModelGetSurfCount(model, 0);
        ASSERT_GT(count, 0);
        Material* const* skins = XModelGetSkins(model, 0);
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE(skins[i]->info.name);
            ASSERT_NE(skins[i]->techniqueSet, nullptr);
            const MaterialTechnique* caster = skins[i]->techniqueSet->techniques[TECHNIQUE_SHADOWCOOKIE_CASTER];
            ASSERT_NE(caster, nullptr);
            EXPECT_EQ(caster->objSetup, &techModelShadowCaster::ObjSetup);
            EXPECT_EQ(caster->matSetup, &techModelShadowCaster::MatSetup);
            EXPECT_EQ(caster->passCount, 1);
        }
    }
    const Material* ground = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, "concrete", false, 0).material;
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->techniqueSet, nullptr);
    const MaterialTechnique* lit = ground->techniqueSet->techniques[TECHNIQUE_LIT];
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->objSetup, (&techLitWorld<1, 0, 0, 0, 0>::ObjSetup));
}

// An axis soldier where the yard's map places one, turned to face the allies, his helmet turned by the
// head controller: the root and the helmet each move the base pose differently, so a vertex skinned by the
// wrong bone or the wrong matrix is seen. Skinned when he is added (the client game, which saw him last
// frame, asks for it ahead) or by the visibility pass's late request.
TEST_F(RYardModelsTest, TheSoldiersSkinnedVerticesAreHisStoredOnesMovedByTheBonesOfHisPose)
{
    ASSERT_NE(soldier_, nullptr);
    // 408 units from the view he is drawn from his coarser level, the resident copy of his body (his
    // finest level streams).
    ASSERT_EQ(soldier_->numsurfs, 2);
    ASSERT_EQ(soldier_->lodInfo[1].surfIndex, 1);
    const XSurface& body = soldier_->surfs[1];
    ASSERT_TRUE(body.deformed);
    // His skin pool, and the vertex pool of his texture coordinates beside it.
    ASSERT_EQ(body.wiiSurf.numPools, 2);
    ASSERT_EQ(body.wiiSurf.pools[1].vertex.Type, GFX_POOL_TYPE_VERTEX);
    const GfxSkinPool& pool = body.wiiSurf.pools[0].skin;
    const std::vector<std::vector<Influence>> influences = Influences(pool);
    ASSERT_EQ(influences.size(), size_t(pool.NVerts));
    const int helmet = BoneNamed(soldier_, "j_helmet");

    struct Case
    {
        const char* what;
        int cullIn;
    };
    const Case cases[] = {{"skinned ahead when added", 2}, {"skinned late by the visibility pass", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        CL_ResetSkeletonCache(0);
        ViewOffset(60.0f, -20.0f, 4.0f);
        const float origin[3] = {460.0f, -100.0f, 8.0f};
        centity_s& e = Entity(12, ET_ACTOR, soldier_, origin, 180.0f);
        e.pose.actor.proneType = 0;
        e.pose.actor.headBone = static_cast<uint8_t>(helmet);
        e.pose.actor.pitch = 20.0f;
        e.pose.actor.height_or_yaw = 35.0f;
        e.pose.cullIn = c.cullIn;
        const float lightingOrigin[3] = {460.0f, -100.0f, 40.0f};
        const int skinnedBefore = vrxPerfInfo.SkinVerts;

        R_AddDObjToScene(objects_[12], &e.pose, 12, RENDER_FLAG_SCENE_OBJECT, lightingOrigin, 0.0f, 0.0f, 0.0f,
                         0.0f, -1);
        ASSERT_EQ(scene->sceneDObjCount, 1);
        GfxSceneEntity& ent = scene->sceneDObj[0];
        if (c.cullIn == 0)
        {
            EXPECT_EQ(ent.cull.state, uint32_t(CULL_STATE_NEW));
            EXPECT_TRUE(R_SkinAndBoundSceneEnt(&ent));
        }
        ASSERT_EQ(ent.cull.state, CULL_STATE_DONE + 1u);
        // A request ahead is answered once; one skinned late marks the pose for skinning ahead next frame.
        EXPECT_EQ(e.pose.cullIn, c.cullIn == 2 ? 0 : 2);
        EXPECT_EQ(vrxPerfInfo.SkinVerts - skinnedBefore, static_cast<int>(pool.NVerts));

        // The pose: the root stands at the map's place less the view offset, turned by the entity's yaw;
        // the helmet is turned away from it.
        const DObjAnimMat* bones = DObjGetRotTransArray(objects_[12]);
        ASSERT_NE(bones, nullptr);
        const float ahead[3] = {1.0f, 0.0f, 0.0f};
        const Vec3 rootAhead = Rotate(bones[0].quat, ahead);
        EXPECT_NEAR(rootAhead.v[0], -1.0f, 1e-5f);
        EXPECT_NEAR(bones[0].trans[0], 400.0f, 1e-4f);
        EXPECT_NEAR(bones[0].trans[1], -80.0f, 1e-4f);
        EXPECT_NEAR(bones[0].trans[2], 4.0f, 1e-4f);
        const Vec3 helmetAhead = Rotate(bones[helmet].quat, ahead);
        EXPECT_GT(std::fabs(helmetAhead.v[1]), 0.3f);
        EXPECT_GT(std::fabs(helmetAhead.v[2]), 0.2f);

        // Its bounds: each bone box its surfaces use, moved by its posed bone and raised by the view offset.
        float mins[3] = {1e30f, 1e30f, 1e30f}, maxs[3] = {-1e30f, -1e30f, -1e30f};
        const int* lodBits = soldier_->lodInfo[ent.cull.lods[0]].partBits;
        for (int b = 0; b < soldier_->numBones; ++b)
        {
            if (!(static_cast<uint32_t>(lodBits[b >> 5]) & (0x80000000u >> (b & 31))))
                continue;
            const float(*box)[3] = soldier_->boneInfo[b].bounds;
            for (int corner = 0; corner < 8; ++corner)
            {
                const float p[3] = {box[corner & 1][0], box[(corner >> 1) & 1][1], box[corner >> 2][2]};
                const Vec3 turned = Rotate(bones[b].quat, p);
                for (int k = 0; k < 3; ++k)
                {
                    const float at = turned.v[k] + bones[b].trans[k] + scene->def.viewOffset[k];
                    mins[k] = std::min(mins[k], at);
                    maxs[k] = std::max(maxs[k], at);
                }
            }
        }
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(ent.cull.mins[k], mins[k], 1e-3f) << k;
            EXPECT_NEAR(ent.cull.maxs[k], maxs[k], 1e-3f) << k;
        }

        // His one record: skinned from vertex 0 of the object, his model's bones from the object's first.
        ASSERT_EQ(ent.cull.skinnedSurfs, frontEndDataOut->surfsBuffer);
        const auto* record = static_cast<const GfxModelSkinnedSurface*>(ent.cull.skinnedSurfs);
        EXPECT_EQ(record->skinnedCachedOffset, 0);
        EXPECT_EQ(record->xsurf, &body);
        EXPECT_EQ(record->info.baseMat, soldier_->baseMat);
        EXPECT_EQ(record->info.boneIndex, 0);
        EXPECT_EQ(record->info.boneCount, soldier_->numBones);
        EXPECT_EQ(record->info.gfxEntIndex, ent.gfxEntIndex);
        ASSERT_NE(record->skinnedVert, nullptr);
        // The definition's arrays are the skinned vertices only while the command draws them.
        EXPECT_EQ(body.wiiSurf.vtxDef->Components[0].Base, nullptr);

        // Every skinned vertex (position then normal, big-endian floats) against its stored one moved by its
        // bones' weighted moves from the base pose to the pose.
        const auto* out = static_cast<const uint8_t*>(record->skinnedVert);
        for (int v = 0; v < pool.NVerts; ++v)
        {
            SCOPED_TRACE(v);
            const uint8_t* src = pool.PosNorm + 24 * v;
            const float p[3] = {BigFloat(src), BigFloat(src + 4), BigFloat(src + 8)};
            const float n[3] = {BigFloat(src + 12), BigFloat(src + 16), BigFloat(src + 20)};
            float pos[3] = {}, nrm[3] = {};
            for (const Influence& inf : influences[v])
            {
                const Vec3 moved = MoveByBone(soldier_->baseMat[inf.bone], bones[inf.bone], p);
                const Vec3 turned = TurnByBone(soldier_->baseMat[inf.bone], bones[inf.bone], n);
                for (int k = 0; k < 3; ++k)
                {
                    pos[k] += inf.weight * moved.v[k];
                    nrm[k] += inf.weight * turned.v[k];
                }
            }
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(BigFloat(out + 24 * v + 4 * k), pos[k], 2e-3f) << k;
                EXPECT_NEAR(BigFloat(out + 24 * v + 12 + 4 * k), nrm[k], 1e-4f) << k;
            }
        }
    }
}

// The carbine and the mounted gun hang whole on their roots: never skinned, each record placed where its
// object stands. As a scene model (one model, no tree) the record takes the object's placement; as an
// animated object the root's move from its base pose, which the pose makes the object's placement less the
// view offset, raised back by it. The turret aims by its controller, which turns its barrel's bones, not
// the root its surface hangs on.
TEST_F(RYardModelsTest, TheCarbineAndTheMountedGunAreRigidRecordsPlacedAtTheirObjectsWithNothingSkinned)
{
    ASSERT_NE(carbine_, nullptr);
    ASSERT_NE(turret_, nullptr);
    struct Case
    {
        const char* what;
        XModel* model;
        int eType;
        float origin[3];
        float yaw;
        int renderFlags;
    };
    const Case cases[] = {
        {"the player's carbine as a scene model", carbine_, ET_GENERAL, {-900.0f, 0.0f, 48.0f}, 30.0f, 0},
        {"a carbine as an animated object", carbine_, ET_GENERAL, {-860.0f, 120.0f, 52.0f}, 0.0f,
         RENDER_FLAG_SCENE_OBJECT},
        {"the mounted gun as a scene model", turret_, ET_MG42, {700.0f, 680.0f, 96.0f}, 180.0f, 0},
        {"the mounted gun as an animated object", turret_, ET_MG42, {700.0f, 680.0f, 96.0f}, 180.0f,
         RENDER_FLAG_SCENE_OBJECT},
    };
    int number = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        R_ClearScene(0);
        frontEndDataOut->surfPos = 8;
        CL_ResetSkeletonCache(0);
        ViewOffset(-40.0f, 16.0f, 2.0f);
        centity_s& e = Entity(number, c.eType, c.model, c.origin, c.yaw);
        if (c.eType == ET_MG42)
        {
            e.pose.turret.playerUsing = false;
            e.pose.turret.angles = {10.0f, 0.0f, 4.0f};
            e.pose.turret.tag_aim = static_cast<uint8_t>(BoneNamed(c.model, "tag_aim"));
            e.pose.turret.tag_aim_animated = 255;
            e.pose.turret.tag_flash = static_cast<uint8_t>(BoneNamed(c.model, "tag_flash"));
        }
        const int skinnedBefore = vrxPerfInfo.SkinVerts;
        uint8_t* const workBefore = vrxRenderWorkPos;
        const float lightingOrigin[3] = {c.origin[0], c.origin[1], c.origin[2] + 10.0f};
        R_AddDObjToScene(objects_[number], &e.pose, number, c.renderFlags, lightingOrigin, 0.0f, 0.0f, 0.0f,
                         0.0f, -1);

        const GfxModelRigidSurface* record = nullptr;
        if (c.renderFlags == 0)
        {
            ASSERT_EQ(scene->sceneModelCount, 1);
            ASSERT_EQ(scene->sceneDObjCount, 0);
            GfxSceneModel& m = scene->sceneModel[0];
            EXPECT_EQ(m.model, c.model);
            ASSERT_TRUE(R_SkinXModel(&m.info, m.model, m.obj, &m.placement.base, m.placement.scale, m.gfxEntIndex));
            EXPECT_EQ(m.info.surfId, 8 / 4);
            record = reinterpret_cast<const GfxModelRigidSurface*>(frontEndDataOut->surfsBuffer + 8);
        }
        else
        {
            ASSERT_EQ(scene->sceneDObjCount, 1);
            GfxSceneEntity& ent = scene->sceneDObj[0];
            EXPECT_TRUE(R_SkinAndBoundSceneEnt(&ent));
            EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + 1u);
            ASSERT_EQ(ent.cull.skinnedSurfs, frontEndDataOut->surfsBuffer + 8);
            record = static_cast<const GfxModelRigidSurface*>(ent.cull.skinnedSurfs);
            EXPECT_EQ(record->surf.info.boneIndex, 0);
            EXPECT_EQ(record->surf.info.boneCount, c.model->numBones);
        }
        EXPECT_EQ(frontEndDataOut->surfPos, 8 + RIGID);
        EXPECT_EQ(record->surf.skinnedCachedOffset, MODEL_SURF_RIGID);
        EXPECT_EQ(record->surf.xsurf, &c.model->surfs[0]);
        EXPECT_EQ(record->surf.skinnedVert, nullptr);
        EXPECT_EQ(record->placement.scale, 1.0f);

        // The object's place and yaw composed with its root's move from the base pose, which is none.
        const int root = c.model->surfs[0].vertList[0].boneOffset / 64;
        ASSERT_EQ(root, 0);
        const float* baseQuat = c.model->baseMat[root].quat;
        const float* baseTrans = c.model->baseMat[root].trans;
        const float half = 0.5f * c.yaw * 3.14159265f / 180.0f;
        const float yawQuat[4] = {0.0f, 0.0f, std::sin(half), std::cos(half)};
        const Vec3 baseAt = Rotate(yawQuat, baseTrans);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(record->placement.base.origin[k], c.origin[k] - baseAt.v[k], 1e-3f) << k;
        const float probe[3] = {0.3f, -0.5f, 0.8f};
        const Vec3 expected = Rotate(yawQuat, Conjugated(baseQuat, probe).v);
        const Vec3 placed = Rotate(record->placement.base.quat, probe);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(placed.v[k], expected.v[k], 1e-5f) << k;

        // No skinning for an object all of whose surfaces are rigid: no vertex skinned, no work memory.
        EXPECT_EQ(vrxPerfInfo.SkinVerts, skinnedBefore);
        EXPECT_EQ(vrxRenderWorkPos, workBefore);
        ++number;
    }
}
} // namespace

namespace
{
// The renderer's default material, as start-up loads it with the built-ins, and the configuration's
// entity numbers, for the time of a test.
struct SceneEntityConfig
{
    SceneEntityConfig()
    {
        defaultMaterial.info.sortKey = 24;
        defaultMaterial.info.drawSurf = R_MaterialTemplateKey(24, 3, 0);
        rgm.defaultMaterial = &defaultMaterial;
        gfxCfg.entCount = 2048;
        gfxCfg.entnumNone = 1023;
    }
    ~SceneEntityConfig()
    {
        gfxCfg = savedCfg;
        rgm.defaultMaterial = savedDefault;
    }
    SceneEntityConfig(const SceneEntityConfig&) = delete;
    SceneEntityConfig& operator=(const SceneEntityConfig&) = delete;
    GfxConfiguration savedCfg = gfxCfg;
    Material* savedDefault = rgm.defaultMaterial;
    Material defaultMaterial = {};
};
} // namespace

namespace
{
// Points every surface of the model at one material while it lives, and back at its own after.
class SurfaceMaterialOverride
{
  public:
    SurfaceMaterialOverride(XModel* model, Material* material)
        : model_(model), saved_(model->materialHandles, model->materialHandles + model->numsurfs)
    {
        for (int s = 0; s < model->numsurfs; ++s)
            model->materialHandles[s] = material;
    }
    ~SurfaceMaterialOverride()
    {
        std::copy(saved_.begin(), saved_.end(), model_->materialHandles);
    }
    SurfaceMaterialOverride(const SurfaceMaterialOverride&) = delete;
    SurfaceMaterialOverride& operator=(const SurfaceMaterialOverride&) = delete;

  private:
    XModel* model_;
    std::vector<Material*> saved_;
};

// The yard soldier through the frame's visibility: linked into the one cell of a world, found by the
// cell's command (bounded by his bones, posed and skinned there, not ahead), seen by view 0 after the walk
// and given his camera draw surface in the entity stage of his material's region. He is drawn here in the
// test's own material, whose region it sets.
TEST_F(RYardModelsTest, ASoldierInAVisibleCellIsBoundedSkinnedAndGetsHisCameraDrawSurface)
{
    ASSERT_NE(soldier_, nullptr);
    TestWorld world;
    SceneEntityConfig config;
    Material& defaultMaterial = config.defaultMaterial;
    const SurfaceMaterialOverride drawnIn(soldier_, &defaultMaterial);
    std::memset(static_cast<void*>(dpvsGlob.views), 0, sizeof(dpvsGlob.views));
    std::memset(dpvsGlob.entVisBits[0], 0, (gfxCfg.entCount >> 3) & ~3u);
    const unsigned int stages[3] = {DRAWSURF_STAGE_ENT_LIGHT, DRAWSURF_STAGE_ENT_DECAL,
                                    DRAWSURF_STAGE_ENT_EMISSIVE};
    // Lit, decal and emissive: the key goes to the region's stage.
    for (uint8_t region = 0; region < 3; ++region)
    {
        SCOPED_TRACE(static_cast<int>(region));
        defaultMaterial.cameraRegion = region;
        R_ClearScene(0);
        frontEndDataOut->surfPos = 0;
        CL_ResetSkeletonCache(0);
        ViewOffset(0.0f, 0.0f, 0.0f);
        const float origin[3] = {460.0f, -100.0f, 8.0f};
        centity_s& e = Entity(12, ET_ACTOR, soldier_, origin, 180.0f);
        e.pose.cullIn = 0;
        const float radius = DObjGetRadius(objects_[12]);
        R_LinkDObjEntity(0, 12, origin, radius);
        const float lightingOrigin[3] = {460.0f, -100.0f, 40.0f};
        R_AddDObjToScene(objects_[12], &e.pose, 12, RENDER_FLAG_SCENE_OBJECT, lightingOrigin, 0.0f, 0.0f,
                         0.0f, 0.0f, -1);
        ASSERT_EQ(scene->sceneDObjCount, 1);
        GfxSceneEntity& ent = scene->sceneDObj[0];
        ASSERT_EQ(ent.cull.state, uint32_t(CULL_STATE_NEW));

        R_FilterEntitiesIntoCells(0);
        DpvsDynamicCellCmd cell{nullptr, 0, 0, 0, 0};
        R_AddCellSceneEntSurfacesInFrustumCmd(&cell);
        EXPECT_EQ(scene->dpvs.entVisData[0][12], 1);
        ASSERT_EQ(ent.cull.state, CULL_STATE_DONE + 1u);
        EXPECT_EQ(e.pose.cullIn, 2) << "seen: skinned ahead next frame";
        // Bounded by his bones, within the box of his radius around his origin.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LT(ent.cull.mins[k], ent.cull.maxs[k]) << k;
            EXPECT_GE(ent.cull.mins[k], origin[k] - radius) << k;
            EXPECT_LE(ent.cull.maxs[k], origin[k] + radius) << k;
        }
        ASSERT_EQ(ent.cull.skinnedSurfs, frontEndDataOut->surfsBuffer);
        EXPECT_EQ(static_cast<const GfxModelSkinnedSurface*>(ent.cull.skinnedSurfs)->skinnedCachedOffset, 0);

        R_DrawAllDynEnt(nullptr);
        R_DrawAllSceneEnt(nullptr);
        EXPECT_EQ(scene->sceneDObjVisData[0][0], 1);
        EXPECT_EQ(ent.cull.state, CULL_STATE_DONE + 1u) << "skinned once";
        R_AddAllSceneEntSurfacesCamera(nullptr);

        for (uint8_t r = 0; r < 3; ++r)
        {
            const int expected = r == region ? 1 : 0;
            ASSERT_EQ(scene->drawSurfCount[stages[r]], expected) << static_cast<int>(r);
            if (!expected)
                continue;
            const GfxDrawSurf key = scene->drawSurfs[stages[r]][0];
            EXPECT_EQ(R_DrawSurfSurfType(key), uint32_t(SF_XMODEL_SKINNED));
            EXPECT_EQ(R_DrawSurfObjectId(key), 0u);
            EXPECT_EQ(R_DrawSurfPrimarySortKey(key), 24u);
        }
    }
}
} // namespace

// ---- the yard's render world ------------------------------------------------------------------------

namespace
{
using dpvs_grid::Vec3;

// The yard's render world from its zone, current while it lives (the zone cannot go while it is).
class YardWorld
{
  public:
    YardWorld()
    {
        R_LoadWorld("maps/sample_yard.d3dbsp", nullptr, 0);
        south = R_CellForPoint(SOUTH_ROOM);
        north = R_CellForPoint(NORTH_ROOM);
        yard = R_CellForPoint(YARD);
    }
    ~YardWorld() { rgp.world = nullptr; }
    YardWorld(const YardWorld&) = delete;
    YardWorld& operator=(const YardWorld&) = delete;

    static constexpr float SOUTH_ROOM[3] = {-744.0f, -8.0f, 80.0f};
    static constexpr float NORTH_ROOM[3] = {-744.0f, 448.0f, 80.0f};
    static constexpr float YARD[3] = {0.0f, 0.0f, 80.0f};
    int south = -1;
    int north = -1;
    int yard = -1;
};

// The cells the camera's walk found visible.
std::vector<int> VisibleCells()
{
    std::vector<int> cells;
    for (int c = 0; c < rgp.world->dpvsPlanes.cellCount; ++c)
        if (dpvsGlob.cellVisibleBits[c >> 5] & (1u << (c & 31)))
            cells.push_back(c);
    return cells;
}

// The surfaces a cell's box tree and cull groups hold.
std::set<int> CellSurfaces(int cell)
{
    const GfxWorld& world = *rgp.world;
    std::set<int> surfaces;
    auto add = [&](int start, int count)
    {
        for (int i = start; i < start + count; ++i)
            surfaces.insert(world.dpvs.sortedSurfIndex[i]);
    };
    const GfxCell& c = world.cells[cell];
    if (c.aabbTree)
        add(c.aabbTree->startSurfIndex, c.aabbTree->surfaceCount);
    for (int g = 0; g < c.cullGroupCount; ++g)
        add(world.dpvs.cullGroups[c.cullGroups[g]].startSurfIndex,
            world.dpvs.cullGroups[c.cullGroups[g]].surfaceCount);
    return surfaces;
}

// The camera's walk from an eye looking along forward, through the frame's own visibility commands.
void WalkFrom(const Vec3& eye, const Vec3& forward, GfxViewParms* params, float tanHalfFovY = 0.75f)
{
    *params = dpvs_grid::ViewAt(eye, forward, 1.0f, tanHalfFovY);
    R_SetupWorldSurfacesDpvs(params);
    R_AddWorldSurfacesDpvs(params, R_CellForPoint(eye.data()));
}
} // namespace

// From each room the walk sees the room and what its door, its doorway and its window show, and no more;
// a cell behind the eye or out of the frustum stays hidden. The rooms are open over their walls: an eye at
// their height with a narrow view sees only through the openings, a wide one or an eye above the walls
// sees over them too. The surfaces the walk marks all lie in visible cells, and each visible cell has some.
TEST_F(RYardModelsTest, FromEachRoomTheVisibleCellsAreTheRoomAndWhatItsOpeningsShow)
{
    YardWorld yard;
    ASSERT_GE(yard.south, 0);
    ASSERT_GE(yard.north, 0);
    ASSERT_GE(yard.yard, 0);
    ASSERT_EQ(std::set<int>({yard.south, yard.north, yard.yard}).size(), 3u);
    // Vertical half-angle tangents: one that keeps an eye 60 up in a room below the tops of its walls, and
    // the frame's own.
    constexpr float NARROW = 0.15f;
    constexpr float WIDE = 0.75f;
    const struct
    {
        const char* what;
        Vec3 eye;
        Vec3 forward;
        float tanHalfFovY;
        std::set<int> visible;
    } cases[] = {
        {"south room to the door", {-700, 0, 60}, {1, 0, 0}, NARROW, {yard.south, yard.yard}},
        {"south room to the doorway", {-720, 0, 60}, {0, 1, 0}, NARROW, {yard.south, yard.north}},
        {"south room to its back wall", {-600, 0, 60}, {-1, 0, 0}, NARROW, {yard.south}},
        {"south room to its back wall, over it", {-600, 0, 60}, {-1, 0, 0}, WIDE, {yard.south, yard.yard}},
        {"north room to the window", {-700, 440, 60}, {1, 0, 0}, NARROW, {yard.north, yard.yard}},
        {"north room to its north wall", {-900, 440, 60}, {0, 1, 0}, NARROW, {yard.north}},
        {"yard to the door", {-200, 0, 60}, {-1, 0, 0}, NARROW, {yard.yard, yard.south}},
        {"yard away from the rooms", {0, 0, 60}, {1, 0, 0}, WIDE, {yard.yard}},
        {"over the rooms' walls", {-300, 0, 240}, {-1, 0, -0.4f}, WIDE, {yard.yard, yard.south, yard.north}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GfxViewParms params;
        uint8_t* marks = rgp.world->dpvs.surfaceVisData[0];
        std::memset(marks, 0, rgp.world->dpvs.surfaceCount);
        WalkFrom(c.eye, c.forward, &params, c.tanHalfFovY);
        const std::vector<int> visible = VisibleCells();
        EXPECT_EQ(std::set<int>(visible.begin(), visible.end()), c.visible);
        std::set<int> seeable;
        for (int cell : visible)
        {
            const std::set<int> surfaces = CellSurfaces(cell);
            seeable.insert(surfaces.begin(), surfaces.end());
            EXPECT_TRUE(std::any_of(surfaces.begin(), surfaces.end(), [&](int s) { return marks[s] != 0; }))
                << "no surface of cell " << cell << " marked";
        }
        for (unsigned int s = 0; s < rgp.world->dpvs.surfaceCount; ++s)
        {
            EXPECT_TRUE(!marks[s] || seeable.count(static_cast<int>(s))) << "surface " << s << " of a hidden cell";
        }
        for (int cell : visible)
            for (int p = 0; p < rgp.world->cells[cell].portalCount; ++p)
            {
                const GfxPortalWritable& w = rgp.world->cells[cell].portals[p].writable;
                EXPECT_FALSE(w.isQueued);
                EXPECT_EQ(w.hullPoints, nullptr);
            }
    }
}

// Walking from the south room through the door into the yard, the camera's cell is the room up to the
// door's plane and the yard past it, changing once.
TEST_F(RYardModelsTest, WalkingThroughTheDoorChangesTheCameraCellOnce)
{
    YardWorld yard;
    const GfxCell& room = rgp.world->cells[yard.south];
    const GfxPortal* door = nullptr;
    for (int p = 0; p < room.portalCount; ++p)
        if (room.portals[p].cell == &rgp.world->cells[yard.yard] && room.portals[p].plane.coeffs[0] != 0.0f)
            door = &room.portals[p]; // not the open top
    ASSERT_NE(door, nullptr);
    int changes = 0;
    int last = yard.south;
    for (float x = -700.0f; x <= -200.0f; x += 4.0f)
    {
        const float eye[3] = {x, 0.0f, 60.0f};
        const float* c = door->plane.coeffs;
        const bool pastTheDoor = c[0] * eye[0] + c[1] * eye[1] + c[2] * eye[2] + c[3] > 0.0f;
        const int cell = R_CellForPoint(eye);
        EXPECT_EQ(cell, pastTheDoor ? yard.yard : yard.south) << x;
        changes += cell != last;
        last = cell;
    }
    EXPECT_EQ(changes, 1);
}

// Two soldiers linked into the yard's cells: from the south room looking out of the door, the one in the
// yard in front of it is in a visible cell, seen, bounded, skinned and given his camera draw surface; the
// one in the north room, whose cell no portal in view shows, is never tested and stays unseen.
TEST_F(RYardModelsTest, TheSoldierThroughTheDoorIsDrawnAndTheOneNoPortalShowsIsCulled)
{
    ASSERT_NE(soldier_, nullptr);
    YardWorld yard;
    SceneEntityConfig config;
    StartScene();

    const float inView[3] = {-300.0f, 0.0f, 0.0f};
    const float hidden[3] = {-744.0f, 448.0f, 0.0f};
    for (int number : {12, 13})
    {
        const float* origin = number == 12 ? inView : hidden;
        centity_s& e = Entity(number, ET_ACTOR, soldier_, origin, 180.0f);
        e.pose.cullIn = 0;
        R_LinkDObjEntity(0, number, origin, DObjGetRadius(objects_[number]));
        const float lightingOrigin[3] = {origin[0], origin[1], 40.0f};
        R_AddDObjToScene(objects_[number], &e.pose, number, RENDER_FLAG_SCENE_OBJECT, lightingOrigin, 0.0f,
                         0.0f, 0.0f, 0.0f, -1);
    }
    ASSERT_EQ(scene->sceneDObjCount, 2);
    R_FilterEntitiesIntoCells(0);

    GfxViewParms params;
    WalkFrom({-700, 0, 60}, {1, 0, 0}, &params, 0.15f);
    EXPECT_EQ(VisibleCells(), (std::vector<int>{std::min(yard.south, yard.yard), std::max(yard.south, yard.yard)}));
    EXPECT_EQ(scene->dpvs.entVisData[0][12], 1);
    EXPECT_EQ(scene->dpvs.entVisData[0][13], 0);
    EXPECT_EQ(cg_entitiesArray[0][12].pose.cullIn, 2) << "seen: skinned ahead next frame";
    EXPECT_EQ(cg_entitiesArray[0][13].pose.cullIn, 0);

    R_DrawAllDynEnt(nullptr);
    R_DrawAllSceneEnt(nullptr);
    const GfxSceneEntity& seen = scene->sceneDObj[0];
    const GfxSceneEntity& culled = scene->sceneDObj[1];
    EXPECT_EQ(scene->sceneDObjVisData[0][0], 1);
    EXPECT_EQ(scene->sceneDObjVisData[0][1], 0);
    EXPECT_EQ(seen.cull.state, CULL_STATE_DONE + 1u);
    EXPECT_NE(seen.cull.skinnedSurfs, nullptr);
    EXPECT_EQ(culled.cull.skinnedSurfs, nullptr) << "never skinned";
    R_AddAllSceneEntSurfacesCamera(nullptr);
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_LIGHT], 1);
    EXPECT_EQ(R_DrawSurfSurfType(scene->drawSurfs[DRAWSURF_STAGE_ENT_LIGHT][0]), uint32_t(SF_XMODEL_SKINNED));
}

// ---- the yard's world effects: levels of detail, static models, the pool, the flag, the light grid ------

namespace
{
// The yard's static model of a model name, or -1.
int StaticModelNamed(const char* name)
{
    const GfxWorldDpvsStatic& dpvs = rgp.world->dpvs;
    for (unsigned int m = 0; m < dpvs.smodelCount; ++m)
        if (std::strcmp(dpvs.smodelDrawInsts[m].model->name, name) == 0)
            return int(m);
    return -1;
}

// Whether a surface of the world's levels of detail draws, and its fade byte: -1 when it does not.
int LodSurfaceFade(unsigned int lodInfo)
{
    const GfxWorld& w = *rgp.world;
    const int surface = int(w.dpvs.sortedSurfIndex[w.worldLodSurfaces[w.worldLodInfos[lodInfo].firstSurf]]);
    int fade = 0;
    return R_WorldLod_GetFadeForDrawSurf(surface, fade, 0) ? fade : -1;
}
} // namespace

// Walking up to the sandbags from beyond their chain's last distance at 60 frames a second: the heap fades
// in over a second as the eye comes within 1,600 units, and inside 640 the five bags fade in over a second
// as the heap fades out. A frame's fade is the surfaces' byte; 0 draws them whole.
TEST_F(RYardModelsTest, TheSandbagsSwitchLevelsAsTheEyeWalksUpFadingForASecond)
{
    YardWorld yard;
    ASSERT_EQ(rgp.world->worldLodChainCount, 1);
    ASSERT_EQ(rgp.world->worldLodInfoCount, 2u);
    const float* bags = rgp.world->worldLodChains[0].origin;
    struct Frame
    {
        float distance;
        int near, far; // the bags' fade and the heap's
    };
    std::vector<Frame> frames;
    for (int frame = 0; frame < 600; ++frame)
    {
        const float eye[3] = {bags[0] - 1800.0f + 3.0f * float(frame), bags[1], 60.0f};
        R_WorldLod_FrameUpdate(float(frame) / 60.0f, eye, 0);
        frames.push_back({bags[0] - eye[0], LodSurfaceFade(0), LodSurfaceFade(1)});
    }
    // Frames of each kind: neither drawn, one fading, one whole, both drawn (the cross-fade).
    int neither = 0, heapFading = 0, heapWhole = 0, crossFade = 0, bagsWhole = 0;
    for (const Frame& f : frames)
    {
        neither += f.near < 0 && f.far < 0;
        heapFading += f.near < 0 && f.far > 0;
        heapWhole += f.near < 0 && f.far == 0;
        crossFade += f.near >= 0 && f.far >= 0;
        bagsWhole += f.near == 0 && f.far < 0;
        if (f.distance > 1601.0f)
        {
            EXPECT_TRUE(f.near < 0 && f.far < 0) << f.distance;
        }
        if (f.distance < 1599.0f && f.distance > 641.0f)
        {
            EXPECT_LT(f.near, 0) << f.distance;
        }
    }
    EXPECT_GT(neither, 0);
    EXPECT_NEAR(heapFading, 60, 2) << "the heap fades in for a second";
    EXPECT_GT(heapWhole, 0);
    EXPECT_NEAR(crossFade, 60, 2) << "the bags fade in over a second as the heap fades out";
    EXPECT_GT(bagsWhole, 0);
    EXPECT_EQ(frames.back().near, 0);
    EXPECT_LT(frames.back().far, 0);
}

// The flag's pole, first seen from beyond its cull distance, is not drawn; walking up to it at 60 frames
// a second, it fades in over a second once within 1,200 units and then stays whole.
TEST_F(RYardModelsTest, AStaticModelFadesInAsTheEyeComesWithinItsCullDistance)
{
    YardWorld yard;
    const int pole = StaticModelNamed("sample_yard_flagpole");
    ASSERT_GE(pole, 0);
    const GfxStaticModelDrawInst& inst = rgp.world->dpvs.smodelDrawInsts[pole];
    ASSERT_EQ(inst.cullDist, 1200.0f);
    rg.correctedLodParms[0] = GFX_LOD_PARMS_UNSET;
    int hidden = 0, fadingIn = 0, whole = 0, order = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        const float distance = 1500.0f - 3.0f * float(frame);
        GfxViewParms params;
        const Vec3 eye = {inst.origin[0], inst.origin[1] + distance, inst.origin[2]};
        WalkFrom(eye, {0, -1, 0}, &params);
        std::memcpy(rg.correctedLodParms[0].origin, eye.data(), sizeof(rg.correctedLodParms[0].origin));
        ASSERT_TRUE(rgp.world->dpvs.smodelVisData[0][pole]) << distance;
        scene->def.floatTime = float(frame) / 60.0f;
        frontEndDataOut->primDrawSurfPos = 0;
        R_AddAllStaticModelSurfacesCamera(0);
        const int state = inst.lodFade & 0x1F;
        // Hidden, then fading in, then whole: each kind of frame after the one before.
        const int kind = state == 8 ? 1 : state == 1 ? 2 : 0;
        EXPECT_GE(kind, order) << distance;
        order = std::max(order, kind);
        hidden += kind == 0;
        fadingIn += kind == 1;
        whole += kind == 2;
        if (distance > 1201.0f)
        {
            EXPECT_EQ(kind, 0) << distance;
        }
    }
    EXPECT_GT(hidden, 0);
    EXPECT_NEAR(fadingIn, 60, 2);
    EXPECT_GT(whole, 0);
}

// Near the pool its cell moves with the waves, its heights changing from frame to frame; from the rooms
// it is the flat quad at sea level.
TEST_F(RYardModelsTest, ThePoolIsAnimatedNearTheEyeAndFlatFarOff)
{
    PMem_Init();
    R_SimpleWaterInit();
    YardWorld yard;
    const GfxSimpleWaterData& water = rgp.world->simpleWaterData;
    ASSERT_GE(water.numCells, 1);
    ASSERT_EQ(water.numWaveGens, 2);
    const GfxSimpleWaterCell& cell = water.cells[0];
    const float middle[3] = {0.5f * (cell.mins[0] + cell.maxs[0]), 0.5f * (cell.mins[1] + cell.maxs[1]), 60.0f};
    const float room[3] = {YardWorld::SOUTH_ROOM[0], YardWorld::SOUTH_ROOM[1], 60.0f};
    EXPECT_EQ(R_SimpleWaterAnimLodLevel(water, &cell, middle), ANIMLOD_ANIMATED);
    EXPECT_EQ(R_SimpleWaterAnimLodLevel(water, &cell, room), ANIMLOD_NONE);
    auto source = std::make_unique<GfxCmdBufSourceState>();
    GfxMatrix matrix;
    const GfxDrawSurf key = R_DrawSurfSet(0, DRAWSURF_OBJECT_ID, 0u);
    auto heights = [&](const float* eye, float time)
    {
        std::memcpy(source->eyeOffset, eye, 3 * sizeof(float));
        source->eyeOffset[3] = 1.0f;
        source->input.consts[CONST_SRC_CODE_GAMETIME][3] = time;
        const GfxWiiSurface* surf = R_SimpleWaterBuildCell(key, source.get(), &matrix);
        std::vector<uint16_t> z;
        if (!surf)
            return z;
        const uint8_t* base = static_cast<const uint8_t*>(surf->vtxDef->Components[0].Base);
        if (base == R_SimpleWaterTemplates().simpleVertexArray)
            return z; // the shared flat quad
        for (int v = 0; v < SIMPLE_WATER_GRID_SIDE * SIMPLE_WATER_GRID_SIDE; ++v)
            z.push_back(uint16_t(base[6 * v + 4] << 8 | base[6 * v + 5]));
        return z;
    };
    const std::vector<uint16_t> now = heights(middle, 1.0f), later = heights(middle, 1.25f);
    ASSERT_EQ(now.size(), size_t(SIMPLE_WATER_GRID_SIDE * SIMPLE_WATER_GRID_SIDE));
    EXPECT_NE(now, later);
    EXPECT_NE(*std::min_element(now.begin(), now.end()), *std::max_element(now.begin(), now.end()));
    EXPECT_TRUE(heights(room, 1.0f).empty());
}

// The yard's flag as its map stands it, a script model by the south wall: added through the scene as a
// model of its own, seen from the yard looking south and given its camera draw surface in the entity stage
// as a waving flag. The record that surface names is the flag's cloth, which the flag walk animates: at
// two game times the vertices at the pole stay where they are stored and those at the far edge move.
TEST_F(RYardModelsTest, TheYardsFlagSeenFromTheYardIsDrawnAsAWavingFlag)
{
    XModel* flag = Find("sample_yard_flag");
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->numsurfs, 1);
    YardWorld yard;
    SceneEntityConfig config;
    StartScene();

    const float origin[3] = {2.0f, -980.0f, 0.0f};
    constexpr int NUMBER = 14;
    centity_s& e = Entity(NUMBER, ET_SCRIPTMOVER, flag, origin, 0.0f);
    R_LinkDObjEntity(0, NUMBER, origin, DObjGetRadius(objects_[NUMBER]) + 16.0f);
    const float lightingOrigin[3] = {origin[0], origin[1], origin[2] + 4.0f};
    R_AddDObjToScene(objects_[NUMBER], &e.pose, NUMBER, 0, lightingOrigin, 0.0f, 0.0f, 0.0f, 0.0f, -1);
    ASSERT_EQ(scene->sceneModelCount, 1);
    ASSERT_EQ(scene->sceneDObjCount, 0);
    R_FilterEntitiesIntoCells(0);

    GfxViewParms params;
    WalkFrom({48, -500, 100}, {0, -1, 0}, &params);
    R_DrawAllDynEnt(nullptr);
    R_DrawAllSceneEnt(nullptr);
    EXPECT_EQ(scene->sceneModelVisData[0][0], 1);
    R_AddAllSceneEntSurfacesCamera(nullptr);
    ASSERT_EQ(scene->drawSurfCount[DRAWSURF_STAGE_ENT_LIGHT], 1);
    const GfxDrawSurf key = scene->drawSurfs[DRAWSURF_STAGE_ENT_LIGHT][0];
    ASSERT_EQ(R_DrawSurfSurfType(key), uint32_t(SF_SIMPLE_FLAG));
    auto* record =
        reinterpret_cast<GfxModelRigidSurface*>(frontEndDataOut->surfsBuffer + 4 * R_DrawSurfObjectId(key));
    ASSERT_EQ(record->surf.xsurf, &flag->surfs[0]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(record->placement.base.origin[k], origin[k], 1e-3f) << k;

    // The cloth's positions at a game time: 9 columns from the pole along +x, 6 rows up, each vertex three
    // stored floats.
    auto positions = [&](float t)
    {
        auto source = std::make_unique<GfxCmdBufSourceState>();
        source->input.consts[CONST_SRC_CODE_GAMETIME][3] = t;
        GfxCmdBufContext context{source.get(), nullptr};
        GfxWiiSurface* cloth = &record->surf.xsurf->wiiSurf;
        const vrxVtxDef* out = CreateSimpleFlagVtxDef(cloth, &context);
        EXPECT_NE(out, cloth->vtxDef) << "drawn still";
        std::vector<float> xyz(9 * 6 * 3);
        if (out == cloth->vtxDef)
            return xyz;
        const auto* p = static_cast<const uint8_t*>(out->Components[0].Base);
        for (size_t i = 0; i < xyz.size(); ++i)
        {
            uint32_t word;
            std::memcpy(&word, p + 4 * i, 4);
            xyz[i] = std::bit_cast<float>(__builtin_bswap32(word));
        }
        return xyz;
    };
    const std::vector<float> early = positions(1.0f), late = positions(1.25f);
    float moved = 0.0f;
    for (int r = 0; r < 6; ++r)
    {
        const size_t pole = 3 * size_t(r * 9), edge = 3 * size_t(r * 9 + 8);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(early[pole + size_t(k)], late[pole + size_t(k)]) << "row " << r << " axis " << k;
            EXPECT_EQ(early[edge + size_t(k)] == late[edge + size_t(k)], k != 1) << "row " << r << " axis " << k;
        }
        EXPECT_EQ(early[pole + 1], 0.0f) << "row " << r;
        moved = std::max(moved, std::fabs(early[edge + 1] - late[edge + 1]));
    }
    EXPECT_GT(moved, 1.0f);
}
