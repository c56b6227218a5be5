// The game's use of the streaming file library: its start-up configuration and the whole-file read.
#include "core/com_print.h"
#include "core/threads.h"
#include "platform/kes/kes.h"
#include "platform/rcons.h"
#include "platform/wii_errors.h"

#include <algorithm>
#include <cstdlib>

static void* kez_gameMem;

void Kes_Startup(const char* unused)
{
    kesInitParams params = {128, 1, 128, KES_BUFFER_MODE_NOBUFFER, KES_THREAD_MODE_SINGLE, nullptr};
    uint32_t size = kesInit(&params);
    kesMediaAlignments alignments = {1, 1, 1};
    kesGetMediaAlignments(gKesMediaId, &alignments);
    gKesAlignment = std::max({alignments.mediaAlignment, alignments.memoryAlignment, alignments.transferSizeAlignment});
    // The base library's allocator takes this block once it is on every build; the block lives as long
    // as the program.
    if (!kez_gameMem)
        kez_gameMem = std::aligned_alloc(gKesAlignment, (size + gKesAlignment - 1) / gKesAlignment * gKesAlignment);
    kesStart(kez_gameMem);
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
    unsigned rounded = (size + 31) & ~31u;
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
    return buffer;
}
