// Byte sets held in a word: every byte is a member exactly when it was put in, whatever multiplier the
// set needs to bring its members below 64.
#include "core/byte_set.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{
void ExpectMembers(const ByteSet& set, std::initializer_list<unsigned char> members)
{
    std::vector<bool> expected(256);
    for (unsigned char c : members)
        expected[c] = true;
    for (int c = 0; c < 256; ++c)
    {
        EXPECT_EQ(set.Has(static_cast<unsigned char>(c)), expected[c]) << "byte " << c;
        EXPECT_EQ(set.Bit(static_cast<unsigned char>(c)), expected[c] ? 1u : 0u) << "byte " << c;
    }
}
} // namespace

TEST(ByteSetTest, MembersAreTheBytesPutIn)
{
    ExpectMembers(ByteSet::Make({0, '\n', '\r', '"', ';'}), {0, '\n', '\r', '"', ';'});
    constexpr ByteSet spread = ByteSet::Make({0, '"', '\\'}); // '\\' lies above 64
    EXPECT_NE(spread.spread, 1u);
    ExpectMembers(spread, {0, '"', '\\'});
    ExpectMembers(ByteSet::Make({200, 201, 255}), {200, 201, 255});
    ExpectMembers(ByteSet{}, {});

    ByteSet added;
    added.Add(7);
    added.Add('/');
    ExpectMembers(added, {7, '/'});
}
