// The IK system record, the one IK state that every IK object shares in turn, and the per-skeleton
// update that runs a pass on a working copy of it.
#include "ik/ik.h"
#include "ik/ik_import.h"

#include "anim/dobj.h"
#include "cgame/cg_ik.h"
#include "core/call_trace.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/pmem.h"

#include <cstring>

// Keeps one IK record in step with whichever model is being updated and runs the IK pass for it.
// IK_StaticInit must have allocated the record before a model can be bound; IK_InitSystem clears
// it and fills the bone tables, and IK_UpdateEntity calls that itself if it has not yet run. Each
// update finds or rebinds the record, refreshes its bone bits, layer weights and time, then hands
// a copy to IK_Process and stores the result back. A model that lacks a needed bone stays bound
// but is skipped.
const IKBoneNames IKBoneParents[IKBONE_COUNT] = {
    IKBONE_NONE,  IKBONE_ORIGIN,    IKBONE_TORSO,    IKBONE_LUPPERARM, IKBONE_LFOREARM,
    IKBONE_TORSO, IKBONE_RUPPERARM, IKBONE_RFOREARM, IKBONE_TORSO,
};
// Indexed by IKLayerNames, so a change to the order of that enum needs the same change here.
const float ikLayerLerpTimes[IKLAYER_COUNT] = {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f,
                                               0.3f, 0.0f, 0.1f, 0.3f, 0.0f};

IKSystem ikSystem;
IKState* ikStates;

namespace
{
struct IKAllocLock
{
    IKAllocLock() { Sys_EnterCriticalSection(CRITSECT_IK_ALLOC); }
    ~IKAllocLock() { Sys_LeaveCriticalSection(CRITSECT_IK_ALLOC); }
    // A copied lock would leave the critical section twice.
    IKAllocLock(const IKAllocLock&) = delete;
    IKAllocLock& operator=(const IKAllocLock&) = delete;
};
} // namespace

void IK_StaticInit()
{
    ikStates = static_cast<IKState*>(
        PMem_AllocNamed(sizeof(IKState), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "ikStates", TRACK_ANIMATION));
}

int IK_InitSystem()
{
    COM_TRACE_CALL();
    IKImport_InitVars();
    if (ikStates)
        std::memset((void*)ikStates, 0, sizeof(IKState));
    IKImport_GetBoneStrings(ikSystem.boneStrings);
    std::memcpy(ikSystem.ikBoneParents, IKBoneParents, sizeof(IKBoneParents));
    ikSystem.joints[0] = {IKBONE_LHAND, IKBONE_LFOREARM, IKBONE_LUPPERARM, IKBONE_TORSO};
    ikSystem.joints[1] = {IKBONE_RHAND, IKBONE_RFOREARM, IKBONE_RUPPERARM, IKBONE_TORSO};
    ikSystem.bInitialized = true;
    return 1;
}

// The allocation is kept and only cleared. Since bInitialized drops to false, the next
// IK_UpdateEntity sets the system up again.
void IK_Shutdown()
{
    COM_TRACE_CALL();
    ikSystem = IKSystem{};
    if (ikStates)
        std::memset((void*)ikStates, 0, sizeof(IKState));
}

// Hands out the record even when it is in use, so a new owner displaces the old one. ikStates must
// not be null here; IK_UpdateEntity checks that first.
IKState* IK_FindFreeIKState()
{
    IKState* state = ikStates;
    if (state->inUse)
        ++state->frameUsed;
    return state;
}

// Holds the lock until the return, so the bone lookups are covered too. Fields not set here, such
// as timeMS, keep their value from the former owner.
IKState* IK_CreateIKForEntity(int entityNum, unsigned char* model)
{
    IKAllocLock lock;
    IKState* state = IK_FindFreeIKState();
    state->inUse = 1;
    state->entityNum = 0;
    state->model = model;
    state->bJointVarsValid = 0;
    std::memset(state->lastFrameMS, 0, sizeof(state->lastFrameMS));
    state->isServer = IKImport_IsServerModel(model);
    state->localClientIndex = IKImport_GetLocalClientIndexForModel(model);
    IK_InitializeIKState(state);
    return state;
}

void IK_InitializeIKState(IKState* state)
{
    std::memset(state->objBoneToIKBone, 0, sizeof(state->objBoneToIKBone));
    state->isIKModel = 1;
    for (int bone = IKBONE_FIRST; bone < IKBONE_COUNT; ++bone)
    {
        // One failed lookup rules the model out and ends the search, leaving later bones
        // unresolved; nothing may use the bone maps while isIKModel is 0.
        if (!IKImport_GetBoneLookups(state, (IKBoneNames)bone))
        {
            state->isIKModel = 0;
            return;
        }
    }
}

