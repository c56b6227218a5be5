// The entities of the visible cells: a frustum cull of every scene record before the portal walk, the
// cells' commands that find the entities filtered into them (animated ones bounded, posed and skinned as
// soon as they are found), the free-standing models that effects place, and after the walk each record's
// visibility in every slot, its surface records and the camera's draw surfaces.
#include "render/r_dpvs.h"

#include "anim/xmodel_trace.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_pose.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/dvar.h"
#include "effects/fx_dynent.h"
#include "render/r_dpvs_planes.h"
#include "render/r_drawsurf.h"
#include "render/r_dvars.h"
#include "render/r_entity_surfs.h"
#include "render/r_lights.h"
#include "render/r_model_pose.h"
#include "render/r_model_skin.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_workers.h"
#include "render/r_world.h"

#include <cstring>

// Settles visibility as one byte per entity and view, and turns it into draw surfaces. The cull
// before the portal walk marks scene entities outside a view's frustum, the cell commands mark
// those seen through a cell's planes, and the passes after the walk copy the bytes into slots per
// scene record. The order matters: the cell commands skip bytes already set, and after the walk a
// byte still 0 means hidden for an entity linked into cells but visible for an unlinked one.
// R_AddAllSceneEntSurfacesCamera comes last, because it reads the slots and surface records that
// R_DrawAllSceneEnt and R_DrawAllDynEnt leave. Records come from fixed buffers in the scene and
// frontEndDataOut, and where surface records cannot be made the visibility is cleared so that the
// camera pass skips the entry.
unsigned int g_viewIndex;
uint8_t* g_dynEntVisData[DYNENT_DRAW_TYPES];
DpvsView* g_dpvsView;

namespace
{
// Words from one cell's row to the next in sceneEntCellBits. It must equal the constant of the
// same name in r_dpvs.cpp, which writes the rows. The local clients share a row, entCount / 32
// words each: with 2048 entities a client's block is 64 words.
constexpr unsigned int CELL_ROW_WORDS = 256;
// A byte of 0 is undecided. Visible is bit 0 alone, so the or of several views can be tested with
// & 1: views of 2, 1 and 0 give 3, seen somewhere, while 2, 2 and 0 give 2, seen nowhere.
constexpr uint8_t VIS_VISIBLE = 1;
constexpr uint8_t VIS_OUTSIDE_FRUSTUM = 2;
constexpr unsigned int RENDER_FX_DEPTH_HACK = 0x2;
constexpr unsigned int RENDER_FX_SHADOW_RECEIVER = 0x100;

unsigned int LocalClient()
{
    return scene->dpvs.localClientNum;
}

const DpvsView& View(unsigned int view)
{
    return dpvsGlob.views[LocalClient()][view];
}

// One plane with the whole sphere behind it is enough to reject it. A sphere that merely crosses
// planes is kept, and with a plane count of 0 nothing is rejected.
bool SphereOutsidePlanes(const float* centre, float radius, const DpvsPlane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        if (R_DpvsSphereOutsidePlane(centre, radius, &planes[i]))
            return true;
    }
    return false;
}

// The box of a scene object's cull record or of a brush model, as six floats (mins then maxs).
const float* CullBox(const GfxSceneEntity& ent)
{
    // Callers read on past mins as one run of six floats, so maxs has to follow it without a gap.
    static_assert(offsetof(GfxSceneEntityCull, maxs) ==
                  offsetof(GfxSceneEntityCull, mins) + 3 * sizeof(float));
    return ent.cull.mins;
}

// Gives mins as the start of six floats too, so maxs must directly follow mins in the writable
// part.
const float* BModelBox(const GfxBrushModel* bmodel)
{
    return bmodel->writable.mins;
}

// Calls visit(n) for each entity bit of the row's words, the most significant bit first.
template <class Visit> void ForEachBit(const uint32_t* words, unsigned int wordCount, Visit&& visit)
{
    // Bit b of word w is entity w * 32 + b: 0x20000000 in word 2 is b = 2, entity 66. The order
    // must match EntBit in r_dpvs.cpp, which sets the bits. Most words of a sparse row are zero
    // and cost one test.
    for (unsigned int w = 0; w < wordCount; ++w)
    {
        const uint32_t bits = words[w];
        if (!bits)
            continue;
        for (unsigned int b = 0; b < 32; ++b)
        {
            if (bits & (0x80000000u >> b))
                visit(w * 32 + b);
        }
    }
}

// The next entity record of the frame, or 0 (no record) once the 128 are taken.
unsigned int TakeGfxEntity()
{
    // Index 0 doubles as the failure value, so the count has to be past 0 before the first record
    // is taken. A taken record is not given back within the frame by the callers here.
    GfxBackEndData* data = frontEndDataOut;
    const int index = data->gfxEntCount;
    if (index >= GFX_ENTITY_LIMIT)
    {
        data->gfxEntCount = GFX_ENTITY_LIMIT;
        R_WarnOncePerFrame(R_WARN_GFX_ENTITIES_FULL, GFX_ENTITY_LIMIT);
        return 0;
    }
    data->gfxEntCount = index + 1;
    return static_cast<unsigned int>(index);
}

