// The clip map record, its loading and forgetting, the per-thread trace data, clip handles and the map's
// entity text.
#include "collision/cm_db.h"
#include "collision/cm_local.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "database/database.h"
#include "game/g_scr_entry.h"
#include "platform/kes/kes.h"
#include "platform/sys_services.h"
#include "render/r_bsp_geom_stream.h"

#include <cstring>
#include <type_traits>

clipMap_t cm;
unsigned int cm_mapGeneration;

static_assert(sizeof(TraceThreadInfo) <= 256, "the core's per-slot trace record holds a TraceThreadInfo");

namespace
{
cbrush_t g_box_brush[CM_TRACE_THREAD_COUNT];
cmodel_t g_box_model[CM_TRACE_THREAD_COUNT];
PhysGeomList* g_geoms[CM_TRACE_THREAD_COUNT];

TraceThreadInfo* CM_ThreadInfo()
{
    return static_cast<TraceThreadInfo*>(Sys_GetValue(THREAD_VALUE_TRACE));
}
} // namespace

void CM_LoadMapData(const char* name)
{
    DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP_PVS, name, true, -1);
}

void CM_LoadMap(const char* name, int* checksum)
{
    if (!name || !name[0])
        Com_Error(ERR_DROP, "CM_LoadMap: NULL name");
    CM_LoadMapData(name);
    // A map in use passed its checks when it was loaded, and its records cannot have been replaced since
    // (the database refuses to unload it): the client's load of the server's map is not checked again.
    if (cm.isInUse)
    {
        CM_InitAllThreadData();
        *checksum = (int)cm.checksum;
        return;
    }
    // A map its checks refuse is forgotten at once, so that no query or prop walks its records.
    struct ForgetUnlessChecked
    {
        bool checked = false;
        ~ForgetUnlessChecked()
        {
            if (!checked)
                CM_Shutdown();
        }
    } forget;
    CM_ValidateMap();
    forget.checked = true;
    CM_InitAllThreadData();
    cm.isInUse = 1;
    *checksum = (int)cm.checksum;
}

void CM_Shutdown()
{
    COM_TRACE_CALL();
    const char* name = cm.name;
    memset(&cm, 0, sizeof(cm));
    cm.name = name;
    ++cm_mapGeneration;
    CM_ClearWorldReach();
}

void CM_Unload()
{
    if (cm.isInUse)
        Sys_Error("Cannot unload collision while it is in use");
}

void CM_InitThreadData(int threadContext)
{
    TraceThreadInfo* info = static_cast<TraceThreadInfo*>(Com_GetTraceThreadInfoSlot(threadContext));
    info->checkcount.global = 0;
    info->checkcount.partitions = static_cast<int*>(Hunk_AllocInternal(cm.partitionCount * 4));
    g_box_brush[threadContext] = *cm.box_brush;
    info->box_brush = &g_box_brush[threadContext];
    g_box_model[threadContext] = cm.box_model;
    info->box_model = &g_box_model[threadContext];
    g_geoms[threadContext] = nullptr;
    info->geoms = &g_geoms[threadContext];
}

void CM_InitAllThreadData()
{
    for (int slot = 0; slot < CM_TRACE_THREAD_COUNT; ++slot)
        CM_InitThreadData(slot);
}

void CM_GetTraceThreadInfo(TraceThreadInfo* threadInfo)
{
    TraceThreadInfo* info = CM_ThreadInfo();
    ++info->checkcount.global;
    *threadInfo = *info;
}

void CM_GetBox(cbrush_t** boxBrush, cmodel_t** boxModel, PhysGeomList*** geoms)
{
    TraceThreadInfo* info = CM_ThreadInfo();
    *boxBrush = info->box_brush;
    *boxModel = info->box_model;
    if (geoms)
        *geoms = info->geoms;
}

cmodel_t* CM_ClipHandleToModel(unsigned int handle)
{
    if (handle < cm.numSubModels)
        return &cm.cmodels[handle];
    return CM_ThreadInfo()->box_model;
}

unsigned int CM_TempBoxModel(const float* mins, const float* maxs, int contents)
{
    TraceThreadInfo* info = CM_ThreadInfo();
    for (int i = 0; i < 3; ++i)
    {
        info->box_model->mins[i] = mins[i];
        info->box_model->maxs[i] = maxs[i];
        info->box_brush->mins[i] = mins[i];
        info->box_brush->maxs[i] = maxs[i];
    }
    info->box_brush->contents = contents;
    return TEMP_BOX_MODEL_HANDLE;
}

