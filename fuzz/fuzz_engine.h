// What the engine's fuzz targets share: the one start-up of the process, and a fresh server string table
// only when a run left strings in it, so that a run pays for what it touched and not for a whole reset.
#pragma once

#include "core/kx_glue.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

inline void Fuzz_StartEngineOnce()
{
    static bool started;
    if (started)
        return;
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    started = true;
}

// The memory tree is as it started exactly when the roots of its free lists are: every block of a run
// went back and merged with its buddy, and every string went with its block.
inline void Fuzz_ResetServerStrings()
{
    static uint16_t clean[MEMORY_NODE_BITS_MAX + 1];
    static bool known;
    const scrMemTreeGlob_t* glob = &gScrMemTreeGlob[SCRIPTINSTANCE_SERVER];
    if (known && gScrMemTreePub[SCRIPTINSTANCE_SERVER].mt_buffer && !memcmp(glob->head, clean, sizeof(clean)))
        return;
    // A fresh hash table is always the same: after the first, copy it back whole instead of relinking
    // each of its entries (that loop was a sixth of a fast-file run that leaves the zone's strings).
    static HashEntry cleanTable[HASH_ENTRY_COUNT];
    scrStringGlob_t* strings = &gScrStringGlob[SCRIPTINSTANCE_SERVER];
    if (!known)
    {
        SL_Init(SCRIPTINSTANCE_SERVER);
        memcpy(cleanTable, strings->hashTable, sizeof(cleanTable));
    }
    else
    {
        MT_Init(SCRIPTINSTANCE_SERVER);
        Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING);
        memcpy(strings->hashTable, cleanTable, sizeof(cleanTable));
        strings->inited = true;
        Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING);
    }
    memcpy(clean, glob->head, sizeof(clean));
    known = true;
}

// A scratch folder for the files a target writes anew every run: memory-backed where there is one, and
// removed when the process ends.
inline std::string Fuzz_MakeScratchFolder(const char* name)
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    for (const char* base : {"/dev/shm", "/tmp"})
    {
        std::string pattern = std::string(base) + "/brandvell-fuzz-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()))
        {
            folder = pattern;
            std::atexit(
                []
                {
                    std::error_code ec;
                    std::filesystem::remove_all(folder, ec);
                });
            return folder;
        }
    }
    abort();
}
