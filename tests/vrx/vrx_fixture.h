// The graphics tests' pipe with the library's state back at its start: the register shadow clean and
// invalid, and the bytes the CPU wrote into the FIFO since the last look.
#pragma once

#include "tests/host/gx_fixture.h"
#include "vrx/vrx_cache.h"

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
} // namespace vrxtest
