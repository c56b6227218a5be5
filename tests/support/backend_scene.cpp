// A 3-D scene's back-end data for tests, written record by record as the front end writes it.
#include "support/backend_scene.h"

#include "database/xasset.h"
#include "render/r_model_pose.h"
#include "render_back/rb_gx_state.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Builds what the back end reads for a 3-D scene: draw-surf keys, a small world installed in
// rgp.world, and records appended to the frame's fixed arrays. Each adder returns the offset,
// index or id by which keys and lists refer to its record. Model and brush records share
// surfsBuffer and are named by their offset in 4-byte words; primitive lists are named by their
// first word. The technique at the end records each object set-up call in one process-wide log,
// which nothing here clears.
GfxDrawSurf BackEndKey(const DrawSurfFields& f)
{
    GfxDrawSurf key = 0;
    key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY, f.primarySortKey);
    key = R_DrawSurfSet(key, DRAWSURF_SURF_TYPE, f.surfType);
    key = R_DrawSurfSet(key, DRAWSURF_MATERIAL_SORTED_INDEX, f.materialSortedIndex);
    key = R_DrawSurfSet(key, DRAWSURF_DLIGHTS, f.dlights);
    key = R_DrawSurfSet(key, DRAWSURF_RECEIVE_SHADOW, f.receiveShadow);
    key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, f.customIndex);
    key = R_DrawSurfSet(key, DRAWSURF_FADE, f.fade);
    key = R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, f.objectId);
    return key;
}

// ---- the world --------------------------------------------------------------------------------------------

BackEndWorld::BackEndWorld(int lightmapCount, unsigned int surfaceCount, unsigned int smodelCount)
    : world_(std::make_unique<GfxWorld>()), lightmapImages_(size_t(lightmapCount)),
      lightmaps_(size_t(lightmapCount)), surfaces_(surfaceCount), smodels_(smodelCount), previous_(rgp.world)
{
    // The vectors got their full size in the initialisers and do not grow, so the pointers taken
    // here and below hold as long as this object lives.
    for (int i = 0; i < lightmapCount; ++i)
        lightmaps_[size_t(i)] = &lightmapImages_[size_t(i)];
    // No arrays: resident, and nothing for the pipe to fetch.
    for (GfxSurface& s : surfaces_)
    {
        // All surfaces share one vertex definition owned by this object.
        s.wiiSurf.vtxDef = &surfaceDef_;
        s.lightmapIndex = 31;
    }
    for (GfxStaticModelDrawInst& m : smodels_)
    {
        m.scaledAxes[0][0] = m.scaledAxes[1][1] = m.scaledAxes[2][2] = 1.0f;
        m.scale = 1.0f;
        m.cachedLightSettingIndex = 0xFFFF;
    }
    GfxWorld& w = *world_;
    w.name = "backend_scene";
    w.lightmapCount = lightmapCount;
    w.lightmaps = lightmaps_.data();
    w.dpvs.surfaceCount = surfaceCount;
    w.dpvs.surfaces = surfaces_.data();
    w.dpvs.smodelCount = smodelCount;
    w.dpvs.smodelDrawInsts = smodels_.data();
    // A sun overhead, white.
    sun_.type = GFX_LIGHT_TYPE_DIR;
    sun_.color[0] = sun_.color[1] = sun_.color[2] = 1.0f;
    sun_.dir[2] = 1.0f;
    w.sunLight = &sun_;
    w.sunParse.treeScatterIntensity = 0.5f;
    w.sunParse.treeScatterAmount = 0.25f;
    // The old world was saved in previous_ by the initialisers, before this line replaces it.
    rgp.world = world_.get();
}

BackEndWorld::~BackEndWorld()
{
    // Each world puts back the one it found, so nested worlds must end in the reverse order of
    // their making.
    rgp.world = previous_;
}

// ---- the frame's records ----------------------------------------------------------------------------------

BackEndScene::BackEndScene()
{
    // Entity 0 stays blank for records without an entity of their own; the first AddEntity returns
    // 1.
    Data()->gfxEntCount = 1;
}

void BackEndScene::WritePrim(uint32_t word)
{
    assert(primPos_ < unsigned(GFX_PRIM_DRAW_SURF_WORDS));
    Data()->primDrawSurfsBuf[primPos_++] = word;
}

