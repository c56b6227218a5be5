// What each entity's client animated object was built from, so that the entity code can tell whether it
// still fits; its release with that record and the entity's own tree.
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_main_services.h"
#include "cgame/cg_snapshot.h"
#include "core/call_trace.h"
#include "core/com_config.h" // Com_XAnimCreateSmallTree
#include "core/com_dobj.h"

namespace
{
// The records are those of local client 0, for entity numbers below the view model's.
bool HasRecord(int entnum)
{
    return entnum >= 0 && entnum < CG_ENTITY_CACHE_COUNT;
}
} // namespace

void CG_SetDObjInfo(int, int entnum, int eType, XModel* model, int animtreeIndex)
{
    if (!HasRecord(entnum))
        return;
    cg_s& cg = cgArray[0];
    cg.iEntityLastType[entnum] = eType;
    cg.pEntityLastXModel[entnum] = model;
    cg.iEntityLastAnimtree[entnum] = animtreeIndex;
    cg.bEntityDObjDirty[entnum] = false;
}

bool CG_CheckAnimtreeInfoMatches(int, int entnum, int, int animtreeIndex)
{
    return HasRecord(entnum) && cgArray[0].iEntityLastAnimtree[entnum] == animtreeIndex;
}

bool CG_CheckDObjInfoMatches(int, int entnum, int eType, XModel* model)
{
    if (!HasRecord(entnum))
        return false;
    const cg_s& cg = cgArray[0];
    return cg.iEntityLastType[entnum] == eType && cg.pEntityLastXModel[entnum] == model &&
           !cg.bEntityDObjDirty[entnum];
}

bool CG_CheckDObjAndAnimtreeInfoMatches(int localClientNum, int entnum, int eType, XModel* model,
                                        int animtreeIndex)
{
    return CG_CheckDObjInfoMatches(localClientNum, entnum, eType, model) &&
           CG_CheckAnimtreeInfoMatches(localClientNum, entnum, eType, animtreeIndex);
}

// A script mover's attachments are part of its object but not of the record, so a change to them alone
// marks the object for rebuilding; a record that no longer fits is rebuilt by the entity code anyway.
bool CG_CheckDObjNeedToBeUpdated(int localClientNum, int entnum, const entityState_s* oldState,
                                 const entityState_s* newState)
{
    if (!HasRecord(entnum))
        return false;
    cg_s& cg = cgArray[0];
    const int modelIndex = newState->index.xmodel;
    XModel* model = modelIndex >= 0 && modelIndex < CG_MAX_MODELS
                        ? cgsArray[localClientNum].gameModels[modelIndex]
                        : nullptr;
    if (!Com_GetClientDObj(entnum, localClientNum) ||
        !CG_CheckDObjAndAnimtreeInfoMatches(localClientNum, entnum, newState->eType, model,
                                            newState->animtreeIndex))
    {
        cg.bEntityDObjDirty[entnum] = false;
        return false;
    }
    if (newState->eType != ET_SCRIPTMOVER)
        return false;
    const LerpEntityStateScriptMover& was = oldState->lerp.u.scriptMover;
    const LerpEntityStateScriptMover& now = newState->lerp.u.scriptMover;
    for (int slot = 0; slot < 4; ++slot)
    {
        if (was.attachModelIndex[slot] != now.attachModelIndex[slot] ||
            was.attachTagIndex[slot] != now.attachTagIndex[slot])
        {
            cg.bEntityDObjDirty[entnum] = true;
            return true;
        }
    }
    return false;
}

XAnimTree_s* CG_CreateAnimTree(XAnim_s* anims)
{
    return Com_XAnimCreateSmallTree(anims);
}

void CG_SafeDObjFree(int localClientNum, int entnum)
{
    Com_SafeClientDObjFree(entnum, localClientNum);
    if (entnum >= CG_VIEWMODEL_HANDLE_BASE)
        return;
    CG_SetDObjInfo(localClientNum, entnum, 0, nullptr, 0);
    centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    if (cent && cent->tree)
    {
        Com_XAnimFreeSmallTree(cent->tree);
        cent->tree = nullptr;
    }
}

// The local player's object and record go at shutdown and map restart; so do those of the other network
// entities below, whose object's model block lies in the server's script memory, which outlives the
// client game: one left behind is lost to every later level.
void CG_FreeClientDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
    CG_SafeDObjFree(localClientNum, 0);
}

void CG_FreeEntityDObjInfo(int localClientNum)
{
    COM_TRACE_CALL();
    for (int entnum = 1; entnum < CG_MAX_ENTITIES; ++entnum)
        CG_SafeDObjFree(localClientNum, entnum);
}
