// Placeholder until the server game is built: a save game's two memory bodies, as the curve pool
// writes its records into the server body and reads them back.
#pragma once

#include "core/memfile.h"

// What a level start checks of a save's header: the scripts it was saved with.
struct SaveHeader
{
    int scrCheckSum[3];
    int saveId; // 0: none
};

struct SaveGame
{
    MemoryFile server_memFile;
    MemoryFile client_memFile;
    SaveHeader header;
};

// Appends to (reads from) the server body when server is set, the client body otherwise.
void SaveMemory_SaveWrite(const void* data, int len, SaveGame* save, bool server);
void SaveMemory_LoadRead(void* dest, int len, SaveGame* save, bool server);
const SaveHeader* SaveMemory_GetHeader(SaveGame* save);
void SaveMemory_MoveToSegment(SaveGame* save, int segment, bool server);

// Whether a usable save of that name exists on the save device of the controller.
bool SaveExists(int controllerIndex, const char* filename);
// The last save committed, or null; writing it to the save device returns nonzero on failure.
SaveGame* SaveMemory_GetLastCommittedSave();
int SaveMemory_WriteSaveToDevice(SaveGame* save);
// One more than the last id given.
int SaveMemory_GenerateSaveId();

// Kind 0 the save being written, 1 the last committed save; null for any other kind.
SaveGame* SaveMemory_GetSaveHandle(int kind);
bool SaveMemory_IsWaitingForCommit(SaveGame* save);
// False when either body overflowed.
bool SaveMemory_IsSuccessful(SaveGame* save);
bool SaveMemory_IsCommitForced();
void SaveMemory_ClearForcedCommitFlag();
// Commits the save waiting in the save memory; false for an invalid save.
bool G_CommitSavedGame(int saveId);

#ifdef BRANDVELL_TEST_HOOKS
// Until the save memory is built, tests set the state its queries report.
struct SaveMemoryStandIn
{
    bool waitingForCommit;
    bool successful;
    bool commitForced;
    bool commitFails;
    int commits; // G_CommitSavedGame calls that committed
};
SaveMemoryStandIn& SaveMemory_StandIn();
#endif
