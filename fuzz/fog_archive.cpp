// Arbitrary bytes as the fog state of a save: read through a memory file, blended into a few frames
// and switched by the bytes past the save form, then written out again. A complete form must come
// back byte for byte, and nothing may read or write past the slots.
#include "core/com_print.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_fog.h"
#include "render/r_init.h"
#include "render/r_view.h"
#include "render/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
int32_t WordAt(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// The fog state written through a fresh memory file, as its decoded bytes.
void SaveFog(MemoryFile* file, uint8_t* out)
{
    MemFile_InitForWriting(file, false, true, false);
    R_ArchiveFogState(file);
    MemFile_StartSegment(file, -1);
    MemFile_InitForReading(file, false, false);
    MemFile_ReadData(file, GFX_FOG_ARCHIVE_BYTES, out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static MemoryFile file;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        MemFile_AllocSaveBuffer(true);
        started = true;
    }
    R_ClearFogs();

    const size_t formBytes = std::min(size, size_t(GFX_FOG_ARCHIVE_BYTES));
    MemFile_InitForWriting(&file, false, true, false);
    if (formBytes)
        MemFile_WriteData(&file, int(formBytes), data);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    bool complete = true;
    try
    {
        ComErrorSite site;
        R_ArchiveFogState(&file);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
        complete = false;
    }
    if (complete != (formBytes == size_t(GFX_FOG_ARCHIVE_BYTES)))
        __builtin_trap();
    if (complete)
    {
        uint8_t again[GFX_FOG_ARCHIVE_BYTES];
        SaveFog(&file, again);
        if (std::memcmp(again, data, sizeof(again)) != 0)
            __builtin_trap();
    }

    // Past the form, 12-byte steps: a switch (index, start, transition) and two frames around it.
    GfxBackEndData* frame = frontEndDataOut;
    const unsigned int viewInfoCount = frame->viewInfoCount;
    for (size_t pos = GFX_FOG_ARCHIVE_BYTES; pos + 12 <= size; pos += 12)
    {
        const int index = WordAt(data + pos);
        const int start = WordAt(data + pos + 4);
        const int transition = WordAt(data + pos + 8);
        frame->viewInfoCount = 0;
        R_GetSceneDef()->time = start;
        R_UpdateFrameFog();
        R_SwitchFog(index, start, transition);
        R_GetSceneDef()->time = int(uint32_t(start) + uint32_t(transition) / 2);
        R_UpdateFrameFog();
        const GfxFog& shown = frame->fogSettings;
        if (rg.fogIndex == 0 && (shown.density != 0.0f || shown.color.packed != 0))
            __builtin_trap();
    }
    frame->viewInfoCount = viewInfoCount;
    uint8_t out[GFX_FOG_ARCHIVE_BYTES];
    SaveFog(&file, out);
    R_ClearFogs();
    return 0;
}
