// The player-simulation queries the controller layer asks, ahead of player movement itself.
#include "bgame/bg_player.h"

bool Wii_UseCinematicControlSettings(const playerState_s* ps)
{
    if (ps->eFlags & 0x4300)
        return false;
    if (ps->pm_flags & (0x800 | 0x100000))
        return true;
    return ps->pm_type != 0 && ps->pm_type != 6;
}