// Each group is its count followed by its surfaces, two to a word, and a count of 0 ends the list.
// The group {5, 6, 7} gives 3, (5, 6), (7, 0), 0. An empty group would read as the end, so groups
// must hold at least one surface.
uint32_t BackEndScene::AddBspList(const std::vector<std::vector<uint16_t>>& groups)
{
    const uint32_t start = primPos_;
    for (const std::vector<uint16_t>& group : groups)
    {
        WritePrim(uint32_t(group.size()));
        // An odd group fills its last half word with 0; the count tells the reader that this is no
        // surface.
        for (size_t i = 0; i < group.size(); i += 2)
            WritePrim(R_PackPrimDrawSurfPair(group[i], i + 1 < group.size() ? group[i + 1] : uint16_t{0}));
    }
    WritePrim(0);
    return start;
}

// Like the BSP list, but a second word after the count names the group's entry in smodelSurfs.
// Three instances take four words: 3, the index and two pairs.
uint32_t BackEndScene::AddSModelList(const std::vector<SModelGroup>& groups)
{
    const uint32_t start = primPos_;
    GfxBackEndData* data = Data();
    for (const SModelGroup& group : groups)
    {
        assert(data->smodelSurfCount < GFX_SMODEL_SURF_LIMIT);
        const int index = data->smodelSurfCount++;
        data->smodelSurfs[index] = group.surface;
        WritePrim(uint32_t(group.instances.size()));
        WritePrim(uint32_t(index));
        for (size_t i = 0; i < group.instances.size(); i += 2)
            WritePrim(R_PackPrimDrawSurfPair(
                group.instances[i], i + 1 < group.instances.size() ? group.instances[i + 1] : uint16_t{0}));
    }
    WritePrim(0);
    return start;
}

// Takes the next bytes of surfsBuffer, zeroed so that fields the callers leave out are 0. Sizes in
// multiples of 8 keep the records evenly spaced, so byte offsets divide by 4 without a remainder.
unsigned char* BackEndScene::ReserveSurfs(size_t bytes)
{
    GfxBackEndData* data = Data();
    assert(bytes % 8 == 0);
    assert(size_t(data->surfPos) + bytes <= sizeof(data->surfsBuffer));
    unsigned char* at = data->surfsBuffer + data->surfPos;
    std::memset(at, 0, bytes);
    data->surfPos += int(bytes);
    return at;
}

uint32_t BackEndScene::AddRigid(XSurface* surface, const GfxScaledPlacement& placement, uint16_t gfxEntIndex)
{
    auto* record = reinterpret_cast<GfxModelRigidSurface*>(ReserveSurfs(sizeof(GfxModelRigidSurface)));
    record->surf.skinnedCachedOffset = MODEL_SURF_RIGID;
    record->surf.xsurf = surface;
    record->surf.info.gfxEntIndex = gfxEntIndex;
    record->placement = placement;
    // The id counts 4-byte words from the buffer's start: a record at byte 48 has id 12.
    return uint32_t((reinterpret_cast<unsigned char*>(record) - Data()->surfsBuffer) / 4);
}

uint32_t BackEndScene::AddSkinned(XSurface* surface, void* skinnedVert, const float* lightingOrigin,
                                  uint16_t gfxEntIndex)
{
    auto* record = reinterpret_cast<GfxModelSkinnedSurface*>(ReserveSurfs(sizeof(GfxModelSkinnedSurface)));
    record->xsurf = surface;
    record->info.gfxEntIndex = gfxEntIndex;
    // Only the pointer is stored, so the caller's vertices must outlive the use of the frame.
    record->skinnedVert = skinnedVert;
    for (int i = 0; i < 3; ++i)
        record->lightingOrigin[i] = lightingOrigin[i];
    return uint32_t((reinterpret_cast<unsigned char*>(record) - Data()->surfsBuffer) / 4);
}

std::vector<uint32_t> BackEndScene::AddBModel(const GfxScaledPlacement& placement,
                                              const std::vector<const GfxSurface*>& surfaces)
{
    // The placement is written once, ahead of the records, and every surface of the model points
    // to it. It has no id of its own; only the surface records are returned.
    auto* scaled = reinterpret_cast<GfxScaledPlacement*>(ReserveSurfs(sizeof(GfxScaledPlacement)));
    *scaled = placement;
    std::vector<uint32_t> ids;
    for (const GfxSurface* surface : surfaces)
    {
        auto* record = reinterpret_cast<BModelSurface*>(ReserveSurfs(sizeof(BModelSurface)));
        record->placement = scaled;
        record->surf = surface;
        ids.push_back(uint32_t((reinterpret_cast<unsigned char*>(record) - Data()->surfsBuffer) / 4));
    }
    return ids;
}

