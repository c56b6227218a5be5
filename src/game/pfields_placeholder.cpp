// Least behaviour of what spectating reaches outside it until its owners are built: the player's movement
// record is one plain record, and "g_inactivity" is an unregistered setting that stays 0 (nobody is
// dropped).
#include "game/g_dvars.h"
#include "game/g_pmove.h"

#include "core/dvar.h"

namespace
{
dvar_s g_inactivityRecord{"g_inactivity",
                          "Time delay before player is kicked for inactivity",
                          0,
                          DVAR_TYPE_INT,
                          false,
                          {},
                          {},
                          {},
                          {},
                          nullptr};
} // namespace

const dvar_s* g_inactivity = &g_inactivityRecord;

pmove_t g_pmove;
