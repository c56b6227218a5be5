// What the engine's fuzz targets share: the one start-up of the process, and a fresh server string table
// only when a run left strings in it, so that a run restores what it touched and not the whole table.
#pragma once

#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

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
    // A fresh hash table is always the same: after the first, copy back only the entries written since
    // (relinking every entry was a sixth of a fast-file run that leaves the zone's strings, and copying
    // the whole 200 KB table back still a tenth).
    static HashEntry cleanTable[HASH_ENTRY_COUNT];
    if (!known)
    {
        SL_Init(SCRIPTINSTANCE_SERVER);
        memcpy(cleanTable, gScrStringGlob[SCRIPTINSTANCE_SERVER].hashTable, sizeof(cleanTable));
    }
    else
    {
        MT_Init(SCRIPTINSTANCE_SERVER);
        SL_RestoreTouchedEntriesForTest(SCRIPTINSTANCE_SERVER, cleanTable);
    }
    memcpy(clean, glob->head, sizeof(clean));
    known = true;
}

// A target's dvar registry: made by `registerDvars` on the first run, after a reset; every later run
// returns to it, releasing only what the run left.
inline void Fuzz_ResetRegistry(void (*registerDvars)())
{
    static bool kept;
    if (kept)
    {
        Dvar_ReturnToKeptRegistryForTest(Fuzz_ResetServerStrings);
        return;
    }
    Dvar_ResetForTest();
    Fuzz_ResetServerStrings();
    if (registerDvars)
        registerDvars();
    Dvar_KeepRegistryForTest();
    kept = true;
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

// Puts a run's bytes in the one file a target rewrites every run. The file stays open between runs: an
// open, a truncation and a close per run were a fifth of the run of a target that reads a small file.
inline void Fuzz_WriteScratchFile(const std::string& path, const void* head, size_t headSize,
                                  const void* body, size_t bodySize)
{
    static std::string openPath;
    static int fd = -1;
    static size_t length; // of the file as the last run left it
    if (openPath != path)
    {
        if (fd >= 0)
            close(fd);
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            abort();
        openPath = path;
        length = 0;
    }
    // The writes make the file longer where they must; it is cut only when it was longer.
    if ((headSize && pwrite(fd, head, headSize, 0) != ssize_t(headSize)) ||
        (bodySize && pwrite(fd, body, bodySize, off_t(headSize)) != ssize_t(bodySize)) ||
        (headSize + bodySize < length && ftruncate(fd, off_t(headSize + bodySize)) != 0))
        abort();
    length = headSize + bodySize;
}
