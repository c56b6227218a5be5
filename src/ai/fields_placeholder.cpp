// Least behaviour of the actor pool, goals and senses that the actor fields and spawners call, until they
// are built: the species names are the two canonical strings; the drop to the floor sweeps the actor box
// down as the actor spawn does; a finished spawn, the anim script start and the sight and threat updates
// do nothing; goal radius and height are stored with their lower bounds (4 and 80).
#include "ai/fields_placeholder.h"

#include "game/g_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"

#include <algorithm>