// Returns MAX_SCENE_MODELS, which is no valid slot, when the array is full; the count then stays
// as it is. A caller must compare before it indexes.
int R_AllocSceneModel()
{
    const int slot = scene->sceneModelCount;
    if (slot >= MAX_SCENE_MODELS)
        return MAX_SCENE_MODELS;
    scene->sceneModelCount = slot + 1;
    return slot;
}

// ---- the cells' entities --------------------------------------------------------------------------------

// A dynamic model of the cell is visible when its sphere is inside all the cell's planes.
void R_CullDynModelInCell(const DpvsDynamicCellCmd& cmd, const DynEntityPose* poses, unsigned int dynEntId,
                          uint8_t* visData)
{
    const DynEntityPose& pose = poses[dynEntId];
    // The full plane list is tested, the frustum planes included, because dynamic entities have no
    // cull before the walk as scene entities do. Only a visible result is written, so a miss in
    // one cell leaves the entry open for another cell that the model also reaches.
    if (!SphereOutsidePlanes(pose.pose.origin, pose.radius, cmd.planes, cmd.planeCount))
        visData[dynEntId] = VIS_VISIBLE;
}

void R_CullDynBrushInCell(const DpvsDynamicCellCmd& cmd, unsigned int dynEntId, uint8_t* visData)
{
    const DynEntityDef& def = cm.dynEntDefList[DYNENT_DRAW_BRUSH][dynEntId];
    const GfxBrushModel* bmodel = R_GetBrushModel(def.brushModel);
    if (!R_DpvsBoxOutsidePlanes(BModelBox(bmodel), cmd.planes, cmd.planeCount))
        visData[dynEntId] = VIS_VISIBLE;
}

// The bit is set when the entity is filtered into at least one cell and cleared when it is
// unfiltered. Entity 70 is bit 0x02000000 of word 2. The number must lie below gfxCfg.entCount,
// which sizes the bits.
bool IsLinked(unsigned int entnum)
{
    return (dpvsGlob.entVisBits[LocalClient()][entnum >> 5] & (0x80000000u >> (entnum & 31))) != 0;
}

// The render flags of the view that hide the record's entity record there (none without one).
uint32_t CullMask(unsigned int gfxEntIndex, unsigned int view)
{
    // Record 0 stands for no record, so its flags must not be read.
    if (!gfxEntIndex)
        return 0;
    return frontEndDataOut->gfxEnts[gfxEntIndex].renderFxFlags & View(view).renderFxFlagsCull;
}

// Slots 0 to 2 of an animated entity or a linked or unlinked scene model; 3 to 6 carry the entity's rows.
// Returns the or of the seven slots.
uint8_t SetEntitySlots(uint8_t (*visData)[MAX_SCENE_DOBJS], unsigned int index, unsigned int entnum,
                       unsigned int gfxEntIndex, bool linked)
{
    const GfxSceneDpvs& dpvs = scene->dpvs;
    uint8_t any = 0;
    for (unsigned int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        uint8_t value = 0;
        if (!CullMask(gfxEntIndex, v))
        {
            // Records without an entity number share one entry of entVisData, so a cull result
            // there says nothing about a particular one. They count as visible in each view whose
            // flags do not hide them.
            if (entnum == gfxCfg.entnumNone)
                value = VIS_VISIBLE;
            else
            {
                value = dpvs.entVisData[v][entnum];
                // No cell can find an unlinked entity, so a 0 only means that the frustum cull did
                // not reject it, and it is shown. For a linked entity the 0 stays: no visited cell
                // showed it. An entry of 2 is kept in both cases.
                if (!linked && !value)
                    value = VIS_VISIBLE;
            }
        }
        visData[v][index] = value;
        any |= value;
    }
    for (unsigned int s = DPVS_VIEW_COUNT; s < SCENE_ENT_VIS_VIEWS; ++s)
    {
        // These slots are copied as they are, without the flag mask or the default for unlinked
        // entities. The entry is read even for entnumNone, which therefore has to be a valid index
        // below entCount.
        visData[s][index] = dpvs.entVisData[s][entnum];
        any |= visData[s][index];
    }
    return any;
}

void ClearSlots(uint8_t (*visData)[MAX_SCENE_DOBJS], unsigned int slotCount, unsigned int index)
{
    for (unsigned int s = 0; s < slotCount; ++s)
        visData[s][index] = 0;
}