IKState* IK_GetIKStateForEntity(int entityNum, unsigned char* model)
{
    if (model)
    {
        int index = IKImport_GetDObjIKStateIndex(model);
        // The pool has one state; an index past it names none.
        if (index > 0)
        {
            // The index reads as 1 for record 0, while the setter is given 0 for it. An index
            // whose record now serves another model is reset before the general match below.
            if (index == 1 && ikStates[0].model == model)
                return &ikStates[0];
            IKImport_SetDObjIKStateIndex(model, -1);
        }
    }
    int localClient = model ? IKImport_GetLocalClientIndexForModel(model) : -999;
    IKState* state = ikStates;
    if (!state->inUse || state->entityNum != 0 || !model || state->localClientIndex != localClient)
        return nullptr;
    // Another model of the same client may take over the record if it is on the same side, server
    // or client. The bone maps belong to the old model and must be rebuilt.
    if (state->model != model)
    {
        if (state->isServer != IKImport_IsServerModel(model))
            return nullptr;
        state->model = model;
        IK_InitializeIKState(state);
    }
    IKImport_SetDObjIKStateIndex(model, 0);
    return state;
}

void IK_FreeIKState(IKState* state, int entityNum)
{
    std::memset((void*)state, 0, sizeof(IKState));
}

void IK_FreeEntity(int entityNum)
{
    if (IKState* state = IK_GetIKStateForEntity(entityNum, nullptr))
        IK_FreeIKState(state, entityNum);
}

bool IK_IsCalcBone(const IKState* state, int ikBone)
{
    int b = state->ikBoneToObjBone[ikBone];
    // Bits run from the top of each word: object bone 37 is word 1, mask 0x04000000.
    return (state->objBoneCalcBits[b >> 5] & (int)(0x80000000u >> (b & 31))) != 0;
}

void IK_UpdateTime(int localClientNum, int timeMS)
{
    if (!IKImport_GetVar_IK_Enable() || !ikStates)
        return;
    if (ikStates->inUse && ikStates->entityNum == 0)
        ikStates->timeMS = timeMS;
}

void IK_UpdateLayerLerps(IKState* state)
{
    for (int layer = 0; layer < IKLAYER_COUNT; ++layer)
        IKImport_GetLayerLerp(state, (IKLayerNames)layer, ikLayerLerpTimes[layer]);
}

void IK_UpdateEntity(int entityNum, unsigned char* model, bool isLocalBones, int* calcBoneBits)
{
    PIXBeginNamedEvent(0, "IK - update bones");
    if (!ikSystem.bInitialized)
        IK_InitSystem();
    // Without the static initialisers (some tests) there is no state to bind.
    if (!ikStates || !IKImport_GetVar_IK_Enable() || !IKImport_IsIKEntity((const DObj_s*)model))
        return;
    IKState* state = IK_GetIKStateForEntity(0, model);
    if (!state)
        state = IK_CreateIKForEntity(0, model);
    if (!state->isIKModel)
        return;
    int frame = IKImport_GetFrameNum();
    // A value up to five frames ahead is kept, as IK_FindFreeIKState can push it past the current
    // frame. At frame 100, 103 stays, while 99 and 106 both become 100.
    if (state->frameUsed < frame || state->frameUsed > frame + 5)
        state->frameUsed = frame;
    // Must come before IK_IsCalcBone, which reads these bits. calcBoneBits must hold at least as
    // many words as the state's array.
    std::memcpy(state->objBoneCalcBits, calcBoneBits, sizeof(state->objBoneCalcBits));
    if (IK_IsCalcBone(state, IKBONE_TORSO))
        IKImport_CalcAnimatedIKBonesBits(state);
    IK_UpdateLayerLerps(state);
    if (!IKImport_CheckIKPartBits(state))
        return;
    if (state->timeMS == 0)
        state->timeMS = 10000;
    IKState copy;
    std::memcpy((void*)&copy, (const void*)state, sizeof(copy));
    IKImport_GetEntityXform(&copy);
    copy.model = model;
    IK_Process(&copy, isLocalBones);
    // The whole record is overwritten, so anything written straight to the shared state during
    // IK_Process is lost.
    std::memcpy((void*)state, (const void*)&copy, sizeof(copy));
}
