// Loads arbitrary bytes as the fire sounds' block of a client save (eight entity numbers), through a
// save's memory file; a loaded block is saved again.
#include "bgame/bg_fire.h"
#include "cgame/cg_public.h"
#include "core/com_print.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        MemFile_AllocSaveBuffer(true);
        CG_AllocateClientMemory(1); // the entities the block's numbers name
        started = true;
    }
    MemFile_InitForWriting(&file, false, true, false);
    if (size)
        MemFile_WriteData(&file, static_cast<int>(std::min<size_t>(size, 4096)), data);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    try
    {
        ComErrorSite site;
        CG_LoadFlameSystem(&file);
        MemFile_InitForWriting(&file, false, true, false);
        CG_SaveFlameSystem(&file);
        MemFile_StartSegment(&file, -1);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