void DrawAllSceneDObjs()
{
    for (int i = 0; i < scene->sceneDObjCount; ++i)
    {
        GfxSceneEntity& ent = scene->sceneDObj[i];
        const bool none = ent.entnum == gfxCfg.entnumNone;
        // The link bits are consulted only for a real entity number; a record without one is
        // handled as unlinked and so is skinned below.
        const bool linked = !none && IsLinked(ent.entnum);
        const uint8_t any = SetEntitySlots(scene->sceneDObjVisData, static_cast<unsigned int>(i), ent.entnum,
                                           ent.gfxEntIndex, linked);
        // A linked entity was skinned by the cell that found it.
        if (linked || !(any & 1))
            continue;
        // With no skinned surfaces there is nothing to draw, so all seven slots are cleared and
        // the later passes skip the entity.
        if (!R_SkinAndBoundSceneEnt(&ent))
            ClearSlots(scene->sceneDObjVisData, SCENE_ENT_VIS_VIEWS, static_cast<unsigned int>(i));
    }
}

void DrawAllSceneModels()
{
    const GfxSceneDpvs& dpvs = scene->dpvs;
    for (int i = 0; i < scene->sceneModelCount; ++i)
    {
        GfxSceneModel& model = scene->sceneModel[i];
        const unsigned int index = static_cast<unsigned int>(i);
        uint8_t any = 0;
        // Such models share one entVisData entry, which the frustum cull may have marked for any
        // of them. Their own results, stored by R_FilterXModelIntoScene, are used instead.
        if (model.entnum == gfxCfg.entnumNone)
        {
            // The views' results were stored when the model was added.
            for (unsigned int v = 0; v < DPVS_VIEW_COUNT; ++v)
            {
                if (CullMask(model.gfxEntIndex, v))
                    scene->sceneModelVisData[v][index] = 0;
                any |= scene->sceneModelVisData[v][index];
            }
            for (unsigned int s = DPVS_VIEW_COUNT; s < SCENE_ENT_VIS_VIEWS; ++s)
            {
                scene->sceneModelVisData[s][index] = dpvs.entVisData[s][model.entnum];
                any |= scene->sceneModelVisData[s][index];
            }
        }
        else
            any = SetEntitySlots(scene->sceneModelVisData, index, model.entnum, model.gfxEntIndex,
                                 IsLinked(model.entnum));
        if (!(any & 1))
            continue;
        // Unlike an animated entity, a linked model is skinned here too, because the cell command
        // merely marks it visible. Failure clears the slots so that the camera pass does not use
        // info.
        if (!R_SkinXModel(&model.info, model.model, model.obj, &model.placement.base, model.placement.scale,
                          model.gfxEntIndex))
            ClearSlots(scene->sceneModelVisData, SCENE_ENT_VIS_VIEWS, index);
    }
}

void DrawAllSceneBrushes()
{
    const GfxSceneDpvs& dpvs = scene->dpvs;
    for (int i = 0; i < scene->sceneBrushCount; ++i)
    {
        GfxSceneBrush& brush = scene->sceneBrush[i];
        const bool linked = IsLinked(brush.entnum);
        uint8_t any = 0;
        for (unsigned int v = 0; v < SCENE_BRUSH_VIS_VIEWS; ++v)
        {
            uint8_t value = dpvs.entVisData[v][brush.entnum];
            // The default for unlinked entities applies to every brush slot here, and no render
            // flags are consulted, since a brush record is not checked against an entity record.
            if (!linked && !value)
                value = VIS_VISIBLE;
            scene->sceneBrushVisData[v][i] = value;
            any |= value;
        }
        if (!(any & 1))
            continue;
        if (!R_DrawBModel(&brush.info, brush.bmodel, &brush.placement))
        {
            // One bit per entity, the least significant first, unlike the cell rows: entity 70 is
            // bit 0x40 of byte 8. R_ClearDpvsScene resets the bits for the next frame.
            scene->entOverflowedDrawBuf[brush.entnum >> 3] |= static_cast<uint8_t>(1u << (brush.entnum & 7));
            for (auto& row : scene->sceneBrushVisData)
                row[i] = 0;
        }
    }
}

// A dynamic entity's entity record for its burn and fade; record 0 when it does not burn or none is left.
unsigned int DynEntGfxEntity(uint16_t dynEntId, DynEntityDrawType drawType, float* burn, float* fade)
{
    *burn = DynEntCl_GetBurnTime(dynEntId, drawType);
    *fade = DynEntCl_GetFadeTime(dynEntId, drawType);
    // Burn decides alone: an entity with a fade but no burn takes no record. Both outputs are
    // filled in even when 0 is returned.
    if (*burn == 0.0f)
        return 0;
    const unsigned int index = TakeGfxEntity();
    if (!index)
        return 0;
    GfxEntity& ent = frontEndDataOut->gfxEnts[index];
    ent.materialTime = 0.0f;
    ent.renderFxFlags = 0;
    ent.destructibleBurnAmount = *burn;
    ent.destructibleFadeAmount = *fade;
    return index;
}
} // namespace

