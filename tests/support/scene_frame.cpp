// A representative back-end frame over a fixture world: every surface type in the camera's lists, a
// shadowable light, shadow-cookie casters, fog and 2-D commands.
#include "support/scene_frame.h"

#include "core/com_config.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/vi/vi.h"
#include "platform/sys_main.h"
#include "render/r_drawsurf.h"
#include "render/r_init.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "render/r_world.h"
#include "render/r_xsurface.h"
#include "render_back/rb_db.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_inputs.h"
#include "render_back/rb_state.h"
#include "render_back/render_back.h"
#include "support/gfx_defaults.h"
#include "support/static_pools.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_fifo.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_ring.h"
#include "vrx/vrx_tev.h"

#include <cassert>
#include <cstring>
#include <iterator>

namespace
{
// World surfaces, static-model instances and simple-water cells of one set.
constexpr int SET_SURFACES = 5;
constexpr int SET_SMODELS = 3;
constexpr int WATER_CELLS = 4;
// Sets past this many draw the records (surface buffer, code meshes, clouds, entities) of an earlier set:
// the back end reads each record as often as a key names it, and the buffers keep their front-end sizes.
constexpr int RECORD_SETS = 32;
constexpr int ENTITIES = 8;

// The frame's one triangle: three positions, three skinned vertices (position and normal interleaved) and
// a display list drawing the positions by 16-bit index, in memory the pipe sees.
constexpr size_t POSITIONS_AT = 0;
constexpr size_t SKINNED_AT = 64;
constexpr size_t LIST_AT = 160;
constexpr size_t LIST_BYTES = 32;
alignas(32) uint8_t s_geometry[LIST_AT + LIST_BYTES];

void PutBigFloat(uint8_t* at, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    at[0] = uint8_t(u >> 24);
    at[1] = uint8_t(u >> 16);
    at[2] = uint8_t(u >> 8);
    at[3] = uint8_t(u);
}

void WriteGeometry()
{
    const float corners[3][3] = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
    memset(s_geometry, 0, sizeof(s_geometry));
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k)
        {
            PutBigFloat(s_geometry + POSITIONS_AT + 12 * v + 4 * k, corners[v][k]);
            PutBigFloat(s_geometry + SKINNED_AT + 24 * v + 4 * k, corners[v][k]);
            PutBigFloat(s_geometry + SKINNED_AT + 24 * v + 12 + 4 * k, k == 2 ? 1.0f : 0.0f);
        }
    const uint8_t triangle[9] = {0x90, 0, 3, 0, 0, 0, 1, 0, 2};
    memcpy(s_geometry + LIST_AT, triangle, sizeof(triangle));
    GXHostRegisterGpuRange(s_geometry, sizeof(s_geometry), "scene frame geometry");
}

// Positions of three float components by 16-bit index, the formats of format 0 wholly the definition's.
void OneTriangle(vrxVtxDef* def, vrxComponent* components, uint16_t count)
{
    def->VatA = 0x9; // position xyz, F32
    def->MaskA = def->MaskB = def->MaskC = 0xFFFFFFFFu;
    def->NComponents = count;
    def->Components = components;
    def->DisplayList = s_geometry + LIST_AT;
    def->DLSize = LIST_BYTES;
    def->VCD.vcd_lo = 3u << 9;
    def->nTriangles = 1;
}

