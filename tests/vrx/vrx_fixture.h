// The graphics tests' pipe with the library's state back at its start: the register shadow clean and
// invalid, and the bytes the CPU wrote into the FIFO since the last look.
#pragma once

#include "tests/host/gx_fixture.h"
#include "core/kx_base.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_ring.h"

#include <cstdlib>
#include <vector>

namespace vrxtest
{
using gxtest::Bytes;

inline Bytes& Xf(Bytes& b, uint16_t addr, uint32_t v)
{
    return b.U8(0x10).U16(0).U16(addr).U32(v);
}

class VrxTest : public gxtest::GXTest
{
  protected:
    size_t seen = 0;

    void SetUp() override
    {
        gxtest::GXTest::SetUp();
        vrxRegCacheResetForTest();
        seen = 0;
    }
    void TearDown() override
    {
        vrxRegCacheResetForTest();
        gxtest::GXTest::TearDown();
    }
    static uint8_t* WritePointer()
    {
        GXFifoObj obj;
        GXGetCPUFifo(&obj);
        void *rd, *wr;
        GXGetFifoPtrs(&obj, &rd, &wr);
        return static_cast<uint8_t*>(wr);
    }
    // The bytes written since the last call, after pushing them to the GPU (the ring is large enough
    // that no test wraps it).
    std::vector<uint8_t> NewBytes()
    {
        GXFlush();
        uint8_t* wr = WritePointer();
        size_t end = size_t(wr - fifo);
        std::vector<uint8_t> out(fifo + seen, fifo + end);
        seen = end;
        return out;
    }
};

// A pipe whose library takes its memory from the host heap through the module's callbacks, with the
// render-work ring of a case's size seen by the GPU; the blocks go back at the case's end.
class VrxRingWorkTest : public VrxTest
{
  protected:
    static inline std::vector<void*> blocks;
    static inline int allocs = 0;

    static void* Alloc(unsigned int size, unsigned int alignment, unsigned int)
    {
        ++allocs;
        void* p = aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        blocks.push_back(p);
        return p;
    }
    static void Free(void* p)
    {
        for (void*& b : blocks)
            if (b == p)
                b = nullptr;
        free(p);
    }

    // The fixture's set-up, with a ring of ringBytes; allocations count from before the ring's.
    void SetUpRingWork(uint32_t ringBytes)
    {
        VrxTest::SetUp();
        vrxRingResetForTest();
        kxSystemCallbacks cb{};
        cb.MemAlloc = Alloc;
        cb.MemFree = Free;
        kxSetSystemCallbacks(&cb);
        allocs = 0;
        vrxSetBufferSize(VRX_BUFFER_RENDER_WORK, ringBytes, true);
        GXHostRegisterGpuRange(vrxWorkBuffers, vrxWorkBuffersSize, "work buffers");
    }
    void TearDown() override
    {
        vrxRingResetForTest();
        for (void* b : blocks)
            free(b);
        blocks.clear();
        kxResetForTest();
        VrxTest::TearDown();
    }
};
} // namespace vrxtest
