// The effects' console variables.
#include "effects/fx_scene.h"
#include "effects/fx_system.h"

#include "client/cl_local.h"
#include "core/dvar.h"

#include <iterator>

// Defines the effects' console variable pointers and fills them from one table, where each row
// pairs a pointer's address with its name, default, range and flags. The pointers have static
// storage and stay null until FX_RegisterDvars has run, so code that reads them must come after
// it. Once the table is registered, the three mark switches are forced off, overriding their table
// defaults of true.
const dvar_s* fx_enable;
const dvar_s* fx_draw;
const dvar_s* fx_cull_elem_spawn;
const dvar_s* fx_cull_elem_draw;
// Unlike the two element culls, which default to on, this one defaults to off.
const dvar_s* fx_cull_effect_spawn;
const dvar_s* fx_marks;
const dvar_s* fx_marks_smodels;
const dvar_s* fx_marks_ents;
const dvar_s* fx_freeze;
const dvar_s* fx_debugBolt;
const dvar_s* fx_count;
const dvar_s* fx_visMinTraceDist;
// 0, the default, selects no client. With two local clients the range is 0 to 2, and 2 names the
// second.
const dvar_s* fx_profile;
const dvar_s* fx_mark_profile;
const dvar_s* fx_drawClouds;
const dvar_s* fx_priority_debug;
const dvar_s* fx_priority_enable;
const dvar_s* fx_draw_weapon_tags;

// The client count is read once, on entry, so it must be final by then: a later rise would not
// widen the ranges built from it.
void FX_RegisterDvars()
{
    // The profiling switches name a local client counted from 1, so their range ends at the clients
    // allocated now.
    const int localClients = cl_maxLocalClients;
    // In registration order: the order shows in the dvar listing. "fx_marks" may exist already (the
    // menus register it first); its first registration's default and flags then hold.
    const DvarTableRow rows[] = {
        Dvar_BoolRow(&fx_enable, "fx_enable", true, DVAR_CHEAT, "Toggles all effects processing"),
        Dvar_BoolRow(&fx_draw, "fx_draw", true, DVAR_CHEAT, "Toggles drawing of effects after processing"),
        Dvar_BoolRow(&fx_cull_elem_spawn, "fx_cull_elem_spawn", true, 0, "Culls effect elems for spawning"),
        Dvar_BoolRow(&fx_cull_elem_draw, "fx_cull_elem_draw", true, 0, "Culls effect elems for drawing"),
        Dvar_BoolRow(&fx_cull_effect_spawn, "fx_cull_effect_spawn", false, 0,
                     "Culls entire effects for spawning"),
        Dvar_BoolRow(&fx_marks, "fx_marks", true, 0, "Toggles whether bullet hits leave marks"),
        Dvar_BoolRow(&fx_marks_smodels, "fx_marks_smodels", true, 0,
                     "Toggles whether bullet hits leave marks on static models"),
        Dvar_BoolRow(&fx_marks_ents, "fx_marks_ents", true, 0,
                     "Toggles whether bullet hits leave marks on entities"),
        Dvar_BoolRow(&fx_freeze, "fx_freeze", false, DVAR_CHEAT, "Freeze effects"),
        Dvar_FloatRow(&fx_debugBolt, "fx_debugBolt", 0.0f, 0.0f, 100.0f, DVAR_CHEAT, "Debug effects bolt"),
        Dvar_BoolRow(&fx_count, "fx_count", false, DVAR_CHEAT, "Debug effects count"),
        Dvar_FloatRow(&fx_visMinTraceDist, "fx_visMinTraceDist", 80.0f, 0.0f, 1000.0f, DVAR_CHEAT,
                      "Minimum visibility trace size"),
        Dvar_IntRow(&fx_profile, "fx_profile", 0, 0, localClients, DVAR_CHEAT,
                    "Turn on FX profiling (specify which local client, with '1' being the first.)"),
        Dvar_IntRow(&fx_mark_profile, "fx_mark_profile", 0, 0, localClients, DVAR_CHEAT,
                    "Turn on FX profiling for marks (specify which local client, with '1' being the first.)"),
        Dvar_BoolRow(&fx_drawClouds, "fx_drawClouds", true, DVAR_CHEAT,
                     "Toggles the drawing of particle clouds"),
        Dvar_IntRow(&fx_priority_debug, "fx_priority_debug", 0, 0, localClients, DVAR_CHEAT,
                    "Turn on priority debug (specify which local client, with '1' being the first.)"),
        Dvar_BoolRow(&fx_priority_enable, "fx_priority_enable", true, DVAR_CHEAT, "Turn on priority"),
        Dvar_BoolRow(&fx_draw_weapon_tags, "fx_draw_weapon_tags", false, DVAR_CHEAT,
                     "Render weapon tag axis"),
    };
    // One row for each pointer defined above. Adding or dropping a row stops the build until this
    // number is changed too.
    static_assert(std::size(rows) == 18);
    // Must precede the sets below, which pass pointers that are filled in here.
    Dvar_RegisterTable(rows);

    // Impact marks are not drawn in this game, whatever a config says.
    Dvar_SetBool(fx_marks, false);
    // These two have their own switches with a default of true, so clearing fx_marks alone would
    // leave them on.
    Dvar_SetBool(fx_marks_smodels, false);
    Dvar_SetBool(fx_marks_ents, false);
}

// Adds no menu entries; calling it has no effect.
void FX_CreateDevGui() {}