GfxViewParms FrameViewParms()
{
    GfxViewParms view = {};
    const float origin[3] = {100.0f, -200.0f, 50.0f};
    // Forward +y, left -x, up +z.
    const float axis[3][3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    MatrixForViewer(view.viewMatrix.m, origin, axis);
    InfinitePerspectiveMatrix(view.projectionMatrix.m, 1.0f, 0.75f, 4.0f);
    MatrixMultiply44(view.viewMatrix.m, view.projectionMatrix.m, view.viewProjectionMatrix.m);
    MatrixInverse44(view.viewProjectionMatrix.m, view.inverseViewProjectionMatrix.m);
    for (int k = 0; k < 3; ++k)
        view.origin[k] = origin[k];
    view.origin[3] = 1.0f;
    memcpy(view.axis, axis, sizeof(axis));
    view.depthHackNearClip = 0.5f;
    view.zNear = 4.0f;
    return view;
}

GfxScaledPlacement Placement(float x, float y, float z, float scale = 1.0f)
{
    GfxScaledPlacement p = {};
    p.base.quat[3] = 1.0f;
    p.base.origin[0] = x;
    p.base.origin[1] = y;
    p.base.origin[2] = z;
    p.scale = scale;
    return p;
}

// The materials of the frame, by sorted index. ORDER KIND: kKindNames.
enum KindId
{
    KIND_WORLD,
    KIND_WORLD_B,
    KIND_MODEL,
    KIND_MODEL_B,
    KIND_SKIN,
    KIND_FLAG,
    KIND_WATER,
    KIND_EFFECT,
    KIND_CLOUD,
    KIND_GLOW,
    KIND_CASTER,
    KIND_COUNT
};

struct KindNames
{
    const char* material;
    const char* lit; // the technique of the lit and decal lists
    uint32_t primarySortKey;
};
// Names that bind the table's rows: lit world, lit model, skinned, flag, water, vertex-coloured effects,
// particle clouds, the additive effect and the cookie caster.
const KindNames kKindNames[] = {
    {"frame_world", "lm_r0c0_w_sm3", 2},        {"frame_world_b", "lm_sm_b0c0_w_sm3", 2},
    {"frame_model", "lp_r0c0_m_sm3", 3},        {"frame_model_b", "lp_b0c0_nc_m_sm3", 3},
    {"frame_skin", "lp_skin_r0c0_m_sm3", 3},    {"frame_flag", "lp_flag_r0c0_m_sm3", 3},
    {"frame_water", "water_custom_wii", 4},     {"frame_effect", "effect", 6},
    {"frame_cloud", "particle_cloud", 7},       {"frame_glow", "effect_add", 8},
    {"frame_caster", "shadowcookie_caster", 1},
};
static_assert(std::size(kKindNames) == KIND_COUNT);

// Technique types a frame's lists ask for, and the technique each kind answers them with.
struct TechSlot
{
    int techType;
    const char* name; // null: the kind's lit technique
};
const TechSlot kTechSlots[] = {
    {TECHNIQUE_LIT, nullptr},
    {TECHNIQUE_LIT_FADE, nullptr},
    {TECHNIQUE_EMISSIVE, nullptr},
    {TECHNIQUE_UNLIT, "vertcol_simple"},
    {TECHNIQUE_DEBUG_BUMPMAP, "vertcol_simple_fog"},
    {TECHNIQUE_SHADOWCOOKIE_CASTER, nullptr},
};
constexpr int TECH_SLOTS = int(std::size(kTechSlots));
} // namespace

void SceneFrame_StartRenderer()
{
    GXHostResetForTest();
    RB_ForgetPipeForTest();
    vrxFifoResetForTest();
    vrxRegCacheResetForTest();
    vrxPEResetForTest();
    vrxTevResetForTest();
    // A process's first frame finds the fog allowed for objects and blends (a frame before leaves it off
    // for objects, and the scene's start then sets no fog), and the device with no viewport yet (the
    // shadow cookie clamps its scissor to the one a frame before left).
    g_fogObjectDisable = 0;
    g_fogBlendDisable = 0;
    gWiiDevice = {};
    StaticPools_ResetPhysicalMemory();
    vrxRingResetForTest();
    Sys_InitRenderWork();
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    GfxDefaults_Load();
    vidConfig_t out = {};
    R_BeginRegistration(&out);
    // The host makes its retrace worker's record at the first wait for a retrace in the process.
    VIWaitForRetrace();
}

void SceneFrame_StopRenderer()
{
    R_Shutdown(0);
    GfxDefaults_Unload();
    vrxRingResetForTest();
    RB_ForgetPipeForTest();
    GXHostResetForTest();
}

struct SceneFrame::Kind
{
    Material material{};
    MaterialTechniqueSet set{};
    MaterialTechnique techniques[TECH_SLOTS]{};
    MaterialPass pass{};
    MaterialVertexShader shader{"frame_vs", nullptr};
    GfxStateBits bits{{0x18004800, 0x2}};
    GfxImage colorImage{};
    MaterialTextureDef texture{};
};

