// Arbitrary bytes as a save file in flash memory: tested for existence and read into the save memory
// as a load reads it, then its server body's segments walked. A refused file must end in the load's
// error with no file left open and the save buffers inside their bounds; an input whose first byte has
// its low bit set gets a header of the right version and checksum, so most runs reach the bodies.
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_save_memory.h"
#include "host/nand/nand_control.h"
#include "platform/memcard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string folder;
    if (folder.empty())
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        folder = Fuzz_MakeScratchFolder("save_file");
        if (!NANDHostSetFlashFolder(folder.c_str()))
            abort();
    }
    std::vector<uint8_t> file(data, data + size);
    if (size && (data[0] & 1) && size >= 8)
    {
        const uint8_t head[8] = {0, 0, 1, 0x25, 0, 0, 0, 7}; // version 293, checksum 7
        std::memcpy(file.data(), head, sizeof(head));
    }
    Fuzz_WriteScratchFile(folder + "/fuzz.svg", file.data(), file.size(), nullptr, 0);

    SaveMemory_InitializeSaveSystem();
    SaveExists(0, "fuzz.svg");
    MemFile_AllocSaveBuffer(true);
    try
    {
        ComErrorSite site;
        SaveGame* save = nullptr;
        fileHandle_t handle = SaveMemory_ReadLoadFromDevice("fuzz.svg", 7, 0, &save);
        CloseDevice(handle);
        SaveMemory_InitializeLoad(save, 0, 0);
        for (int segment = 0; segment < 6; ++segment)
        {
            SaveMemory_MoveToSegment(save, segment, true);
            uint8_t byte;
            SaveMemory_LoadRead(&byte, 1, save, true);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    if (memoryCardGlob.fileInfo.isOpen)
        __builtin_trap();
    NANDHostDrain();
    MemFile_FreeSaveBuffer();
    return 0;
}
