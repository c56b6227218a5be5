// The model geometry stream set: the streamed finest levels of models near the view, one group file per
// model, kept while the model was near in one of the last three frames or while a script forces it.
#pragma once

#include "render/r_geomstream.h"

#include <cstdint>

struct XModel;

// Models a script can keep loaded at once.
constexpr int XMODEL_STREAM_MAX_FORCED = 3;
// Beyond the finest streamed level's distance, the margin within which a model still counts as near.
constexpr float XMODEL_STREAM_RANGE_MARGIN = 50.0f;

class XModelStreamSet final : public GeomStreamSet
{
  public:
    XModelStreamSet();

    uint32_t GetStreamBufSize() override;
    bool Update(const float* viewPos, unsigned int frame) override;
    GeomStreamLoadedGroup* getPoolArray() override { return m_pool; }
    const char* getFilename(GeomStreamData data) override;
    uint32_t getFileSize(GeomStreamData data) override;
    const char* getMemoryAllocName() override { return "XModel Geometry Streamer"; }
    const char* getFileExt() override { return "xgm"; }
    void R_GeomStreamAllocateMemoryInternal() override;
    void R_GeomStreamFreeMemoryInternal() override;
    void R_GeomStreamSyncThenFlushInternal() override;
    void R_GeomStreamNotifyLevelRestartInternal() override;
    void SetupLoadedGroups(const GeomStreamParsedGroup& parsed, GeomStreamData data) override;
    GeomStreamSurfLimits getSurfLimits(GeomStreamData data) override;

    // Points the model's surfaces that lie in this set's memory away from it.
    void StartGroupUnload(GeomStreamGroupIter it);
    // The first forced model that is not loaded, else model.
    XModel* ForceXModelOverride(XModel* model);
    bool OkToUnloadXModel(const XModel* model);
    // Keeps the named model loaded; a name already forced, one that registers no model, and a fourth
    // model are ignored (the last with a print).
    void AddForceLoad(const char* name);
    void RemoveForceLoad(const char* name);

    int forceLoadCount = 0;
    XModel* forceModels[XMODEL_STREAM_MAX_FORCED] = {};

  private:
    // Whether p lies in this set's buffer, its records' side area, or the side buffer of moves and its
    // records (a moving model's surfaces point there).
    bool InStreamMemory(const void* p);
    // Whether the model has a record that is not being unloaded.
    bool IsListedLive(const XModel* model);
    void DetachModel(XModel* model);

    GeomStreamLoadedGroup m_pool[GEOMSTREAM_POOL_COUNT] = {};
};

extern XModelStreamSet s_xmodelStreamSet;
extern XModelStreamSet* g_xmodelStreamSet;

// Whether the model's streamed geometry is in (a model without streamed levels always is).
bool XModelStream_IsLoaded(const XModel* model);
