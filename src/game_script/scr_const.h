// Placeholder until the game script library is built: the script constant strings the curves and the
// server notify with. Every id is 0 (no string) until the game's script constants are loaded at level
// start.
#pragma once

struct scr_const_t
{
    unsigned short curve_nodehit;
    unsigned short curve_start;
    unsigned short curve_end;
    unsigned short aim_bone;         // "j_spine4"
    unsigned short aim_highest_bone; // "j_helmet"
    unsigned short aim_vis_bone;     // "j_head"
    unsigned short snapacknowledged;
    unsigned short disconnect;
    unsigned short death;
    unsigned short script_vehicle;
};

extern scr_const_t scr_const;