GfxDrawSurfListInfo BackEndScene::AddList(const std::vector<GfxDrawSurf>& keys, int baseTechType,
                                          int cameraView)
{
    GfxBackEndData* data = Data();
    assert(data->drawSurfCount + keys.size() <= size_t(GFX_DRAW_SURF_LIMIT));
    GfxDrawSurf* first = data->drawSurfs + data->drawSurfCount;
    // Keys are copied in the order given; nothing sorts them here. Lists lie one behind another in
    // the frame's array, and each info points at its own part.
    std::copy(keys.begin(), keys.end(), first);
    data->drawSurfCount += int(keys.size());
    GfxDrawSurfListInfo info = {};
    info.drawSurfs = first;
    info.drawSurfCount = unsigned(keys.size());
    info.baseTechType = baseTechType;
    // This is the start of the view array, so every list belongs to the frame's first view.
    info.viewInfo = data->viewInfo;
    info.cameraView = cameraView;
    return info;
}

uint16_t BackEndScene::AddEntity(unsigned int renderFxFlags, float materialTime, float burnAmount,
                                 float wetness)
{
    GfxBackEndData* data = Data();
    assert(data->gfxEntCount < GFX_ENTITY_LIMIT);
    GfxEntity& ent = data->gfxEnts[data->gfxEntCount];
    ent = {};
    ent.renderFxFlags = renderFxFlags;
    ent.materialTime = materialTime;
    ent.destructibleBurnAmount = burnAmount;
    ent.wetness = wetness;
    // The index before the increment is the new entity's, ready to pass as gfxEntIndex to the
    // surface adders.
    return uint16_t(data->gfxEntCount++);
}

uint32_t BackEndScene::AddCodeMesh(const GfxWiiSurface& surface)
{
    GfxBackEndData* data = Data();
    assert(data->codeMeshCount < GFX_CODE_MESH_LIMIT);
    data->codeMeshes[data->codeMeshCount] = {};
    data->codeMeshes[data->codeMeshCount].wiiSurf = surface;
    return uint32_t(data->codeMeshCount++);
}

uint32_t BackEndScene::AddCloud(const GfxParticleCloud& cloud)
{
    GfxBackEndData* data = Data();
    assert(data->cloudCount < GFX_PARTICLE_CLOUD_LIMIT);
    data->clouds[data->cloudCount] = cloud;
    return uint32_t(data->cloudCount++);
}

// ---- the object set-up log --------------------------------------------------------------------------------

void (*objSetupLogProbe)(const GfxCmdBufContext& context);

namespace
{
std::vector<ObjSetupCall> s_objSetupLog;

bool LogObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int nSurfaces)
{
    const GfxCmdBufSourceState* source = context.source;
    ObjSetupCall call = {};
    call.surfaces = nSurfaces;
    // A caller passing the source's own world matrix counts as giving none; only a different
    // matrix sets this.
    call.matrixGiven = worldMat && worldMat != &source->matrices.matrix[0];
    call.matrixNull = !worldMat;
    // With a null matrix the one already in the source is logged, so world always holds a value.
    call.world = worldMat ? *worldMat : source->matrices.matrix[0];
    call.lightmap = source->input.codeImages[TEXTURE_SRC_CODE_LIGHTMAP_PRIMARY];
    const float* origin = source->input.consts[CONST_SRC_CODE_MODEL_LIGHTING_ORIGIN];
    for (int i = 0; i < 3; ++i)
        call.lightingOrigin[i] = origin[i];
    // The fourth float carries the bits of an int. Copying the bytes keeps them, where a cast
    // would convert the number.
    std::memcpy(&call.lightSetting, &origin[3], sizeof(int));
    call.depthHackFlags = source->depthHackFlags;
    call.depthRangeType = context.state->depthRangeType;
    call.placement = source->objectPlacement;
    call.material = context.state->material;
    call.techType = context.state->techType;
    // Logged before the probe runs, so the probe finds this call at the back of the log.
    s_objSetupLog.push_back(call);
    if (objSetupLogProbe)
        objSetupLogProbe(context);
    return false;
}

// Set-up calls reach the log through the function in this technique; a material using it needs no
// other code.
MaterialTechnique s_logTechnique = {"obj_setup_log", 0, 0, nullptr, LogObjSetup, nullptr};
} // namespace

MaterialTechnique* ObjSetupLogTechnique()
{
    return &s_logTechnique;
}

std::vector<ObjSetupCall>& ObjSetupLog()
{
    // Returned by reference so that a test can clear it before the calls it wants to count.
    return s_objSetupLog;
}
