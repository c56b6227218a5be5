// A fuzz input read front to back as big-endian numbers, 0 once it runs out.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzReader
{
    const uint8_t* p;
    size_t left;
    uint8_t U8()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    uint32_t U16()
    {
        const uint32_t hi = U8();
        return hi << 8 | U8();
    }
    uint32_t U32()
    {
        const uint32_t hi = U16();
        return hi << 16 | U16();
    }
};
