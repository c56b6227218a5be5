// The client game's pad input hooks in their least form until the client game's side of the input is
// built: view and movement input count while no key catcher is up, no button is taken, the predicted
// player state is the first client game's, and the HUD's action-slot update records its call.
#include "cgame/cg_input_hooks.h"

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "core/call_trace.h"

bool CG_ShouldUpdateViewAngles(int localClientNum)
{
    return !Key_IsCatcherActive(localClientNum, -1);
}

bool CG_ShouldUpdateCharacterPosition(int localClientNum)
{
    return !Key_IsCatcherActive(localClientNum, -1);
}

bool CG_TranslateGamepadButton(int localClientNum, int key, const char* binding)
{
    COM_TRACE_CALL_ARGS("%d %s", key, binding);
    return false;
}

playerState_s* CG_GetPredictedPlayerState(int localClientNum)
{
    return cgArray ? &cgArray[0].predictedPlayerState : nullptr;
}

void CG_UpdateWiiActionSlot(int localClientNum)
{
    COM_TRACE_CALL();
}
