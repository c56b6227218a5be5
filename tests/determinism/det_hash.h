// A running hash of simulation states: the bit images of their floats and their integers, so that a
// result one unit in the last place away on another processor gives another hash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

class DetHash
{
  public:
    void Int(int32_t v)
    {
        uint32_t u;
        std::memcpy(&u, &v, sizeof(u));
        Word(u);
    }
    void Float(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, sizeof(u));
        Word(u);
    }
    void Floats(const float* f, int count)
    {
        for (int i = 0; i < count; ++i)
            Float(f[i]);
    }
    uint64_t Value() const { return value_; }
    // The value as the tests store it, for the message of a mismatch.
    std::string Hex() const
    {
        char text[24];
        std::snprintf(text, sizeof(text), "0x%016llxull", static_cast<unsigned long long>(value_));
        return text;
    }

  private:
    // FNV-1a over the four bytes of each word, lowest first.
    void Word(uint32_t u)
    {
        for (int b = 0; b < 4; ++b)
        {
            value_ ^= (u >> (8 * b)) & 0xFFu;
            value_ *= 0x100000001B3ull;
        }
    }
    uint64_t value_ = 0xCBF29CE484222325ull;
};