SceneFrame::SceneFrame(const SceneFrameSize& size, SceneFrameSetUps setUps, GfxDrawSceneMethod method)
    : method_(method), sets_(size.sets)
{
    assert(size.sets >= 1);
    savedMethod_ = gfxDrawMethod;
    for (int i = 0; i < int(std::size(savedSorted_)); ++i)
        savedSorted_[i] = rgm.sortedMaterials[i];
    savedPrimaryLightCount_ = comWorld.primaryLightCount;
    savedFogSet_ = g_fogSet;

    gfxDrawMethod.drawScene = method;
    if (method == GFX_DRAW_SCENE_FULLBRIGHT)
        gfxDrawMethod.baseTechType = gfxDrawMethod.emissiveTechType = TECHNIQUE_UNLIT;
    else if (method == GFX_DRAW_SCENE_DEBUGSHADER)
        gfxDrawMethod.baseTechType = gfxDrawMethod.emissiveTechType = TECHNIQUE_DEBUG_BUMPMAP;
    else
    {
        gfxDrawMethod.baseTechType = TECHNIQUE_LIT;
        gfxDrawMethod.emissiveTechType = TECHNIQUE_EMISSIVE;
    }

    WriteGeometry();
    BuildWorld();
    BuildMaterials(setUps);

    GfxBackEndData* data = scene_.Data();
    view_ = scene_.Frame().AddView();
    GfxViewInfo& v = *view_;
    v.viewParms = FrameViewParms();
    v.sceneDef = {1500, 1.5f, {0.0f, 0.0f, 0.0f}};
    v.sceneViewport = {0, 0, 640, 480};
    v.displayViewport = {0, 0, 640, 480};
    v.scissorViewport = {16, 8, 600, 460};
    v.sunVisibility = 1.0f;
    for (int i = 0; i < ENTITIES; ++i)
        scene_.AddEntity(i == 1 ? 0x2u : 0u, i == 2 ? 0.25f : 0.0f, 0.0f, i == 3 ? 0.5f : 0.0f);
    BuildLight();

    std::vector<GfxDrawSurf> lit, decal, emissive, casters;
    for (int s = 0; s < size.sets; ++s)
        AddSet(s, lit, decal, emissive, casters);
    v.litInfo = List(lit, gfxDrawMethod.baseTechType);
    v.litInfo.light = &spot_;
    v.decalInfo = List(decal, gfxDrawMethod.baseTechType);
    v.emissiveInfo = List(emissive, gfxDrawMethod.emissiveTechType);
    ShadowCookieInfo& cookie = v.shadowCookieInfo;
    cookie.casterInfo = List(casters, TECHNIQUE_SHADOWCOOKIE_CASTER);
    cookie.casterInfo.cameraView = 0;
    cookie.casterCount = int(casters.size());
    cookie.mins[0] = cookie.mins[1] = -64.0f;
    cookie.maxs[0] = cookie.maxs[1] = 64.0f;
    cookie.maxs[2] = 32.0f;

    // Fog from 200 units, thin, of a warm grey (stored blue, green, red, alpha).
    data->fogSettings.color.array[0] = 96;
    data->fogSettings.color.array[1] = 112;
    data->fogSettings.color.array[2] = 128;
    data->fogSettings.color.array[3] = 255;
    data->fogSettings.fogStart = 200.0f;
    data->fogSettings.density = 0.5f;

    Add2D(size.twoDCommands);
}

SceneFrame::~SceneFrame()
{
    gfxDrawMethod = savedMethod_;
    for (int i = 0; i < int(std::size(savedSorted_)); ++i)
        rgm.sortedMaterials[i] = savedSorted_[i];
    comWorld.primaryLightCount = savedPrimaryLightCount_;
    g_fogSet = static_cast<unsigned char>(savedFogSet_);
}

