/*
 * Passes each report's type to an optional hook in test builds; otherwise reports vanish.
 */
#include "render/r_warning.h"

#ifdef BRANDVELL_TEST_HOOKS
void (*r_warningHook)(GfxWarningType type);
#endif

void R_WarnOncePerFrame(GfxWarningType type, ...)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (r_warningHook)
        r_warningHook(type);
#else
    (void)type;
#endif
}
