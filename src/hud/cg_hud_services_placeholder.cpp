// What the 2-D pass and its neighbours reach in parts built later, with the least behaviour until they
// are built: the drawers draw nothing, text is measured as empty and the queries report nothing to show. Each
// records its call.
#include "hud/cg_hud_services.h"

#include "core/call_trace.h"
#include "render/render.h"

const char* UI_SafeTranslateString(const char* reference)
{
    return reference;
}
