// The view's neighbours with the least behaviour until they are built: nothing blurs the view, the view
// model keeps its pose, and the player's turret is the entity the view is locked to. Each records its call.
#include "cgame/cg_view.h"

#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_ik.h" // CG_GetEntity
#include "core/call_trace.h"
#include "core/q_angles.h"

float CG_GetMenuBlurRadiusOut(int localClientNum)
{
    return 0.0f;
}

