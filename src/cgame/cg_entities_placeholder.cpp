// What the entity pass calls of unbuilt work (the type handlers of movers, items, missiles, vehicles,
// effects and lights; scripted animations and links; the renderer; the client collision world; ragdolls),
// with the least behaviour: each records its call and changes nothing; none is linked in the collision
// world and no animation list exists.
#include "cgame/cg_entities.h"

#include "core/call_trace.h"

void CG_Item(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_Missile(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_ScriptMover(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_Fx(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LoopFx(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_PrimaryLight(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_mg42(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_Vehicle(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_EntityEffects(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_FakeEntityEffects(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
bool CG_EntityLinked(int, const centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
    return {};
}
void CG_ScriptedAnimUpdate(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LinkedEntUpdate(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_ScriptedAnimTransformForEntity(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LinkedTransformForActor(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LinkedTransformForPlayer(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void CG_LinkTransformForEntity(int, centity_s* cent)
{
    COM_TRACE_CALL_ARGS("%d", cent->nextState.number);
}
void R_LinkDObjEntity(int, int entnum, const float*, float)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
}
void R_AddDObjToScene(DObj_s*, const cpose_t*, int entnum, int, const float*, float, float, float, float, int)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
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
bool CG_EntityNeedsLinked(int, int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
    return {};
}
bool CG_EntityCollLinked(int, int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
    return {};
}
void CG_LinkEntity(int, int entnum)
{
    COM_TRACE_CALL_ARGS("%d", entnum);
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
