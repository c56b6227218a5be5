// Mantling: the console variables and the hold of the view while a climb runs.
#include "bgame/bg_local.h"
#include "core/dvar.h"
#include "core/q_angles.h"

#include <cmath>

const dvar_s* mantle_enable;
const dvar_s* mantle_check_range;
const dvar_s* mantle_check_radius;
const dvar_s* mantle_check_angle;
const dvar_s* mantle_view_yawcap;

void Mantle_RegisterDvars()
{
    mantle_enable = Dvar_RegisterBool("mantle_enable", true, 0x2080, "Enable player mantling");
    mantle_check_range =
        Dvar_RegisterFloat("mantle_check_range", 20.0f, 0.0f, 128.0f, 0x2080,
                           "The minimum distance from a player to a mantle surface to allow a mantle");
    mantle_check_radius = Dvar_RegisterFloat("mantle_check_radius", 0.1f, 0.0f, 15.0f, 0x2080,
                                             "The player radius to test against while mantling");
    mantle_check_angle =
        Dvar_RegisterFloat("mantle_check_angle", 60.0f, 0.0f, 180.0f, 0x2080,
                           "The minimum angle from the player to a mantle surface to allow a mantle");
    mantle_view_yawcap = Dvar_RegisterFloat("mantle_view_yawcap", 60.0f, 0.0f, 180.0f, 0x2080,
                                            "The angle at which to restrict a sideways turn while mantling");
}

void Mantle_CapView(playerState_s* ps)
{
    float c = mantle_view_yawcap->current.value;
    float d = AngleDelta(ps->mantleState.yaw, ps->viewangles[1]);
    if (d >= -c && d <= c)
        return;
    // A cap of 0 holds the view on the climb's yaw.
    float rem = c > 0.0f ? std::fmod(d, c) : d;
    ps->delta_angles[1] += rem;
    ps->viewangles[1] = AngleNormalize360(rem > 0.0f ? ps->mantleState.yaw - c : ps->mantleState.yaw + c);
}