void SceneFrame::BuildWorld()
{
    world_ = std::make_unique<BackEndWorld>(3, unsigned(sets_ * SET_SURFACES), unsigned(sets_ * SET_SMODELS));
    OneTriangle(&rigidDef_, &rigidComponent_, 1);
    rigidComponent_ = {9, 0, 12, s_geometry + POSITIONS_AT};
    OneTriangle(&skinnedDef_, skinnedComponents_, 2);
    skinnedComponents_[0] = {9, 0, 24, nullptr};
    skinnedComponents_[1] = {10, 12, 24, nullptr};
    for (XSurface& s : rigidSurf_)
        s.wiiSurf.vtxDef = &rigidDef_;
    for (XSurface& s : smodelSurf_)
        s.wiiSurf.vtxDef = &rigidDef_;
    skinnedSurf_.deformed = true;
    skinnedSurf_.wiiSurf.vtxDef = &skinnedDef_;

    // Lightmaps 0, 0, 1, 1, 2 in each set; the last surface is the decal list's.
    const uint8_t lightmaps[SET_SURFACES] = {0, 0, 1, 1, 2};
    for (int s = 0; s < sets_; ++s)
        for (int i = 0; i < SET_SURFACES; ++i)
        {
            GfxSurface& surface = world_->Surface(unsigned(s * SET_SURFACES + i));
            surface.lightmapIndex = lightmaps[i];
            surface.wiiSurf.vtxDef = &rigidDef_;
        }
    for (int m = 0; m < sets_ * SET_SMODELS; ++m)
    {
        GfxStaticModelDrawInst& inst = world_->SModel(unsigned(m));
        inst.origin[0] = float(m % 16) * 40.0f;
        inst.origin[1] = 300.0f + float(m / 16) * 40.0f;
        inst.cachedLightSettingIndex = m % SET_SMODELS == 1 ? 2 : 0xFFFF;
    }

    // Open water far from the eye, drawn as its plain cell.
    waterCells_.resize(WATER_CELLS);
    waterVis_.assign(WATER_CELLS, 1);
    for (int c = 0; c < WATER_CELLS; ++c)
    {
        GfxSimpleWaterCell& cell = waterCells_[size_t(c)];
        cell.mins[0] = 4000.0f + 256.0f * float(c);
        cell.mins[1] = 4000.0f;
        cell.maxs[0] = cell.mins[0] + 256.0f;
        cell.maxs[1] = cell.mins[1] + 256.0f;
        cell.maxs[2] = 8.0f;
    }
    GfxSimpleWaterData& water = world_->World()->simpleWaterData;
    water.numCells = WATER_CELLS;
    water.cells = waterCells_.data();
    water.cellVisData = waterVis_.data();
    water.animFadeBegin = 500.0f;
    water.animFadeEnd = 1000.0f;
    water.minAlpha = 0.25f;
    water.maxAlpha = 1.0f;
    water.maxAlphaDepth = 64.0f;
    water.cullDist = 10000.0f;
}

void SceneFrame::BuildMaterials(SceneFrameSetUps setUps)
{
    const uint32_t colorMap = R_HashString("colorMap");
    for (int k = 0; k < KIND_COUNT; ++k)
    {
        kinds_.push_back(std::make_unique<Kind>());
        Kind& kind = *kinds_.back();
        kind.pass.vertexShader = &kind.shader;
        kind.texture.nameHash = colorMap;
        kind.texture.samplerState = 0x01;
        kind.texture.u.image = &kind.colorImage;
        Material& m = kind.material;
        m.info.name = kKindNames[k].material;
        m.info.sortKey = uint8_t(kKindNames[k].primarySortKey);
        m.techniqueSet = &kind.set;
        m.stateBitsCount = 1;
        m.stateBitsTable = &kind.bits;
        m.textureCount = 1;
        m.textureTable = &kind.texture;
        for (int t = 0; t < TECH_SLOTS; ++t)
        {
            MaterialTechnique& tech = kind.techniques[t];
            tech.name = kTechSlots[t].name ? kTechSlots[t].name : kKindNames[k].lit;
            tech.passCount = 1;
            tech.passArray = &kind.pass;
            if (setUps == SceneFrameSetUps::BOUND)
            {
                Load_MatSetupMaterialTechniqueWii(&tech.matSetup, &tech);
                Load_ObjSetupMaterialTechniqueWii(&tech.objSetup, &tech);
            }
            else
                tech.objSetup = ObjSetupLogTechnique()->objSetup;
            kind.set.techniques[kTechSlots[t].techType] = &tech;
            m.stateBitsEntry[kTechSlots[t].techType] = 0;
        }
        rgm.sortedMaterials[k] = &m;
    }
}

