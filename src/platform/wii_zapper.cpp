// The light-gun shell.
#include "platform/wii_zapper.h"

#include "core/dvar.h"

const dvar_s* wii_zapper_enabled;
const dvar_s* wii_zapper_menu_active;
const dvar_s* wii_zapper_menu_overlay_enabled;
const dvar_s* wii_zapper_menu_select_method;
const dvar_s* wii_zapper_point_threshold;
const dvar_s* wii_zapper_roll_threshold;
const dvar_s* wii_zapper_pitch_up_threshold;
const dvar_s* wii_zapper_pitch_top_threshold;
const dvar_s* wii_zapper_pitch_down_threshold;
const dvar_s* wii_zapper_pitch_bottom_threshold;
const dvar_s* wii_zapper_stance_wait_time;
const dvar_s* wii_zapper_calib_min_x;
const dvar_s* wii_zapper_calib_min_y;
const dvar_s* wii_zapper_calib_max_x;
const dvar_s* wii_zapper_calib_max_y;
const dvar_s* wii_zapper_calib_min_pitch;
const dvar_s* wii_zapper_calib_max_pitch;
const dvar_s* wii_zapper_calibrated;
const dvar_s* wii_zapper_calib_status;
const dvar_s* wii_zapper_tap_debug;
const dvar_s* wii_buddy_zapper_enabled;
const dvar_s* wii_buddy_zapper_calib_min_x;
const dvar_s* wii_buddy_zapper_calib_min_y;
const dvar_s* wii_buddy_zapper_calib_max_x;
const dvar_s* wii_buddy_zapper_calib_max_y;
const dvar_s* wii_buddy_zapper_calibrated;
const dvar_s* wii_buddy_zapper_calib_status;
const dvar_s* wii_forceBuddyPointer;

bool Wii_ZapperIsEnabled()
{
    return wii_zapper_enabled && wii_zapper_enabled->current.enabled;
}

bool Wii_BuddyZapperIsEnabled()
{
    return wii_buddy_zapper_enabled && wii_buddy_zapper_enabled->current.enabled;
}
