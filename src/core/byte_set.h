// A small set of bytes tested with no memory read, for loops that class every byte of a text.
//
// The members are moved below 64 by an odd multiplier (a one-to-one map of the bytes) and kept as the
// bits of one word: a test is a multiply, two shifts and a bit. A table read costs the address
// checker's test of the table on every byte besides the text's own.
#pragma once

#include <cstdint>
#include <initializer_list>

struct ByteSet
{
    uint64_t bits = 0;   // bit (c * spread) % 256 of each member c, all below 64
    unsigned spread = 1; // odd

    // 1 for a member, else 0: an integer, for a test that joins it with others before it branches (a
    // bool of it would be a compare of its own).
    constexpr uint64_t Bit(unsigned char c) const
    {
        const unsigned at = (c * spread) & 255u;
        // A position of 64 or more shifts its bit out.
        return ((bits >> (at & 63u)) << (at >> 6)) & 1u;
    }

    constexpr bool Has(unsigned char c) const { return Bit(c); }

    // A member whose position is 64 or more is not representable: only Make chooses a spread.
    constexpr void Add(unsigned char c) { bits |= uint64_t{1} << ((c * spread) & 255u); }

    // The set of `members`, with the first multiplier that brings them all below 64. Made at compile
    // time: a set that no multiplier fits does not compile.
    static consteval ByteSet Make(std::initializer_list<unsigned char> members)
    {
        for (unsigned spread = 1; spread < 256; spread += 2)
        {
            bool fits = true;
            for (unsigned char c : members)
                fits = fits && ((c * spread) & 255u) < 64;
            if (fits)
            {
                ByteSet set;
                set.spread = spread;
                for (unsigned char c : members)
                    set.Add(c);
                return set;
            }
        }
        throw "no multiplier brings these bytes below 64";
    }
};