unsigned int CM_TempBrushModel(PhysGeomList* geoms)
{
    *CM_ThreadInfo()->geoms = geoms;
    return TEMP_BRUSH_MODEL_HANDLE;
}

int CM_ContentsOfModel(unsigned int handle)
{
    const cmodel_t* model = CM_ClipHandleToModel(handle);
    return model->leaf.brushContents | model->leaf.terrainContents;
}

void CM_ModelBounds(unsigned int model, float* mins, float* maxs)
{
    const cmodel_t* cmod = CM_ClipHandleToModel(model);
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = cmod->mins[i];
        maxs[i] = cmod->maxs[i];
    }
}

const cbrush_t* CM_LeafFirstBrush(const cLeaf_s* leaf)
{
    if (!leaf->leafBrushNode && !leaf->brushContents)
        return nullptr;
    // A splitting root lists no brushes: the first brush of the tree is the one found by always taking
    // the node right after it (or else child 0), which the validator has shown ends at a brush list.
    const cLeafBrushNode_s* node = &cm.leafbrushNodes[leaf->leafBrushNode];
    for (int guard = 0; node->leafBrushCount <= 0 && guard < (int)cm.leafbrushNodesCount; ++guard)
        node = node->leafBrushCount < 0 ? node + 1 : node + node->data.children.childOffset[0];
    if (node->leafBrushCount <= 0)
        return nullptr;
    return &cm.brushes[node->data.leaf.brushes[0]];
}

int CM_ModelSurfaceFlags(unsigned int handle)
{
    if (handle >= cm.numSubModels)
        return 0;
    const cbrush_t* brush = CM_LeafFirstBrush(&cm.cmodels[handle].leaf);
    if (!brush)
        return 0;
    return cm.materials[brush->axialMaterialNum[0][0]].surfaceFlags;
}

int Trace_GetEntityHitId(const trace_t* trace)
{
    switch (trace->hitType)
    {
    case TRACE_HITTYPE_DYNENT_MODEL:
    case TRACE_HITTYPE_DYNENT_BRUSH:
        return ENTITYNUM_WORLD;
    case TRACE_HITTYPE_ENTITY:
        return trace->hitId;
    default:
        return ENTITYNUM_NONE;
    }
}

uint16_t Trace_GetDynEntHitId(const trace_t* trace, DynEntityDrawType* drawType)
{
    if (trace->hitType == TRACE_HITTYPE_DYNENT_MODEL)
    {
        *drawType = DYNENT_DRAW_MODEL;
        return trace->hitId;
    }
    if (trace->hitType == TRACE_HITTYPE_DYNENT_BRUSH)
    {
        *drawType = DYNENT_DRAW_BRUSH;
        return trace->hitId;
    }
    return 65535;
}

void* MapEntsAlloc(int size)
{
    // The world geometry streamer lends a block of its buffer while it has one; when it can make none,
    // the text takes memory of its own.
    if (R_GeomStreamExternalAllocAvailable())
        if (void* block = R_GeomStreamExternalAlloc((unsigned long)size))
            return block;
    return PMem_AllocNamed((unsigned)size, 32, PHYS_MEM2, PHYS_ALLOC_LOW, "entityString",
                           TRACK_NETWORK_ENTITY);
}

char* CM_EntityString()
{
    if (cm.mapEnts->entityString)
        return cm.mapEnts->entityString;
    char base[32];
    I_strncpyz(base, Com_GetFilenameSubString(cm.name), sizeof(base));
    Com_StripExtension(base, base);
    cm.mapEnts->entityString =
        static_cast<char*>(Kes_ReadFile(va("%s/%s.mapEnts", base, base), MapEntsAlloc));
    return cm.mapEnts->entityString;
}

void CM_FreeEntityString()
{
    cm.mapEnts->entityString = nullptr;
}

void RotatePoint(float* point, const float (*matrix)[3])
{
    float v[3] = {point[0], point[1], point[2]};
    for (int i = 0; i < 3; ++i)
        point[i] = matrix[i][0] * v[0] + matrix[i][1] * v[1] + matrix[i][2] * v[2];
}

void TransposeMatrix(const float (*matrix)[3], float (*transpose)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            transpose[i][j] = matrix[j][i];
}
