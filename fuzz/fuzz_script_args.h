// The script arguments a fuzz input pushes before a call: the input read front to back (big-endian words,
// 0 once it runs out) and the kinds every argument stack draws from.
#pragma once

#include "support/scr_assembler.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct ScriptArgInput
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = (w << 8) | Byte();
        return w;
    }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, sizeof(f));
        return f;
    }
};

// Kinds 0 to 4: an int, a float, a string of at most maxString - 1 bytes (held in text, which must outlive
// the call; a NUL becomes a space), a vector, undefined. False for any other kind, which is the caller's.
inline bool PushPlainScriptArgument(ScrAssembler& a, ScriptArgInput& in, int kind, std::string& text,
                                    int maxString)
{
    switch (kind)
    {
    case 0:
        a.Int(static_cast<int>(in.Word()));
        return true;
    case 1:
        a.Op(OP_GetFloat).F32(in.Float());
        return true;
    case 2:
    {
        const int length = in.Byte() % maxString;
        text.clear();
        for (int i = 0; i < length && !in.Done(); ++i)
        {
            const char c = static_cast<char>(in.Byte());
            text.push_back(c ? c : ' ');
        }
        a.String(text.c_str());
        return true;
    }
    case 3:
    {
        const float x = in.Float();
        const float y = in.Float();
        const float z = in.Float();
        a.Vector(x, y, z);
        return true;
    }
    case 4:
        a.Op(OP_GetUndefined);
        return true;
    default:
        return false;
    }
}
