// Reads arbitrary bytes as a save-game dvar block, straight and through a save's memory file, then writes
// the registry back out.
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
struct Bytes
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

bool ReadBytes(void* context, int size, void* out)
{
    auto* in = static_cast<Bytes*>(context);
    if (size < 0 || in->size - in->pos < static_cast<size_t>(size))
        return false;
    memcpy(out, in->data + in->pos, static_cast<size_t>(size));
    in->pos += static_cast<size_t>(size);
    return true;
}

void DiscardBytes(void* context, int size, const void* data) {}

const char* g_modes[] = {"off", "on", nullptr};

// The registry's commands stay listed from the first run.
void RegisterDvars()
{
    Dvar_RegisterInt("sv_level", 1, 0, 100, DVAR_SAVED | DVAR_LATCH, "");
    Dvar_RegisterEnum("sv_mode", g_modes, 0, DVAR_SAVED, "");
    Dvar_RegisterString("sv_name", "start", DVAR_SAVED | DVAR_ROM, "");
    Dvar_RegisterInt("sv_locked", 1, 0, 9, DVAR_ROM, "");
}

// The input as the decoded stream of a memory file: written through one, then read back.
void LoadThroughMemoryFile(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    MemFile_InitForWriting(&file, false, true, false);
    // A little room for the segment word and the run coding.
    size_t room = SAVE_BUFFER_SIZE - SAVE_BUFFER_SIZE / 8;
    MemFile_WriteData(&file, static_cast<int>(std::min(size, room)), data);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    Dvar_LoadDvars(&file);

    MemFile_InitForWriting(&file, false, true, false);
    Dvar_SaveDvars(&file, DVAR_SAVED | DVAR_EXTERNAL);
    MemFile_StartSegment(&file, -1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        MemFile_AllocSaveBuffer(true);
        started = true;
    }

    Fuzz_ResetRegistry(RegisterDvars);
    Bytes in{data, size, 0};
    DvarBlockStream stream{&in, DiscardBytes, ReadBytes};
    try
    {
        ComErrorSite site;
        Dvar_LoadDvarsFromStream(&stream);
        Dvar_SaveDvarsToStream(&stream, DVAR_SAVED | DVAR_EXTERNAL);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }

    Fuzz_ResetRegistry(RegisterDvars);
    try
    {
        ComErrorSite site;
        LoadThroughMemoryFile(data, size);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
