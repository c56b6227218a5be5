// Tracers: the chance of a bullet being one, and the corkscrew streak of a live one, widened with distance.
#include "hud/cg_tracer.h"

#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "hud/cg_bullets.h"

bool ShouldSpawnTracer(int localClientNum, int sourceEntityNum)
{
    const float chance = cg_tracerchance ? cg_tracerchance->current.value : 0.2f;
    if (chance <= 0.0f)
        return false;
    const cg_s* cgameGlob = &cgArray[localClientNum];
    if (CG_IsViewedPlayer(cgameGlob, sourceEntityNum))
        return false;
    const playerState_s& ps = cgameGlob->predictedPlayerState;
    if ((ps.eFlags & 0x4000) && ps.viewlocked_entNum == sourceEntityNum)
        return false;
    if (CG_PlayerUsingScopedTurret(localClientNum) && ps.viewlocked_entNum == sourceEntityNum)
        return false;
    return static_cast<float>(Q_rand()) < 32768.0f * chance;
}