// Its scaled placement, then one record per surface. The surface buffer's records sit at 8-byte positions,
// where the back end reads them.
static_assert(sizeof(GfxScaledPlacement) % 8 == 0 && sizeof(BModelSurface) % 8 == 0);
bool R_DrawBModel(BModelDrawInfo* info, const GfxBrushModel* bmodel, const GfxPlacement* placement)
{
    GfxBackEndData* data = frontEndDataOut;
    // One placement shared by all the surfaces, followed by a record per surface. A model without
    // surfaces still takes room for the placement.
    const int size =
        static_cast<int>(sizeof(GfxScaledPlacement) + sizeof(BModelSurface) * bmodel->surfaceCount);
    const int start = data->surfPos;
    // The position moves before the check and is not moved back. If 100 bytes are left and a model
    // needs 120, it ends 20 past the limit, and each later call in the frame fails as well, even
    // for a small model.
    data->surfPos = start + size;
    if (start + size > GFX_SURFS_BUFFER_BYTES)
    {
        R_WarnOncePerFrame(R_WARN_MODEL_SURF_BUFFER_FULL);
        return false;
    }
    auto* scaled = reinterpret_cast<GfxScaledPlacement*>(data->surfsBuffer + start);
    scaled->base = *placement;
    scaled->scale = 1.0f;
    auto* surfs = reinterpret_cast<BModelSurface*>(data->surfsBuffer + start + sizeof(GfxScaledPlacement));
    const GfxSurface* worldSurfs = rgp.world->dpvs.surfaces;
    for (unsigned int i = 0; i < bmodel->surfaceCount; ++i)
    {
        // The records point into the buffer and the world's surface array, so they are good only
        // while this frame's data and the world last.
        surfs[i].placement = scaled;
        surfs[i].surf = &worldSurfs[bmodel->startSurfIndex + i];
    }
    // Counts 4-byte units from the buffer's start to the first surface record, not to the
    // placement: records starting at byte 832 give 208. In 16 bits this reaches byte 262140 at
    // most, so a larger buffer would need a wider id.
    info->surfId = static_cast<uint16_t>((start + sizeof(GfxScaledPlacement)) / 4);
    return true;
}

// ---- the frustum before the walk ------------------------------------------------------------------------

void R_FilterEntitiesIntoCells(int)
{
    // Files nothing into cells and ignores the camera cell: it marks each record outside a view's
    // frustum. It must run once the scene records are added and before the cell commands, which
    // skip marked entries and leave out the frustum planes in several tests.
    COM_TRACE_CALL();
    GfxSceneDpvs& dpvs = scene->dpvs;
    for (unsigned int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        const DpvsView& view = View(v);
        uint8_t* visData = dpvs.entVisData[v];
        for (int i = 0; i < scene->sceneDObjCount; ++i)
        {
            const GfxSceneEntity& ent = scene->sceneDObj[i];
            // A finished entity gets no mark, so an entry of 0 stays open and the cell commands
            // still test it.
            if (ent.cull.state == CULL_STATE_DONE)
                continue;
            if (R_DpvsBoxOutsidePlanes(CullBox(ent), view.frustumPlanes, view.frustumPlaneCount))
                visData[ent.entnum] = VIS_OUTSIDE_FRUSTUM;
        }
        for (int i = 0; i < scene->sceneModelCount; ++i)
        {
            const GfxSceneModel& model = scene->sceneModel[i];
            // The sphere is centred on the placement's origin, so the radius has to cover the
            // model from there in any rotation.
            if (SphereOutsidePlanes(model.placement.base.origin, model.radius, view.frustumPlanes,
                                    view.frustumPlaneCount))
                visData[model.entnum] = VIS_OUTSIDE_FRUSTUM;
        }
        for (int i = 0; i < scene->sceneBrushCount; ++i)
        {
            const GfxSceneBrush& brush = scene->sceneBrush[i];
            if (R_DpvsBoxOutsidePlanes(BModelBox(brush.bmodel), view.frustumPlanes, view.frustumPlaneCount))
                visData[brush.entnum] = VIS_OUTSIDE_FRUSTUM;
        }
    }
}

unsigned int R_SetVisData(unsigned int viewIndex)
{
    // The view that was current goes back to the caller, which can restore it with a second call.
    const unsigned int previous = g_viewIndex;
    g_viewIndex = viewIndex;
    const GfxWorld* world = rgp.world;
    // Without a world the rows are null, so the cell commands that use them need a loaded world.
    for (int type = 0; type < DYNENT_DRAW_TYPES; ++type)
        g_dynEntVisData[type] = world ? world->dpvsDyn.dynEntVisData[type][viewIndex] : nullptr;
    // The pointer is taken for the local client of the moment; after a change of client the
    // function has to be called again.
    g_dpvsView = &dpvsGlob.views[LocalClient()][viewIndex];
    return previous;
}

// ---- the cells' commands --------------------------------------------------------------------------------

