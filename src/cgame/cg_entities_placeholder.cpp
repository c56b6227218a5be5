// What the entity pass calls of unbuilt work (the type handlers of players and actors and their links; the
// renderer; the client collision world; the client records of animated objects; ragdolls), with the least
// behaviour: each records its call and changes nothing; only a player rides on another entity (by its
// client info), none is linked in the collision world and no animation list or tree exists.
#include "cgame/cg_entities.h"

#include "core/call_trace.h"

void CG_Player(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_Actor(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_ActorSpawner(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
bool CG_ActorEntityLinked(int, const centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
    return {};
}
// A player rides on what its client info says it is attached to.
bool CG_PlayerEntityLinked(int, const centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
    return cent->nextState.eType == ET_PLAYER &&
           cgArray[0].bgs.clientinfo[0].attachedEntNum != CG_ENTNUM_NONE;
}
void CG_LinkedTransformForActor(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LinkedTransformForPlayer(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void R_LinkDObjEntity(int, int entnum, const float*, float)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}
void R_AddDObjToScene(DObj_s*, const cpose_t*, int entnum, int renderFlags, const float* lightingOrigin,
                      float materialTime, float, float burnFraction, float, int)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %g %g", entnum, renderFlags, lightingOrigin[0], lightingOrigin[1],
                        lightingOrigin[2], materialTime, burnFraction);
}
void R_UpdateXModelBoundsDelayed(GfxSceneEntity*)
{
    COM_TRACE_CALL();
}
void R_SkinGfxEntityDelayed(GfxSceneEntity*)
{
    COM_TRACE_CALL();
}
const cpose_t* R_SceneEntityPose(const GfxSceneEntity*)
{
    COM_TRACE_CALL();
    return {};
}
bool CG_CheckDObjAndAnimtreeInfoMatches(int, int entnum, int eType, XModel*, int)
{
    COM_TRACE_CALL_ARGS("%d %d", entnum, eType);
    return {};
}
bool CG_CheckAnimtreeInfoMatches(int, int entnum, int eType, int)
{
    COM_TRACE_CALL_ARGS("%d %d", entnum, eType);
    return {};
}
void CG_SetDObjInfo(int, int entnum, int eType, XModel*, int)
{
    COM_TRACE_CALL_ARGS("%d %d", entnum, eType);
}
XAnimTree_s* CG_CreateAnimTree(XAnim_s*)
{
    COM_TRACE_CALL();
    return {};
}
XAnim_s* CG_ScriptAnims(int, bool)
{
    COM_TRACE_CALL();
    return {};
}
void Ragdoll_RebindBody(int)
{
    COM_TRACE_CALL();
}
