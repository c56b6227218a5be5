// Reads arbitrary bytes as a save-game dvar block, then writes the registry back out.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"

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

void DiscardBytes(void* context, int size, const void* data)
{
}

const char* g_modes[] = {"off", "on", nullptr};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        OSInit();
        Sys_RunStaticInitialisers();
        Sys_InitMainThread();
        started = true;
    }
    Dvar_Shutdown();
    SL_Init(SCRIPTINSTANCE_SERVER);
    Dvar_Init();
    Dvar_RegisterInt("sv_level", 1, 0, 100, DVAR_SAVED | DVAR_LATCH, "");
    Dvar_RegisterEnum("sv_mode", g_modes, 0, DVAR_SAVED, "");
    Dvar_RegisterString("sv_name", "start", DVAR_SAVED | DVAR_ROM, "");
    Dvar_RegisterInt("sv_locked", 1, 0, 9, DVAR_ROM, "");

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
    return 0;
}