void SceneFrame::BuildLight()
{
    GfxBackEndData* data = scene_.Data();
    GfxViewInfo& v = *view_;
    attenuation_.width = 128;
    lightDef_.name = "frame_spot";
    lightDef_.attenuation = {&attenuation_, 0x01};
    lightDef_.lmapLookupStart = 64;
    spot_.type = GFX_LIGHT_TYPE_SPOT;
    spot_.canUseShadowMap = 1;
    spot_.color[0] = 1.0f;
    spot_.color[1] = 0.75f;
    spot_.color[2] = 0.5f;
    spot_.dir[1] = 1.0f;
    spot_.origin[0] = 100.0f;
    spot_.origin[1] = 50.0f;
    spot_.origin[2] = 120.0f;
    spot_.radius = 400.0f;
    spot_.cosHalfFovOuter = 0.9f;
    spot_.cosHalfFovInner = 0.95f;
    spot_.exponent = 2;
    spot_.def = &lightDef_;
    // One primary light, so the dynamic light's slot is 1; its shadow map is in use this frame.
    comWorld.primaryLightCount = 1;
    v.shadowableLights[1] = spot_;
    v.shadowableLightCount = 2;
    data->shadowableLightHasShadowMap[0] = 1u << 1;
    v.spotShadowCount = 1;
    GfxSpotShadow& shadow = v.spotShadows[0];
    for (int i = 0; i < 4; ++i)
        shadow.lookupMatrix.m[i][i] = 0.5f;
    shadow.fade = 0.75f;
    shadow.image = &spotShadowImage_;
    shadow.pixelAdjust[0] = shadow.pixelAdjust[1] = 1.0f / 256.0f;
    for (int i = 0; i < 4; ++i)
        v.sunShadow.lookupMatrix.m[i][i] = 1.0f;
}

void SceneFrame::AddSet(int s, std::vector<GfxDrawSurf>& lit, std::vector<GfxDrawSurf>& decal,
                        std::vector<GfxDrawSurf>& emissive, std::vector<GfxDrawSurf>& casters)
{
    const int alt = s % 2;
    const uint32_t world = alt ? KIND_WORLD_B : KIND_WORLD;
    const uint32_t model = alt ? KIND_MODEL_B : KIND_MODEL;
    auto key = [&](std::vector<GfxDrawSurf>& list, uint32_t kind, uint32_t surfType, uint32_t objectId,
                   uint32_t customIndex = 0, uint32_t fade = 0)
    {
        DrawSurfFields f;
        f.surfType = surfType;
        f.materialSortedIndex = kind;
        f.primarySortKey = kKindNames[kind].primarySortKey;
        f.objectId = objectId;
        f.customIndex = customIndex;
        f.fade = fade;
        f.receiveShadow = surfType == SF_TRIANGLES;
        f.dlights = surfType == SF_XMODEL_RIGID ? 1u : 0u;
        list.push_back(BackEndKey(f));
    };

    const uint16_t first = uint16_t(s * SET_SURFACES);
    // World triangles: two groups over lightmaps 0, 1 and 2; a faded run every fourth set.
    key(lit, world, SF_TRIANGLES,
        scene_.AddBspList(
            {{first, uint16_t(first + 1), uint16_t(first + 2)}, {uint16_t(first + 3), uint16_t(first + 4)}}),
        0, s % 4 == 3 ? 200u : 0u);
    const uint16_t inst = uint16_t(s * SET_SMODELS);
    key(lit, model, SF_STATICMODEL_RIGID,
        scene_.AddSModelList({{&smodelSurf_[alt], {inst, uint16_t(inst + 1)}},
                              {&smodelSurf_[1 - alt], {uint16_t(inst + 2)}}}));
    key(decal, world, SF_TRIANGLES, scene_.AddBspList({{uint16_t(first + 4)}}));

    // Records of the surface buffer and the frame's tables, shared by the sets past the first ones.
    if (s < RECORD_SETS)
    {
        const uint16_t ent = uint16_t(1 + s % (ENTITIES - 1));
        const float x = float(s) * 16.0f;
        std::vector<uint32_t> r;
        r.push_back(scene_.AddRigid(&rigidSurf_[0], Placement(x, 200.0f, 0.0f))); // flag
        for (uint32_t id : scene_.AddBModel(Placement(x, 250.0f, 0.0f, 2.0f),
                                            {&world_->Surface(first), &world_->Surface(first + 2u)}))
            r.push_back(id);
        for (int i = 0; i < 3; ++i)
            r.push_back(scene_.AddRigid(&rigidSurf_[i % 2], Placement(x, 150.0f, float(i) * 8.0f), ent));
        const float lightingOrigin[3] = {x, 120.0f, 16.0f};
        for (int i = 0; i < 2; ++i)
            r.push_back(scene_.AddSkinned(&skinnedSurf_, s_geometry + SKINNED_AT, lightingOrigin, ent));
        r.push_back(scene_.AddRigid(&rigidSurf_[1], Placement(x, 0.0f, 0.0f))); // caster
        const GfxWiiSurface mesh = {0, nullptr, &rigidDef_};
        for (int i = 0; i < 3; ++i)
            r.push_back(scene_.AddCodeMesh(mesh));
        GfxParticleCloud cloud = {};
        cloud.placement = Placement(x, 400.0f, 64.0f);
        cloud.endpos[0] = x + 50.0f;
        cloud.endpos[1] = 400.0f;
        cloud.endpos[2] = 64.0f;
        cloud.color.packed = 0xFF8040C0u;
        cloud.radius[0] = 4.0f;
        cloud.radius[1] = s % 2 ? 10.0f : 4.0f;
        r.push_back(scene_.AddCloud(cloud));
        records_.push_back(r);
    }
    const std::vector<uint32_t>& r = records_[size_t(s % RECORD_SETS)];
    // r: flag, two brush-model surfaces, three rigid, two skinned, caster, three code meshes, cloud.
    key(lit, KIND_FLAG, SF_SIMPLE_FLAG, r[0]);
    key(lit, world, SF_BMODEL, r[1], 0);
    key(lit, world, SF_BMODEL, r[2], 1);
    for (int i = 0; i < 3; ++i)
        key(lit, model, SF_XMODEL_RIGID, r[size_t(3 + i)]);
    for (int i = 0; i < 2; ++i)
        key(lit, KIND_SKIN, SF_XMODEL_SKINNED, r[size_t(6 + i)]);
    key(lit, model, SF_XMODEL_WATER, 0);
    key(lit, KIND_WATER, SF_SIMPLE_WATER, uint32_t(s % WATER_CELLS));
    key(casters, KIND_CASTER, SF_XMODEL_RIGID, r[8]);
    key(decal, KIND_EFFECT, SF_CODE_MESH, r[9]);
    key(decal, KIND_EFFECT, SF_CODE_MESH, r[10]);
    key(decal, model, SF_MARK_MESH, 0);
    key(decal, KIND_EFFECT, SF_ROPE_MESH, 0);
    key(emissive, KIND_GLOW, SF_CODE_MESH, r[11]);
    key(emissive, KIND_CLOUD, SF_PARTICLE_CLOUD, r[12]);
}