void R_AddCellSceneEntSurfacesInFrustumCmd(void* data)
{
    const auto& cmd = *static_cast<const DpvsDynamicCellCmd*>(data);
    GfxSceneDpvs& dpvs = scene->dpvs;
    const unsigned int client = LocalClient();
    uint8_t* visData = dpvs.entVisData[cmd.viewIndex];
    // The camera cell's planes are the frustum's, which the cull before the walk already tested.
    const DpvsPlane* innerPlanes = cmd.planes + cmd.frustumPlaneCount;
    // With 9 planes of which 5 are the frustum's, the last 4 are tested. It is 0 when a cell has
    // the frustum planes alone, and the inner tests then pass everything.
    const int innerCount = cmd.planeCount - cmd.frustumPlaneCount;
    const GfxWorldDpvsPlanes& planes = rgp.world->dpvsPlanes;
    const unsigned int clientWords = gfxCfg.entCount >> 5;
    // The cell picks the row and the client its block in it: cell 3 and client 1 with 2048
    // entities start at word 3 * 256 + 64 = 832.
    const uint32_t* row = &planes.sceneEntCellBits[cmd.cellIndex * CELL_ROW_WORDS + client * clientWords];
    ForEachBit(
        row, clientWords,
        [&](unsigned int n)
        {
            // Covers both marks: an entity already found through another cell needs no second
            // test, and one outside the frustum can't become visible.
            if (visData[n])
                return;
            const GfxEntCellRefInfo& info = dpvs.entInfo[client][n];
            const unsigned int dobjIndex = dpvs.sceneDObjIndex[n];
            if (dobjIndex == SCENE_NO_RECORD)
            {
                const unsigned int modelIndex = dpvs.sceneXModelIndex[n];
                // The entity is filed in the cell but was not added to this frame's scene, so
                // there is nothing to show.
                if (modelIndex == SCENE_NO_RECORD)
                    return;
                const GfxSceneModel& model = scene->sceneModel[modelIndex];
                // The radius is the one the entity was filtered with, while the centre is this
                // frame's placement.
                if (!SphereOutsidePlanes(model.placement.base.origin, info.radius, innerPlanes, innerCount))
                    visData[n] = VIS_VISIBLE;
                return;
            }
            GfxSceneEntity* ent = &scene->sceneDObj[dobjIndex];
            // The cheap sphere test comes first and spares the box test, and the posing behind it,
            // for entities that the portal planes cut off.
            if (SphereOutsidePlanes(ent->placement.base.origin, info.radius, innerPlanes, innerCount))
                return;
            if (R_DpvsBoxOutsidePlanes(CullBox(*ent), cmd.planes, cmd.planeCount))
                return;
            // The entry is not marked here: R_AddEntitySurfacesInFrustumCmd does so once the posed
            // bounds pass. The cell index fits 16 bits, as there are at most 1024 cells.
            DpvsEntityCmd entCmd{ent, cmd.planes, cmd.planeCount, static_cast<uint16_t>(cmd.cellIndex),
                                 visData};
            // Once the bounds are known little is left to do, so the command runs at once;
            // otherwise the entity still has to be posed and goes to the workers.
            if (ent->cull.state >= CULL_STATE_BOUNDED)
                R_AddEntitySurfacesInFrustumCmd(&entCmd);
            else
                R_AddWorkerCmd(WRKCMD_DPVS_ENTITY, &entCmd);
        });
    // The brush entities' rows follow the cellCount rows of the other entities: with 100 cells,
    // cell 3 has its brush row at 103. The half also tells which field of the filter record was
    // set, radius in the first and bmodel in the second.
    const uint32_t* brushRow =
        &planes.sceneEntCellBits[(planes.cellCount + cmd.cellIndex) * CELL_ROW_WORDS + client * clientWords];
    ForEachBit(
        brushRow, clientWords,
        [&](unsigned int n)
        {
            if (visData[n])
                return;
            if (!R_DpvsBoxOutsidePlanes(BModelBox(dpvs.entInfo[client][n].bmodel), innerPlanes, innerCount))
                visData[n] = VIS_VISIBLE;
        });
}

void R_AddEntitySurfacesInFrustumCmd(void* data)
{
    const auto& cmd = *static_cast<const DpvsEntityCmd*>(data);
    GfxSceneEntity* localSceneEnt = nullptr;
    const DObj_s* obj = nullptr;
    // Null bones end the command. A local entity may be set even then, and its pose still has to
    // go through CG_UsedDObjCalcPose, as on the other exit before skinning.
    DObjAnimMat* bones = R_UpdateSceneEntBounds(cmd.sceneEnt, &localSceneEnt, &obj, 1);
    if (!bones)
    {
        if (localSceneEnt)
            CG_UsedDObjCalcPose(const_cast<cpose_t*>(localSceneEnt->info.pose));
        return;
    }
    cpose_t* pose = const_cast<cpose_t*>(localSceneEnt->info.pose);
    // The entity was filed by a sphere, which is larger than the posed bounds, so it may not truly
    // reach this cell. Passing the planes is not enough: a box elsewhere in the view would be
    // accepted through a cell it is not in.
    if (R_DpvsBoxOutsidePlanes(CullBox(*localSceneEnt), cmd.planes, cmd.planeCount) ||
        !R_BoundsInCell(reinterpret_cast<const mnode_t*>(rgp.world->dpvsPlanes.nodes), cmd.cellIndex,
                        localSceneEnt->cull.mins, localSceneEnt->cull.maxs))
    {
        CG_UsedDObjCalcPose(pose);
        return;
    }
    CG_CullIn(pose);
    R_SkinSceneDObj(cmd.sceneEnt, localSceneEnt, obj, bones, 0);
    // Set after the skinning call, because DrawAllSceneDObjs leaves linked entities to this
    // command and does not skin them again. An entity rejected above keeps its 0, and another cell
    // may still accept it.
    cmd.entVisData[localSceneEnt->entnum] = VIS_VISIBLE;
}

