// The geometry stream sets' shared machinery (bodies follow in the next steps).
#include "render/r_geomstream.h"

uint8_t* s_defragGeomBuf = nullptr;
uint8_t* s_defragSideBuf = nullptr;
GeomStreamLoadedGroup s_defragBufferGroup = {GEOMSTREAM_NONE, 0, {GEOMSTREAM_NONE}, GEOMSTREAM_SENTINEL, {}};
int s_whoseDefragBuffer = GEOMSET_COUNT;
bool s_suspendDefragRequested = false;
bool s_suspendDefragDone = false;
float s_fakeViewPos[3];
bool s_useFakeViewPos = false;
GeomStreamSet* s_geomSets[GEOMSET_COUNT];

GeomStreamSet::GeomStreamSet(GeomSetType setType) : type(setType)
{
    s_geomSets[setType] = this;
}

void GeomStreamSet::R_GeomStreamAllocateMemoryInternal() {}
void GeomStreamSet::R_GeomStreamFreeMemoryInternal() {}
void GeomStreamSet::R_GeomStreamSyncThenFlushInternal() {}
void GeomStreamSet::R_GeomStreamInitInternal() {}
bool GeomStreamSet::R_GeomStreamLoadFile(uint32_t, GeomStreamData, GeomStreamGroupIter)
{
    return false;
}
GeomStreamFileError GeomStreamSet::CheckHeaderAndFixup(const uint8_t*, uint32_t, GeomStreamData, uint8_t*,
                                                       uint32_t, GeomStreamParsedGroup*)
{
    return GEOMSTREAM_FILE_HEADER;
}
bool GeomStreamSet::IntervalsOverlap(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1)
{
    return a0 < b1 && a1 > b0;
}
void GeomStreamSet::R_GeomStreamFindLoadPosition(uint32_t, uint32_t& bufOffset, GeomStreamGroupIter&,
                                                 const char*)
{
    bufOffset = GEOMSTREAM_NONE;
}
uint32_t GeomStreamSet::R_GetPrevBufferPos(GeomStreamGroupIter)
{
    return 0;
}
GeomStreamGroupIter GeomStreamSet::R_FindDefragCandidate()
{
    return loadedGroups.end();
}
void GeomStreamSet::MaybeStartDefrag() {}
void GeomStreamSet::ContinueCopyToDefragBuffer() {}
void GeomStreamSet::CopyToDefragBufferDone() {}
void GeomStreamSet::StartCopyToMainBuffer() {}
void GeomStreamSet::ContinueCopyToMainBuffer() {}
void GeomStreamSet::CopyToMainBufferDone() {}
void GeomStreamSet::R_GeomStreamHandleDefrag() {}
void GeomStreamSet::R_GeomStreamDrawMemory() {}
void GeomStreamSet::R_GeomStreamDebugDrawing() {}
void GeomStreamSet::R_GeomStreamCompleteRead() {}
uint8_t* GeomStreamSet::SideRangeOf(uint32_t) const
{
    return nullptr;
}
void GeomStreamSet::SetupGroupInMainBuffer(const GeomStreamLoadedGroup&) {}
void GeomStreamSet::GeomLoadedCallback(kesRequestState, kesRequestID, void*) {}
