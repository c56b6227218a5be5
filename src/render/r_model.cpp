// Model registration: a model is the model asset of that name from the loaded zones, found through the
// animation library's precache with the level's hunk behind it.
#include "render/render.h"

#include "anim/xmodel_trace.h"
#include "core/hunk.h"

#ifdef BRANDVELL_TEST_HOOKS
XModel* (*r_registerModelHook)(const char* name);
#endif

// What the precache allocates lives until the level's hunk is cleared.
void* Hunk_AllocXModelPrecache(int size)
{
    return Hunk_AllocInternal(size);
}

void* Hunk_AllocXModelPrecacheColl(int size)
{
    return Hunk_AllocInternal(size);
}

// Waits for the model while zones still load; a name no zone holds gives the database's default model.
XModel* R_RegisterModel(const char* name)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (r_registerModelHook)
        return r_registerModelHook(name);
#endif
    return XModelPrecache(name, Hunk_AllocXModelPrecache, Hunk_AllocXModelPrecacheColl);
}
