// The skeleton memory of the local client that the renderer works for.
#include "client/cl_pose.h"

#include "anim/dobj.h"
#include "client/cl_local.h"
#include "core/com_print.h"
#include "render/r_pose.h"

#include <cstdint>

namespace
{
// The buffer less the slack its 16-byte alignment may cost.
constexpr int CL_SKEL_MEMORY_USABLE = CL_SKEL_MEMORY_SIZE - 16;

clientActive_t& SkelClient()
{
    (void)R_GetLocalClientNum();
    return clients[0]; // only local client 0 ever becomes active
}

// At most one warning per frame stamp.
void WarnSkelMemoryExceeded(int timeStamp)
{
    static int warnedStamp;
    if (warnedStamp == timeStamp)
        return;
    warnedStamp = timeStamp;
    Com_Printf(CON_CHANNEL_CLIENT, "WARNING: CL_SKEL_MEMORY_SIZE exceeded - not calculating skeleton\n");
}

// Binds a new skeleton for the stamp; false when the memory is exhausted.
bool CreateSkel(DObj_s* obj, int timeStamp)
{
    char* buf = static_cast<char*>(CL_AllocSkelMemory(static_cast<unsigned int>(DObjGetAllocSkelSize(obj))));
    if (!buf)
    {
        WarnSkelMemoryExceeded(timeStamp);
        return false;
    }
    DObjCreateSkel(obj, buf, timeStamp);
    return true;
}
} // namespace

void* CL_AllocSkelMemory(unsigned int size)
{
    clientActive_t& cl = SkelClient();
    // Before the first frame's reset the buffer has not been aligned yet.
    if (!cl.skelMemoryStart)
        cl.skelMemoryStart = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cl.skelMemory) + 15u) &
                                                        ~static_cast<uintptr_t>(15u));
    const unsigned int aligned = (size + 15u) & ~15u;
    const int pos = cl.skelMemPos;
    // The position advances even when the block does not fit, so every later request of the frame fails.
    cl.skelMemPos = static_cast<int>(static_cast<unsigned int>(pos) + aligned);
    if (aligned > static_cast<unsigned int>(CL_SKEL_MEMORY_USABLE) ||
        pos > CL_SKEL_MEMORY_USABLE - static_cast<int>(aligned))
        return nullptr;
    return cl.skelMemoryStart + pos;
}

int CL_GetSkelTimeStamp()
{
    return SkelClient().skelTimeStamp;
}

int CL_DObjCreateSkelForBones(DObj_s* obj, int* partBits, DObjAnimMat** pMatOut)
{
    const int timeStamp = CL_GetSkelTimeStamp();
    if (DObjSkelExists(obj, timeStamp))
    {
        *pMatOut = DObjGetRotTransArray(obj);
        return DObjSkelAreBonesUpToDate(obj, partBits) ? 1 : 0;
    }
    if (!CreateSkel(obj, timeStamp))
    {
        *pMatOut = nullptr;
        return 1;
    }
    *pMatOut = DObjGetRotTransArray(obj);
    return 0;
}

bool CL_DObjCreateSkelForBone(DObj_s* obj, int boneIndex)
{
    const int timeStamp = CL_GetSkelTimeStamp();
    if (DObjSkelExists(obj, timeStamp))
        return DObjSkelIsBoneUpToDate(obj, boneIndex);
    return !CreateSkel(obj, timeStamp);
}
