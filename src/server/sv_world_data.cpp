// The server's entity link records and the game's entity table, as the collision model reads them.
#include "server/sv_world_data.h"

#include "core/com_print.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstring>

// Holds the server's two global records and finds the parts of a game entity by offsets that the
// game registers at run time. An entity number is the link between the two tables: it indexes both
// sv.svEntities and the game's own entities. The table and its layout are registered first, then
// the client and sentient pointers.
server_t sv;
serverStatic_t svs;

namespace
{
[[noreturn]] void SV_BadGentity(int number)
{
    Com_Error(ERR_DROP, PLAIN_TEXT "SV_SvEntityForGentity: bad gEnt %d", number);
    Com_ErrorAbort();
}

svEntity_s* SV_SvEntityForNumber(int number)
{
    // As unsigned, a negative number becomes a huge one, so a single comparison catches both ends
    // of the range.
    if ((unsigned)number >= (unsigned)CM_SV_ENTITY_COUNT)
        SV_BadGentity(number);
    return &sv.svEntities[number];
}

bool SV_GEntityPointerSet(int number, int offsetPlusOne)
{
    // An offset of 0 means the game hasn't registered this pointer, and the answer is then no for
    // every entity.
    if (!offsetPlusOne || number < 0 || number >= CM_SV_ENTITY_COUNT)
        return false;
    void* pointer;
    std::memcpy(&pointer, sv.gentities + (size_t)number * sv.gentitySize + (offsetPlusOne - 1),
                sizeof(pointer));
    return pointer != nullptr;
}
} // namespace

void SV_LocateGameData(void* gentities, int numGEntities, int sizeofGEntity, playerState_s* gameClients,
                       int sizeofGameClient, actor_s* actors, int sizeofActor)
{
    sv.gentities = static_cast<uint8_t*>(gentities);
    sv.num_entities = numGEntities;
    sv.gentitySize = sizeofGEntity;
    sv.gameClients = gameClients;
    sv.gameClientSize = sizeofGameClient;
    sv.gameActors = actors;
    sv.gameActorSize = sizeofActor;
}

void SV_LocateGameEntityParts(int stateOffset, int sharedOffset)
{
    sv.gentityStateOffset = stateOffset;
    sv.gentitySharedOffset = sharedOffset;
    // A new layout has its own client and sentient pointers: they are registered after it.
    sv.gentityClientOffset = 0;
    // Registering the client or sentient offset before the layout would therefore lose it here.
    sv.gentitySentientOffset = 0;
}

entityState_s* SV_GEntityStateForSvEntity(const svEntity_s* ent)
{
    // The record must lie inside sv.svEntities, as its distance from the start is the entity
    // number.
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityState_s*>(sv.gentities + (size_t)number * sv.gentitySize +
                                            sv.gentityStateOffset);
}

svEntity_s* SV_SvEntityForNum(int number)
{
    return SV_SvEntityForNumber(number);
}

entityState_s* SV_GEntityState(gentity_s* ent)
{
    return reinterpret_cast<entityState_s*>(reinterpret_cast<uint8_t*>(ent) + sv.gentityStateOffset);
}

entityShared_t* SV_GEntityShared(gentity_s* ent)
{
    return reinterpret_cast<entityShared_t*>(reinterpret_cast<uint8_t*>(ent) + sv.gentitySharedOffset);
}

svEntity_s* SV_SvEntityForGentity(gentity_s* ent)
{
    // A null entity is reported as number 0.
    if (!ent)
        SV_BadGentity(0);
    // The number is read from the entity's own state and not worked out from its address, so that
    // field must be set first.
    return SV_SvEntityForNumber(SV_GEntityState(ent)->number);
}

entityShared_t* SV_GEntitySharedForSvEntity(const svEntity_s* ent)
{
    int number = (int)(ent - sv.svEntities);
    return reinterpret_cast<entityShared_t*>(sv.gentities + (size_t)number * sv.gentitySize +
                                             sv.gentitySharedOffset);
}

void SV_LocateGameClients(int clientOffset)
{
    // Stored one higher, so that a pointer at offset 0 differs from none registered.
    sv.gentityClientOffset = clientOffset + 1;
}

bool SV_GEntityHasClient(int number)
{
    return SV_GEntityPointerSet(number, sv.gentityClientOffset);
}

void SV_LocateGameSentients(int sentientOffset)
{
    sv.gentitySentientOffset = sentientOffset + 1;
}

bool SV_GEntityHasSentient(int number)
{
    return SV_GEntityPointerSet(number, sv.gentitySentientOffset);
}
