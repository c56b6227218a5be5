// Big-endian bytes of the pipe's command stream and of the memory it reads, for the graphics tests and
// benchmarks that build a FIFO or a display list by hand.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace gxtest
{
struct Bytes
{
    std::vector<uint8_t> b;
    Bytes& U8(uint32_t v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    Bytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
    Bytes& F32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        return U32(u);
    }
    Bytes& Cp(uint8_t addr, uint32_t v) { return U8(GX_CMD_LOAD_CP).U8(addr).U32(v); }
    Bytes& Bp(uint8_t addr, uint32_t v)
    {
        return U8(GX_CMD_LOAD_BP).U32(uint32_t(addr) << 24 | (v & 0xFFFFFF));
    }
    // One load of consecutive transform registers from `addr`.
    Bytes& Xf(uint16_t addr, std::initializer_list<uint32_t> words)
    {
        U8(GX_CMD_LOAD_XF).U16(uint32_t(words.size() - 1)).U16(addr);
        for (uint32_t w : words)
            U32(w);
        return *this;
    }
    // Zero bytes up to a multiple of `unit`.
    Bytes& PadTo(size_t unit)
    {
        while (b.size() % unit)
            b.push_back(0);
        return *this;
    }
    size_t size() const { return b.size(); }
};
} // namespace gxtest
