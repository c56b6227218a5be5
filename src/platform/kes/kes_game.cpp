// The game's use of the streaming file library: its start-up configuration and the whole-file read.
#include "core/com_print.h"
#include "core/kx_base.h"
#include "core/threads.h"
#include "platform/kes/kes.h"
#include "platform/rcons.h"
#include "platform/wii_errors.h"

#include <algorithm>

// Flags of the work-memory allocation: bit 0x80000 is clear, so the block comes from MEM2.
constexpr unsigned int KES_ALLOC_FLAGS = 0x100000;

void Kes_Startup(const char* unused)
{
    kesInitParams params = {128, 1, 128, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    uint32_t size = kesInit(&params);
    kesMediaAlignments alignments = {1, 1, 1};
    kesGetMediaAlignments(gKesMediaId, &alignments);
    gKesAlignment =
        std::max({alignments.mediaAlignment, alignments.memoryAlignment, alignments.transferSizeAlignment});
    // The block lives as long as the program: memory handed out by the base library is never returned.
    void* mem = kxMemAlloc(size, gKesAlignment, KES_ALLOC_FLAGS);
    kesStart(mem);
}

void Kes_Shutdown()
{
    kesShutdown();
}

static void Kes_ReadFileCallback(kesRequestState state, kesRequestID id, void* userData)
{
    readFileDone = true;
}

void* Kes_ReadFile(const char* path, void* (*allocator)(int size))
{
    unsigned size = 0;
    kesFileID file = kesOpenFileEx(gKesMediaId, path, &size);
    if (file == KES_FILE_ID_INVALID)
    {
        Com_Error(ERR_DROP, PLAIN_TEXT "Unable to open Map Entity file %s", path);
        return nullptr;
    }
    HBM_Suspend();
    // Room for a terminator behind the text even when its size is a multiple of the read granule: the
    // entity parser reads up to it.
    unsigned rounded = (size + 32) & ~31u;
    void* buffer = allocator(int(rounded));
    readFileDone = false;
    kesReadFileAsyncWithCallBack(file, 0, buffer, rounded, Kes_ReadFileCallback, nullptr);
    while (!readFileDone)
    {
        kesUpdate();
        WiiHandleErrors();
        RConsSendText();
        Sys_Sleep(25);
    }
    kesCloseFile(file);
    HBM_Resume();
    static_cast<char*>(buffer)[size] = 0;
    return buffer;
}
