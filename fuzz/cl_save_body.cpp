// Arbitrary bytes as the client's part of a save being loaded: the command streams of the main save
// state appended to the client's rings, and the client body (tags, effects, entities, stance, client game
// state, flames, client scripts) restored for an active local client 0. Whatever is refused is refused
// with an error, never a read outside the records. Every run starts from the records the first run
// started from.
#include "bgame/bg_fire.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_rumble.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_save_memory.h"
#include "script/scr_stringlist.h"
#include "tests/support/cg_arrays.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
clientActive_t s_client;
clientConnection_t s_connection;

// The client game's tables, which the body's entity sections are read into, and the records of an active
// local client, which the body's client game state fills.
CgArrays* s_arrays;

// The records the body's restore writes outside the tables, as the start left them.
struct StartRecords
{
    RumbleGlobals rumble;
    CameraShakeSet shake;
    centity_s* fireSounds[FIRE_SOUND_LOCAL_CLIENTS][FIRE_SOUND_SLOTS];
};
StartRecords s_start;

// Every record the restore of a body writes goes back to the state the first run started from, so that no
// input meets what an earlier one left (client-only entities in use, their handles and names, the
// network entities' events, the rumbles, shakes and fire sounds).
void ResetRecords()
{
    std::memset(static_cast<void*>(cgArray), 0, sizeof(cg_s));
    std::memset(static_cast<void*>(s_arrays->cgs.get()), 0, sizeof(cgs_t));
    std::memset(static_cast<void*>(s_arrays->entities.get()), 0, sizeof(centity_s) * CG_MAX_ENTITIES);
    std::memset(static_cast<void*>(s_arrays->weapons.get()), 0, sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS);
    std::memset(static_cast<void*>(s_arrays->origins.get()), 0, sizeof(float[3]) * CG_MAX_ENTITY_NUMBERS);
    std::memset(static_cast<void*>(s_arrays->fake.get()), 0,
                sizeof(fake_centity_s[CG_MAX_FAKE_ENTITIES]) * CG_MAX_LOCAL_CLIENTS);
    std::memset(s_arrays->inuse.get(), 0, sizeof(unsigned char[CG_MAX_FAKE_ENTITIES]) * CG_MAX_LOCAL_CLIENTS);
    std::memset(cg_numFakeEntities, 0, sizeof(cg_numFakeEntities));
    std::memcpy(static_cast<void*>(&rumbleGlobArray[0]), &s_start.rumble, sizeof(s_start.rumble));
    std::memcpy(static_cast<void*>(&s_cameraShakeSet[0]), &s_start.shake, sizeof(s_start.shake));
    std::memcpy(g_FireSoundEnts, s_start.fireSounds, sizeof(s_start.fireSounds));
    std::memset(static_cast<void*>(&s_client), 0, sizeof(s_client));
    std::memset(static_cast<void*>(&s_connection), 0, sizeof(s_connection));
}

template <typename F> void UnderErrorSite(F&& f)
{
    try
    {
        ComErrorSite site;
        f();
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        com_printsDroppedForTest = true;
        Com_InitHunkMemory();
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "paused");
        clients = &s_client;
        clientConnections = &s_connection;
        static CgArrays arrays;
        s_arrays = &arrays;
        cgArray = arrays.cg.get();
        // The level's entity string, whose client-only entities a load spawns before it puts the saved
        // ones in their place: the world's block alone.
        static char worldOnly[] = "{\n\"classname\" \"worldspawn\"\n}\n";
        static MapEnts mapEnts;
        mapEnts.entityString = worldOnly;
        cm.mapEnts = &mapEnts;
        std::memcpy(static_cast<void*>(&s_start.rumble), &rumbleGlobArray[0], sizeof(s_start.rumble));
        std::memcpy(static_cast<void*>(&s_start.shake), &s_cameraShakeSet[0], sizeof(s_start.shake));
        std::memcpy(s_start.fireSounds, g_FireSoundEnts, sizeof(s_start.fireSounds));
        started = true;
    }
    ResetRecords();
    SL_Init(SCRIPTINSTANCE_CLIENT); // the client-only entities' names of one run are not the next's
    if (!saveBufferGlob)
        MemFile_AllocSaveBuffer(true);
    // A client with commands pending part-way round both rings.
    s_connection.reliableAcknowledge = -5;
    s_connection.reliableSequence = -2;
    s_connection.lastExecutedServerCommand = 126;
    s_connection.serverCommandSequence = 130;
    s_client.stance = CL_STANCE_STAND;
    clientUIActives[0].active = true;

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    UnderErrorSite([&] { CL_LoadServerCommands(0, save); });

    MemoryFile* body = &save->client_memFile;
    MemFile_InitForLoading(body, true);
    static uint8_t plain[CLIENT_SAVE_BUFFER_SIZE / 2];
    const size_t n = std::min(size, sizeof(plain));
    if (n)
        std::memcpy(plain, data, n);
    SaveStream_LayOut(body, plain, n);
    UnderErrorSite([&] { CL_RestoreClientData(0); });
    clientUIActives[0].active = false;
    return 0;
}