void R_AddCellDynModelSurfacesInFrustumCmd(void* data)
{
    const auto& cmd = *static_cast<const DpvsDynamicCellCmd*>(data);
    const GfxWorldDpvsDynamic& dyn = rgp.world->dpvsDyn;
    const unsigned int words = dyn.dynEntClientWordCount[DYNENT_DRAW_MODEL];
    // Without words per row the world has no props of this type, and there is no row to read.
    if (!words)
        return;
    uint8_t* visData = dyn.dynEntVisData[DYNENT_DRAW_MODEL][cmd.viewIndex];
    const DynEntityPose* poses = DynEnt_GetClientModelPoseList();
    // Prop rows are packed by their own word count and are not split by local client: with 4 words
    // a row, cell 3 starts at word 12.
    ForEachBit(&dyn.dynEntCellBits[DYNENT_DRAW_MODEL][cmd.cellIndex * words], words,
               [&](unsigned int id)
               {
                   if (!visData[id])
                       R_CullDynModelInCell(cmd, poses, id, visData);
               });
}

void R_AddCellDynBrushSurfacesInFrustumCmd(void* data)
{
    const auto& cmd = *static_cast<const DpvsDynamicCellCmd*>(data);
    const GfxWorldDpvsDynamic& dyn = rgp.world->dpvsDyn;
    const unsigned int words = dyn.dynEntClientWordCount[DYNENT_DRAW_BRUSH];
    if (!words)
        return;
    // Changes the shared current view, which the last call restores. An early return put between
    // the two would leave later users of g_dpvsView on the wrong view.
    const unsigned int previous = R_SetVisData(cmd.viewIndex);
    uint8_t* visData = g_dynEntVisData[DYNENT_DRAW_BRUSH];
    ForEachBit(&dyn.dynEntCellBits[DYNENT_DRAW_BRUSH][cmd.cellIndex * words], words,
               [&](unsigned int id)
               {
                   if (!visData[id])
                       R_CullDynBrushInCell(cmd, id, visData);
               });
    R_SetVisData(previous);
}

// ---- free-standing models, lights and points ------------------------------------------------------------

void R_FilterXModelIntoScene(const XModel* model, const GfxScaledPlacement* placement,
                             unsigned short renderFxFlags, unsigned short* cachedLightingHandle)
{
    // The model's radius is unscaled, so the placement's scale has to be applied before the cull.
    const float radius = XModelGetRadius(model) * placement->scale;
    uint8_t results[DPVS_VIEW_COUNT];
    bool anyIn = false;
    for (unsigned int v = 0; v < DPVS_VIEW_COUNT; ++v)
    {
        const DpvsView& view = View(v);
        const bool outside =
            SphereOutsidePlanes(placement->base.origin, radius, view.frustumPlanes, view.frustumPlaneCount);
        results[v] = outside ? VIS_OUTSIDE_FRUSTUM : VIS_VISIBLE;
        anyIn |= !outside;
    }
    // The cull comes before anything is taken, so a model outside every view uses up neither an
    // entity record nor a model slot.
    if (!anyIn)
        return;
    unsigned int gfxEntIndex = 0;
    // Only a model with flags needs a record. When none is left the model is dropped, since index
    // 0 would draw it as if it had no flags.
    if (renderFxFlags)
    {
        gfxEntIndex = TakeGfxEntity();
        if (!gfxEntIndex)
            return;
        GfxEntity& ent = frontEndDataOut->gfxEnts[gfxEntIndex];
        ent.materialTime = 0.0f;
        ent.renderFxFlags = renderFxFlags;
    }
    const int slot = R_AllocSceneModel();
    if (slot >= MAX_SCENE_MODELS)
        return;
    GfxSceneModel& sceneModel = scene->sceneModel[slot];
    sceneModel.model = model;
    sceneModel.obj = nullptr;
    sceneModel.gfxEntIndex = static_cast<uint16_t>(gfxEntIndex);
    sceneModel.placement = *placement;
    // No cell finds this model, so its frustum results go straight into its slots below;
    // DrawAllSceneModels reads them there and applies the render flags.
    sceneModel.entnum = static_cast<uint16_t>(gfxCfg.entnumNone);
    sceneModel.cachedLightingHandle = cachedLightingHandle;
    sceneModel.radius = radius;
    std::memcpy(sceneModel.lightingOrigin, placement->base.origin, sizeof(sceneModel.lightingOrigin));
    sceneModel.lightingOrigin[2] += 4.0f;
    for (unsigned int v = 0; v < DPVS_VIEW_COUNT; ++v)
        scene->sceneModelVisData[v][slot] = results[v];
}

