// The client game's entity tables with the least behaviour until the client game is built: client-only
// slots are taken and freed.
#include "cgame/cg_ents.h"

#include <cstring>

centity_s* CG_Spawn(int localClientNum)
{
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (cg_fakeEntitiesInuseArray[localClientNum][slot])
            continue;
        if (cg_numFakeEntities[localClientNum] < slot + 1)
            cg_numFakeEntities[localClientNum] = slot + 1;
        cg_fakeEntitiesInuseArray[localClientNum][slot] = 1;
        centity_s* cent = &cg_fakeEntitiesArray[localClientNum][slot].cent;
        cent->nextValid = true;
        cent->nextState.number = CG_MAX_ENTITIES + slot;
        cent->nextState.clientNum = localClientNum;
        cent->pose.localClientNum = localClientNum;
        return cent;
    }
    return nullptr;
}

void CG_Free(int localClientNum, int entNum)
{
    const int slot = entNum - CG_MAX_ENTITIES;
    if (slot < 0 || slot >= CG_MAX_FAKE_ENTITIES)
        return;
    fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][slot];
    fake.flags = 0;
    fake.soundAlias[0] = 0;
    fake.soundAliasPtr = nullptr;
    cg_fakeEntitiesInuseArray[localClientNum][slot] = 0;
    std::memset(&fake.cent, 0, sizeof(fake.cent));
    int& count = cg_numFakeEntities[localClientNum];
    while (count > 0 && !cg_fakeEntitiesInuseArray[localClientNum][count - 1])
        --count;
}

void CG_ShutdownFakeEntities(int localClientNum)
{
    for (int slot = 0; slot < CG_MAX_FAKE_ENTITIES; ++slot)
    {
        if (cg_fakeEntitiesInuseArray[localClientNum][slot])
            CG_Free(localClientNum, cg_fakeEntitiesArray[localClientNum][slot].cent.nextState.number);
    }
    std::memset(cg_fakeEntitiesInuseArray[localClientNum], 0, sizeof(cg_fakeEntitiesInuseArray[0]));
    cg_numFakeEntities[localClientNum] = 0;
}