GfxDrawSurfListInfo SceneFrame::List(std::vector<GfxDrawSurf>& keys, int baseTechType)
{
    R_SortDrawSurfs(keys.data(), int(keys.size()));
    GfxDrawSurfListInfo info = scene_.AddList(keys, baseTechType, 1);
    memcpy(info.viewOrigin, view_->viewParms.origin, sizeof(info.viewOrigin));
    drawSurfCount_ += unsigned(keys.size());
    return info;
}

void SceneFrame::Add2D(int count)
{
    CommandListWriter& list = scene_.Frame().SharedList();
    const Material* material = rgm.whiteMaterial ? rgm.whiteMaterial : &kinds_[KIND_EFFECT]->material;
    for (int i = 0; i < count; ++i)
    {
        const uint16_t id = i % 3 == 2 ? RC_STRETCH_PIC_FLIP_ST : RC_STRETCH_PIC;
        auto* pic = list.Add<GfxCmdStretchPic>(id);
        pic->material = material;
        pic->x = float(i % 20) * 32.0f;
        pic->y = float(i / 20 % 15) * 32.0f;
        pic->w = 24.0f;
        pic->h = 16.0f;
        pic->s1 = pic->t1 = 1.0f;
        pic->color.packed = 0xFF000000u | uint32_t(i * 0x010203);
    }
    list.End();
}

GfxBackEndData* SceneFrame::Issue()
{
    return scene_.Frame().Issue(3);
}

void SceneFrame::Run()
{
    GfxBackEndData* data = Issue();
    // What the front end's view leaves in the pipe: the frame's fog.
    R_SetFrameFog(&view_->input, view_);
    RB_BeginFrame(data);
    RB_Draw3D();
    RB_CallExecuteRenderCommands();
    RB_EndFrame(data->drawType);
}