void R_CullDynamicPointLightsInCameraView()
{
    COM_TRACE_CALL();
    const DpvsView& camera = View(0);
    for (int i = 0; i < scene->addedLightCount; ++i)
    {
        const GfxLight& light = scene->addedLight[i];
        // A first spot light keeps its flag.
        if (i == 0 && light.type == GFX_LIGHT_TYPE_SPOT)
            continue;
        // The sphere of the light's reach is tested, not its origin alone, so a light outside the
        // view that shines into it is kept. Spot lights after the first go through the same test.
        scene->isAddedLightCulled[i] =
            R_CullPointAndRadius(light.origin, light.radius, camera.frustumPlanes, camera.frustumPlaneCount);
    }
}

bool R_CullPoint(const float* point, float cutoff)
{
    // An inactive client has no current view to test against, so the point counts as culled.
    if (!CL_IsLocalClientActive(0))
        return true;
    // Reads the first client's camera directly, not the scene's current client, and so uses the
    // planes last set up for that view.
    const DpvsView& view = dpvsGlob.views[0][0];
    return R_DpvsPointOutsidePlanes(point, cutoff, view.frustumPlanes, view.frustumPlaneCount);
}

// ---- after the walk -------------------------------------------------------------------------------------

void R_DrawAllDynEnt(const GfxViewInfo*)
{
    COM_TRACE_CALL();
    GfxWorld* world = rgp.world;
    const GfxWorldDpvsDynamic& dyn = world->dpvsDyn;
    for (unsigned int id = 0; id < dyn.dynEntClientCount[DYNENT_DRAW_MODEL]; ++id)
    {
        uint8_t* const* views = dyn.dynEntVisData[DYNENT_DRAW_MODEL];
        if (!((views[0][id] | views[1][id] | views[2][id]) & 1))
            continue;
        const DynEntityPose* pose = DynEnt_GetClientPose(static_cast<uint16_t>(id), DYNENT_DRAW_MODEL);
        // The entry at the count is filled first and counted only on success, so the next model
        // reuses it after a failure and the list has no gaps.
        GfxSceneDynModel& entry = world->sceneDynModel[scene->sceneDynModelCount];
        if (R_SkinXModel(&entry.info, cm.dynEntDefList[DYNENT_DRAW_MODEL][id].xModel, nullptr, &pose->pose,
                         1.0f, 0))
        {
            entry.dynEntId = static_cast<uint16_t>(id);
            ++scene->sceneDynModelCount;
        }
        else
        {
            // The camera pass reads the list and not these bytes alone, but other readers of the
            // rows must not find a model without surface records.
            for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
                views[v][id] = 0;
        }
    }
    for (unsigned int id = 0; id < dyn.dynEntClientCount[DYNENT_DRAW_BRUSH]; ++id)
    {
        uint8_t* const* views = dyn.dynEntVisData[DYNENT_DRAW_BRUSH];
        if (!((views[0][id] | views[1][id] | views[2][id]) & 1))
            continue;
        const DynEntityPose* pose = DynEnt_GetClientPose(static_cast<uint16_t>(id), DYNENT_DRAW_BRUSH);
        const GfxBrushModel* bmodel = R_GetBrushModel(cm.dynEntDefList[DYNENT_DRAW_BRUSH][id].brushModel);
        // Nothing to draw, so no buffer room is spent on a placement; the visibility bytes keep
        // their values.
        if (!bmodel->surfaceCount)
            continue;
        GfxSceneDynBrush& entry = world->sceneDynBrush[scene->sceneDynBrushCount];
        if (R_DrawBModel(&entry.info, bmodel, &pose->pose))
        {
            entry.dynEntId = static_cast<uint16_t>(id);
            ++scene->sceneDynBrushCount;
        }
        else
        {
            for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
                views[v][id] = 0;
        }
    }
}

void R_DrawAllSceneEnt(const GfxViewInfo*)
{
    COM_TRACE_CALL();
    // Needs the cell commands to have finished: a linked entity whose byte is still 0 is taken as
    // hidden here.
    DrawAllSceneDObjs();
    DrawAllSceneModels();
    DrawAllSceneBrushes();
}

