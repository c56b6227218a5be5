// What the engine's fuzz targets share: the one start-up of the process (the renderer configured and the
// sample disc's graphics defaults loaded, as the suites that draw load them), the resets that give every
// run a fresh server string table and dvar registry, and the scratch files a target writes.
#pragma once

#include "core/cmd.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "core/threads.h"
#include "database/db_local.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "render/r_backend_data.h"
#include "render/r_init.h"
#include "render/r_scene.h"
#include "script/scr_stringlist.h"
#include "support/gfx_defaults.h"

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
    // The base library's allocations go to physical memory, as the engine's start sets them up: the
    // client's start carves the physics arena through them.
    Sys_SetupKXCallbacks(0, 0);
    // The scene the renderer's start sets up, for the adds of the client game and the effects; in place
    // before the configuration, which gives it its visibility buffers.
    static GfxScene s_scene;
    scene = &s_scene;
    // The client configures the renderer at its start, which opens the first frame; every draw after that
    // writes into an open frame, as the targets' draws do.
    const GfxConfiguration config = {1, 2048, 1023, 1022, 7, 44};
    R_ConfigureRenderer(&config);
    R_InitScene();
    GfxDefaults_Load();
    started = true;
}

// The started engine with an empty command table and dvar registry, for a target that registers only what
// its reader's commands and variables need.
inline void Fuzz_StartEngineWithFreshCommands()
{
    Fuzz_StartEngineOnce();
    Dvar_Shutdown();
    Cmd_Shutdown();
    Cmd_Init();
    Dvar_Init();
}

// The localization's settings and language, registered as the client's start-up registers them before
// any text is translated.
inline void Fuzz_RegisterLanguage(const char* language)
{
    Dvar_RegisterBool("cg_subtitles", true, 0, "");
    Dvar_RegisterString("language", language, 0, "");
    SEH_InitLanguage();
}

// A fresh server string table and memory tree, as start-up leaves them, and the database without the
// default entries a run made: start-up leaves none, and each names itself with a string of this table,
// which the restart takes from under it (it would answer to its name no more, and each look-up of the
// name would make another until its type's pool ran out).
inline void Fuzz_ResetServerStrings()
{
    DB_FreeDefaultEntriesForTest();
    SL_Init(SCRIPTINSTANCE_SERVER);
}

// A fresh dvar registry holding what `registerDvars` registers, over a fresh server string table.
inline void Fuzz_ResetRegistry(void (*registerDvars)())
{
    Dvar_ResetForTest();
    Fuzz_ResetServerStrings();
    if (registerDvars)
        registerDvars();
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
