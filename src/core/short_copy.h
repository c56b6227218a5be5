// A copy of a few bytes without a library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies n bytes, Word <= n <= 2 * Word, as two overlapping words.
template <typename Word>
inline void Com_CopyHeadAndLastWord(unsigned char* out, const unsigned char* in, size_t n)
{
    Word head, last;
    memcpy(&head, in, sizeof(Word));
    memcpy(&last, in + n - sizeof(Word), sizeof(Word));
    memcpy(out, &head, sizeof(Word));
    memcpy(out + n - sizeof(Word), &last, sizeof(Word));
}

// Copies a few bytes (a field, an appended piece of text) without a library call, which costs more than
// such a copy: two overlapping words up to 16 bytes, the library beyond. The ranges must not overlap.
inline void Com_CopyShortBytes(void* to, const void* from, size_t n)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (n > 16)
        memcpy(out, in, n);
    else if (n >= 8)
        Com_CopyHeadAndLastWord<uint64_t>(out, in, n);
    else if (n >= 4)
        Com_CopyHeadAndLastWord<uint32_t>(out, in, n);
    else if (n >= 2)
        Com_CopyHeadAndLastWord<uint16_t>(out, in, n);
    else if (n)
        *out = *in;
}
