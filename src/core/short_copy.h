// A copy of a few bytes without a library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies a few bytes (a field, an appended piece of text) without a library call, which costs more than
// such a copy: two overlapping words up to 16 bytes, the library beyond. The ranges must not overlap.
inline void Com_CopyShortBytes(void* to, const void* from, size_t n)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (n > 16)
        memcpy(out, in, n);
    else if (n >= 8)
    {
        uint64_t head, last;
        memcpy(&head, in, 8);
        memcpy(&last, in + n - 8, 8);
        memcpy(out, &head, 8);
        memcpy(out + n - 8, &last, 8);
    }
    else if (n >= 4)
    {
        uint32_t head, last;
        memcpy(&head, in, 4);
        memcpy(&last, in + n - 4, 4);
        memcpy(out, &head, 4);
        memcpy(out + n - 4, &last, 4);
    }
    else if (n >= 2)
    {
        uint16_t head, last;
        memcpy(&head, in, 2);
        memcpy(&last, in + n - 2, 2);
        memcpy(out, &head, 2);
        memcpy(out + n - 2, &last, 2);
    }
    else if (n)
        *out = *in;
}
