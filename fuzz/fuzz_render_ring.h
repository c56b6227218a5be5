// The render-work ring of the fuzz targets of the graphics library's readers: the OS up and the ring of a
// target's size taken from the host heap through the module's callbacks, once for the process.
#pragma once

#include "core/kx_base.h"
#include "host/os/os.h"
#include "vrx/vrx_ring.h"

#include <cstdint>
#include <cstdlib>

inline void* Fuzz_RingAlloc(unsigned int size, unsigned int alignment, unsigned int)
{
    return aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// True on the call that started it, so that a target can set up the rest it keeps once.
inline bool Fuzz_StartRenderRingOnce(uint32_t ringBytes)
{
    static bool started;
    if (started)
        return false;
    OSInit();
    kxSystemCallbacks cb{};
    cb.MemAlloc = Fuzz_RingAlloc;
    kxSetSystemCallbacks(&cb);
    vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, ringBytes, true);
    started = true;
    return true;
}
