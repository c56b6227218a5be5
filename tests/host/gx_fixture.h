// A small pipe for the graphics tests: a FIFO, a block of GPU-visible memory for vertex arrays and display
// lists (sized exactly, so that a read past it is a sanitizer report), and writers of the stream's commands.
#pragma once

#include "host/gx/gx.h"
#include "host/gx/gx_control.h"
#include "host/os/os_control.h"
#include "host/vi/vi_control.h"
#include "support/gx_bytes.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace gxtest
{
// Commands through the write-gather port.
inline void Cp(uint8_t addr, uint32_t v)
{
    GXWGPipeU8(GX_CMD_LOAD_CP);
    GXWGPipeU8(addr);
    GXWGPipeU32(v);
}
inline void Bp(uint8_t addr, uint32_t v)
{
    GXWGPipeU8(GX_CMD_LOAD_BP);
    GXWGPipeU32(uint32_t(addr) << 24 | (v & 0xFFFFFF));
}
inline void Xf(uint16_t addr, std::initializer_list<uint32_t> words)
{
    GXWGPipeU8(GX_CMD_LOAD_XF);
    GXWGPipeU16(uint16_t(words.size() - 1));
    GXWGPipeU16(addr);
    for (uint32_t w : words)
        GXWGPipeU32(w);
}
inline void Call(uint32_t gpu, uint32_t size)
{
    GXWGPipeU8(GX_CMD_CALL_DL);
    GXWGPipeU32(gpu);
    GXWGPipeU32(size);
}
inline void Nops(int n)
{
    for (int i = 0; i < n; ++i)
        GXWGPipeU8(0);
}
inline void Write(const Bytes& bytes)
{
    GXHostWriteFifo(bytes.b.data(), bytes.b.size());
}

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// A command as the log gives it, for comparing with an expected stream.
struct Tuple
{
    uint8_t kind;
    uint8_t opcode;
    uint8_t depth;
    uint32_t address;
    uint32_t value;
    uint32_t count;
    bool operator==(const Tuple&) const = default;
};

inline void PrintTo(const Tuple& t, std::ostream* os)
{
    *os << "{kind " << int(t.kind) << ", op 0x" << std::hex << int(t.opcode) << ", depth " << std::dec
        << int(t.depth) << ", address 0x" << std::hex << t.address << ", value 0x" << t.value << std::dec
        << ", count " << t.count << "}";
}

inline std::vector<Tuple> LoggedTuples()
{
    std::vector<Tuple> out;
    for (const GXHostCommand& c : GXHostGetCommands())
        out.push_back({c.kind, c.opcode, c.depth, c.address, c.value, c.count});
    return out;
}

inline std::vector<GXHostCommand> LoggedDraws()
{
    std::vector<GXHostCommand> out;
    for (const GXHostCommand& c : GXHostGetCommands())
        if (c.kind == GX_HOST_KIND_DRAW)
            out.push_back(c);
    return out;
}

// Memory the GPU reads as the console's is laid out: on 32-byte boundaries. The pipe keeps a range's
// place within 32 bytes in its GPU addresses, so memory from the plain heap (16-byte aligned) would move
// every address a test writes, and what it hashes or copies to, by where the heap happened to put it.
template <class T> struct GpuAlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t ALIGN{32};
    GpuAlignedAllocator() = default;
    template <class U> GpuAlignedAllocator(const GpuAlignedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGN)); }
    void deallocate(T* p, size_t) { ::operator delete(p, ALIGN); }
    template <class U> bool operator==(const GpuAlignedAllocator<U>&) const { return true; }
};
using GpuBytes = std::vector<uint8_t, GpuAlignedAllocator<uint8_t>>;

class GXTest : public ::testing::Test
{
  protected:
    static constexpr uint32_t FIFO_BYTES = 64 * 1024;
    static constexpr uint32_t MEMORY_BYTES = 64 * 1024;
    alignas(32) static inline uint8_t fifo[FIFO_BYTES];

    GpuBytes memory;
    uint32_t memoryGpu = 0;

    void SetUp() override
    {
        OSHostResetForTest();
        VIHostResetForTest();
        GXHostResetForTest();
        GXHostSetRecording(GX_HOST_RECORD_ALL);
        GXInit(fifo, FIFO_BYTES);
        memory.assign(MEMORY_BYTES, 0);
        memoryGpu = GXHostRegisterGpuRange(memory.data(), MEMORY_BYTES, "test memory");
        ASSERT_EQ(memoryGpu % 32, 0u);
    }
    void TearDown() override
    {
        GXHostResetForTest();
        VIHostResetForTest();
        OSHostResetForTest();
    }

    // Copies bytes into the test memory at `offset` and returns their GPU address.
    uint32_t Place(const Bytes& bytes, uint32_t offset)
    {
        memcpy(memory.data() + offset, bytes.b.data(), bytes.b.size());
        return memoryGpu + offset;
    }

    static GXBool Status(GXHostStatusFlag flag)
    {
        GXBool f[GX_HOST_STATUS_FLAGS];
        GXGetGPStatus(&f[0], &f[1], &f[2], &f[3], &f[4]);
        return f[flag];
    }
};
} // namespace gxtest
