// The client's part of a saved game: the client body of the save (effects, destructibles, entities,
// dynamic props, client-only entities, stance, client game state, flames and client scripts behind
// numbered tags), the client's part of the main save state, the commit of the client body, and the
// command streams that a loaded game continues.
#include "client/cl_run_summary.h"
#include "client/client.h"

#include "bgame/bg_fire.h"
#include "cgame/cg_client.h"
#include "cgame/cg_local.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "effects/effects.h"
#include "effects/fx_save.h"
#include "game/g_save_fields.h"
#include "game/g_save_memory.h"
#include "game/g_save_state.h"
#include "game_physics/phys_destructible_save.h"
#include "hud/hud_client.h"
#include "render/render.h"
#include "script/scr_saverestore.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"

#include <cstring>

namespace
{
// Markers between the pieces of the client body, in writing order.
enum ClientSaveTag
{
    CL_SAVE_TAG_EFFECTS = 0,
    CL_SAVE_TAG_DESTRUCTIBLES = 1,
    CL_SAVE_TAG_ENTITIES = 2,
    CL_SAVE_TAG_DYNENTS = 3,
    CL_SAVE_TAG_FAKE_ENTITIES = 4,
    CL_SAVE_TAG_SCRIPTS = 5,
};

void CL_SaveWriteInt(MemoryFile* memFile, int value)
{
    const uint32_t bits = uint32_t(value);
    const uint8_t b[4] = {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    MemFile_WriteData(memFile, 4, b);
}

int CL_SaveReadInt(MemoryFile* memFile)
{
    uint8_t b[4];
    MemFile_ReadData(memFile, 4, b);
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
}

// A tag that is not the one expected means the pieces before it were read with the wrong lengths.
void CL_SaveReadTag(MemoryFile* memFile, ClientSaveTag tag)
{
    if (CL_SaveReadInt(memFile) != tag)
        G_SaveBad();
}

StanceState CL_SaveReadStance(int value)
{
    if (value < CL_STANCE_STAND || value > CL_STANCE_PRONE)
        G_SaveBad();
    return StanceState(value);
}

// The client script instance has its variables only once the client game has set them up; before
// that it holds nothing to save, and its part after tag 5 is empty.
bool CL_ClientScriptsExist()
{
    return gScrVarPub[SCRIPTINSTANCE_CLIENT].saveIdMap != nullptr;
}

// The ring slot of a command number, 0..127 for negative numbers too.
int CL_CommandSlot(int number)
{
    return number & (CL_MAX_RELIABLE_COMMANDS - 1);
}
} // namespace

void CL_SaveClientData(int localClientNum)
{
    if (localClientNum != 0)
        return;
    SaveGame* save = SaveMemory_GetSaveHandle(SAVE_HANDLE_CURRENT);
    MemoryFile* memFile = SaveMemory_GetClientMemoryFile(save);
    if (CL_IsLocalClientActive(0))
    {
        CL_SaveWriteInt(memFile, CL_SAVE_TAG_EFFECTS);
        FX_Save(0, memFile);
        CL_SaveWriteInt(memFile, CL_SAVE_TAG_DESTRUCTIBLES);
        CG_SaveDestructibles(0, memFile);
        CL_SaveWriteInt(memFile, CL_SAVE_TAG_ENTITIES);
        CG_SaveEntities(0, memFile);
        CL_SaveWriteInt(memFile, CL_SAVE_TAG_DYNENTS);
        CG_SaveDynEntities(0, memFile);
        CL_SaveWriteInt(memFile, CL_SAVE_TAG_FAKE_ENTITIES);
        CG_SaveFakeEntities(0, memFile);
        CL_SaveWriteInt(memFile, clients[0].stance);
        CG_ArchiveState(0, memFile);
    }
    CG_SaveFlameSystem(memFile);
    CL_SaveWriteInt(memFile, CL_SAVE_TAG_SCRIPTS);
    if (CL_ClientScriptsExist())
    {
        Scr_SavePre(SCRIPTINSTANCE_CLIENT, 1);
        Scr_SavePost(memFile, SCRIPTINSTANCE_CLIENT);
        Scr_SaveShutdown(SCRIPTINSTANCE_CLIENT, true);
    }
    MemFile_StartSegment(memFile, -1);
    SaveMemory_GetHeader(save)->client_bodySize = memFile->bytesUsed;
    save->isClientDoneSaving = true;
    ++cl_runCounts.saves;
}

#ifdef BRANDVELL_TEST_HOOKS
void (*cl_clientRestoredHook)() = nullptr;
#endif

void CL_RestoreClientData(int localClientNum)
{
    if (localClientNum != 0)
        return;
    const bool serverRunning = Dvar_BoolValue(com_sv_running);
    SaveGame* save = serverRunning ? g_pendingClientLoad : SaveMemory_GetSaveHandle(SAVE_HANDLE_COMMITTED);
    if (!save)
        G_SaveBad();
    MemoryFile* memFile = SaveMemory_GetClientMemoryFile(save);
    MemFile_InitForReading(memFile, true, false);
    // The stance is kept aside until the whole body has read clean; a refused body changes no record
    // of the client, and the save is neither finished nor freed, so it can be loaded again.
    StanceState stance = clients ? clients[0].stance : CL_STANCE_STAND;
    const bool active = CL_IsLocalClientActive(0);
    if (active)
    {
        const int time = cgArray ? cgArray[0].time : 0;
        CL_SaveReadTag(memFile, CL_SAVE_TAG_EFFECTS);
        FX_Restore(0, memFile, time);
        CL_SaveReadTag(memFile, CL_SAVE_TAG_DESTRUCTIBLES);
        CG_LoadDestructibles(0, memFile);
        CL_SaveReadTag(memFile, CL_SAVE_TAG_ENTITIES);
        CG_LoadEntities(0, memFile);
        CL_SaveReadTag(memFile, CL_SAVE_TAG_DYNENTS);
        CG_LoadDynEntities(0, memFile);
        if (!serverRunning)
            Flame_Init();
        CL_SaveReadTag(memFile, CL_SAVE_TAG_FAKE_ENTITIES);
        CG_LoadFakeEntities(0, memFile);
        CG_ResetCompassActorMarkers(0, time);
        stance = CL_SaveReadStance(CL_SaveReadInt(memFile));
        CG_ArchiveState(0, memFile);
    }
    CG_LoadFlameSystem(memFile);
    CL_SaveReadTag(memFile, CL_SAVE_TAG_SCRIPTS);
    if (CL_ClientScriptsExist())
    {
        Scr_ShutdownSystem(SCRIPTINSTANCE_CLIENT, 1, 1);
        Scr_LoadPre(SCRIPTINSTANCE_CLIENT, 1, memFile);
        Scr_LoadShutdown(SCRIPTINSTANCE_CLIENT);
    }
    if (active && clients)
        clients[0].stance = stance;
    CScr_NotifyLevel("save_restore");
    Dvar_SetIntByName("cl_paused", 0);
    MemFile_MoveToSegment(memFile, -1);
    MemFile_FinalizeReading(memFile, true);
    MemFile_FreeSaveBuffer();
#ifdef BRANDVELL_TEST_HOOKS
    if (cl_clientRestoredHook)
        cl_clientRestoredHook();
#endif
}

void CL_CommitClientData(int localClientNum)
{
    if (localClientNum != 0 || Dvar_BoolValue(com_sv_running))
        return;
    SaveMemory_ClientCommit();
}

void CL_ArchiveClientState(int localClientNum, MemoryFile* memFile, int segment)
{
    FX_Archive(localClientNum, memFile);
    R_ArchiveFogState(memFile);
    if (MemFile_IsWriting(memFile))
        CL_SaveWriteInt(memFile, clients[localClientNum].stance);
    else
        clients[localClientNum].stance = CL_SaveReadStance(CL_SaveReadInt(memFile));
}

void CL_ArchiveServerCommands(int localClientNum, MemoryFile* memFile)
{
    const clientConnection_t* clc = &clientConnections[localClientNum];
    CL_SaveWriteInt(memFile, clc->reliableSequence - clc->reliableAcknowledge);
    for (int i = clc->reliableAcknowledge; i < clc->reliableSequence; ++i)
        MemFile_WriteData(memFile, CL_RELIABLE_COMMAND_CHARS, clc->reliableCommands[CL_CommandSlot(i)]);
    CL_SaveWriteInt(memFile, clc->serverMessageSequence);
    CL_SaveWriteInt(memFile, clc->serverCommandSequence - clc->lastExecutedServerCommand);
    for (int i = clc->lastExecutedServerCommand; i < clc->serverCommandSequence; ++i)
        MemFile_WriteData(memFile, CL_RELIABLE_COMMAND_CHARS, clc->serverCommands[CL_CommandSlot(i)]);
}

// A count that would run over commands still pending in the ring is a bad save: at most the ring's
// free slots are appended.
static int CL_LoadCommandCount(int pending, SaveGame* save)
{
    const int count = G_SaveReadInt(save);
    if (count < 0 || pending < 0 || count > CL_MAX_RELIABLE_COMMANDS - pending)
        G_SaveBad();
    return count;
}

static void CL_LoadCommandText(char* slot, SaveGame* save)
{
    SaveMemory_LoadRead(slot, CL_RELIABLE_COMMAND_CHARS, save, true);
    slot[CL_RELIABLE_COMMAND_CHARS - 1] = 0;
}

void CL_LoadServerCommands(int localClientNum, SaveGame* save)
{
    clientConnection_t* clc = &clientConnections[localClientNum];
    const int reliableCount = CL_LoadCommandCount(clc->reliableSequence - clc->reliableAcknowledge, save);
    for (int i = 0; i < reliableCount; ++i)
        CL_LoadCommandText(clc->reliableCommands[CL_CommandSlot(clc->reliableSequence + i)], save);
    clc->reliableSequence += reliableCount;
    clc->serverMessageSequence = G_SaveReadInt(save);
    const int serverCount =
        CL_LoadCommandCount(clc->serverCommandSequence - clc->lastExecutedServerCommand, save);
    for (int i = 0; i < serverCount; ++i)
        CL_LoadCommandText(clc->serverCommands[CL_CommandSlot(clc->serverCommandSequence + i)], save);
    clc->serverCommandSequence += serverCount;
}