void R_AddAllSceneEntSurfacesCamera(const GfxViewInfo*)
{
    COM_TRACE_CALL();
    constexpr unsigned int stages[CAMERA_REGION_COUNT] = {DRAWSURF_STAGE_ENT_LIGHT, DRAWSURF_STAGE_ENT_DECAL,
                                                          DRAWSURF_STAGE_ENT_EMISSIVE};
    // One write position per region, shared by all the loops below, so that scene and dynamic
    // surfaces run on in the same lists. The limits mark the end of each list's room.
    GfxDrawSurf* cursors[CAMERA_REGION_COUNT];
    GfxDrawSurf* limits[CAMERA_REGION_COUNT];
    for (int r = 0; r < CAMERA_REGION_COUNT; ++r)
    {
        cursors[r] = scene->drawSurfs[stages[r]];
        limits[r] = cursors[r] + scene->maxDrawSurfCount[stages[r]];
    }
    GfxWorld* world = rgp.world;
    for (int i = 0; i < scene->sceneDObjCount; ++i)
    {
        // An exact comparison, so both 0 and the mark for outside the frustum skip the entity.
        // Slot 0 is the camera.
        if (scene->sceneDObjVisData[0][i] != VIS_VISIBLE)
            continue;
        GfxSceneEntity& ent = scene->sceneDObj[i];
        R_AddDObjSurfacesCamera(&ent, cursors, limits, GetLightBitsForBounds(CullBox(ent)));
    }
    for (int i = 0; i < scene->sceneModelCount; ++i)
    {
        if (scene->sceneModelVisData[0][i] != VIS_VISIBLE)
            continue;
        GfxSceneModel& model = scene->sceneModel[i];
        // Index 0 means no record, so the flags are taken as 0 and both switches below stay off.
        const unsigned int fx =
            model.gfxEntIndex ? frontEndDataOut->gfxEnts[model.gfxEntIndex].renderFxFlags : 0;
        const int receiver =
            model.gfxEntIndex && sc_enable->current.enabled && (fx & RENDER_FX_SHADOW_RECEIVER);
        const int depthHack = model.gfxEntIndex && (fx & RENDER_FX_DEPTH_HACK);
        R_AddXModelSurfacesCamera(&model.info, model.model, model.placement.base.origin, model.gfxEntIndex,
                                  receiver, depthHack, cursors, limits,
                                  GetLightBitsForSphere(model.placement.base.origin, model.radius));
    }
    const GfxWorldDpvsDynamic& dyn = world->dpvsDyn;
    for (unsigned int i = 0; i < scene->sceneDynModelCount; ++i)
    {
        GfxSceneDynModel& entry = world->sceneDynModel[i];
        // The list holds models seen in at least one of the three views, so one seen only in
        // another view has to be left out here.
        if (dyn.dynEntVisData[DYNENT_DRAW_MODEL][0][entry.dynEntId] != VIS_VISIBLE)
            continue;
        float burn;
        float fade;
        // For a model, burn and fade travel in the entity record. When the records run out it is
        // still added, with index 0 and without them.
        const unsigned int gfxEntIndex = DynEntGfxEntity(entry.dynEntId, DYNENT_DRAW_MODEL, &burn, &fade);
        DynEntityPose* pose = DynEnt_GetClientPose(entry.dynEntId, DYNENT_DRAW_MODEL);
        R_AddXModelSurfacesCamera(&entry.info, cm.dynEntDefList[DYNENT_DRAW_MODEL][entry.dynEntId].xModel,
                                  pose->pose.origin, gfxEntIndex, 0, 0, cursors, limits,
                                  GetLightBitsForSphere(pose->pose.origin, pose->radius));
    }
    for (int i = 0; i < scene->sceneBrushCount; ++i)
    {
        if (scene->sceneBrushVisData[0][i] != VIS_VISIBLE)
            continue;
        GfxSceneBrush& brush = scene->sceneBrush[i];
        R_AddBModelSurfacesCamera(&brush.info, brush.bmodel, cursors, limits, 0.0f, 0.0f,
                                  GetLightBitsForBounds(BModelBox(brush.bmodel)));
    }
    for (unsigned int i = 0; i < scene->sceneDynBrushCount; ++i)
    {
        GfxSceneDynBrush& entry = world->sceneDynBrush[i];
        if (dyn.dynEntVisData[DYNENT_DRAW_BRUSH][0][entry.dynEntId] != VIS_VISIBLE)
            continue;
        const GfxBrushModel* bmodel =
            R_GetBrushModel(cm.dynEntDefList[DYNENT_DRAW_BRUSH][entry.dynEntId].brushModel);
        // A dynamic brush hands burn and fade over directly and takes no entity record; the scene
        // brushes above pass 0 for both.
        const float burn = DynEntCl_GetBurnTime(entry.dynEntId, DYNENT_DRAW_BRUSH);
        const float fade = DynEntCl_GetFadeTime(entry.dynEntId, DYNENT_DRAW_BRUSH);
        R_AddBModelSurfacesCamera(&entry.info, bmodel, cursors, limits, burn, fade,
                                  GetLightBitsForBounds(BModelBox(bmodel)));
    }
    for (int r = 0; r < CAMERA_REGION_COUNT; ++r)
    {
        const unsigned int stage = stages[r];
        // The count is how far the cursor moved from the list's start: a cursor 12 records on
        // gives 12. It has to be stored before the sort, which covers exactly that many.
        scene->drawSurfCount[stage] = static_cast<int>(cursors[r] - scene->drawSurfs[stage]);
        R_SortDrawSurfs(scene->drawSurfs[stage], scene->drawSurfCount[stage]);
    }
}
