// The client-only entities' loop sounds with the least behaviour until sound aliases load: none plays.
#include "cgame/cg_ents.h"

#ifdef BRANDVELL_TEST_HOOKS
int (*cg_fakeLoopSoundHook)(int localClientNum, const centity_s* cent, const char* alias);
#endif

int CG_AddFakeEntityLoopSoundByName(int localClientNum, const centity_s* cent, const char* alias)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (cg_fakeLoopSoundHook)
        return cg_fakeLoopSoundHook(localClientNum, cent, alias);
#endif
    return -1;
}
