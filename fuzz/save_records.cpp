// Arbitrary bytes as a segment of a save's server body holding records read through their stored
// layouts (tag records with their strings, scripted animations, threat groups, trigger records) and the
// length-prefixed names of weapons and items. Every reference must come out null or inside its pool.
#include "core/com_print.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "ai/sentient_local.h"
#include "script/scr_memorytree.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Null passes, since a record may name no entity. The end is exclusive, so a pointer one past the
// last slot fails. Only the range is tested, not that the pointer falls on the start of a slot.
bool InPool(const gentity_s* ent)
{
    return !ent || (ent >= g_entities && ent < g_entities + MAX_GENTITIES);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        // Allocated on the first run only; later runs feed their input through the same save
        // buffer.
        MemFile_AllocSaveBuffer(true);
        MT_Init(SCRIPTINSTANCE_SERVER);
        started = true;
    }
    Fuzz_ResetServerStrings();
    MT_Init(SCRIPTINSTANCE_SERVER);
    EntHandle::Init();
    level.clients = g_clients;
    level.sentients = g_sentients;

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    try
    {
        ComErrorSite site;
        // The loop has no exit of its own, as each break below leaves only the switch. It ends
        // when a read raises the load's error, so the catch is the normal way out.
        for (;;)
        {
            // The low three bits pick the record: 0x0A gives 2, a threat group.
            switch (G_SaveReadByte(save) & 7)
            {
            case 0:
            {
                tagInfo_s tag;
                G_ReadStruct(&tagInfoDesc, &tag, save);
                // A trap is no exception, so the catch below cannot swallow it and the run stops
                // here.
                if (!InPool(tag.parent) || !InPool(tag.next))
                    __builtin_trap();
                break;
            }
            case 1:
            {
                animscripted_s scripted;
                G_ReadStruct(&animscriptedDesc, &scripted, save);
                break;
            }
            case 2:
            {
                // Static, so it still holds the previous record when the next is read over it.
                static threat_bias_t threat;
                G_ReadStruct(&threatGroupDesc, &threat, save);
                break;
            }
            case 3:
            {
                trigger_info_t trigger;
                G_ReadStruct(&triggerInfoDesc, &trigger, save);
                break;
            }
            case 4:
            {
                char text[1024];
                ReadCStyleString(text, 1024, save);
                // The longest text that passes is 1023 characters, which leaves one byte for the
                // terminator.
                if (std::strlen(text) >= sizeof(text))
                    __builtin_trap();
                break;
            }
            // Takes 5, 6 and 7, so three of the eight values lead here.
            default:
                ReadItemIndex(save);
                break;
            }
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
