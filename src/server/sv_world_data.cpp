// The server's entity link records and the game's entity table, as the collision model reads them.
#include "server/sv_world_data.h"

#include <cstddef>
#include <cstring>

server_t sv;

void SV_LocateGameData(void* gentities, int gentitySize, int stateOffset, int sharedOffset)
{
    sv.gentities = static_cast<uint8_t*>(gentities);
    sv.gentitySize = gentitySize;
    sv.gentityStateOffset = stateOffset;
    sv.gentitySharedOffset = sharedOffset;
}

entityState_s* SV_GEntityStateForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityState_s*>(sv.gentities + (size_t)number * sv.gentitySize +
                                            sv.gentityStateOffset);
}

svEntity_s* SV_SvEntityForNum(int number)
{
    return &sv.svEntities[number];
}

entityShared_t* SV_GEntitySharedForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityShared_t*>(sv.gentities + (size_t)number * sv.gentitySize +
                                             sv.gentitySharedOffset);
}

void SV_LocateGameClients(int clientOffset)
{
    sv.gentityClientOffset = clientOffset + 1;
}

bool SV_GEntityHasClient(int number)
{
    if (!sv.gentityClientOffset || number < 0 || number >= CM_SV_ENTITY_COUNT)
        return false;
    void* client;
    std::memcpy(&client, sv.gentities + (size_t)number * sv.gentitySize + (sv.gentityClientOffset - 1),
                sizeof(client));
    return client != nullptr;
}
