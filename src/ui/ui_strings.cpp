// The front end's pooled strings: hunk copies in 2,048 buckets, shared by equal texts and never freed one
// by one; String_Init empties the buckets when the hunk that held them is gone.
#include "ui/ui_menus.h"

#include "core/hunk.h"

#include <cstring>

namespace
{
constexpr int STRING_POOL_BUCKETS = 2048;
static_assert((STRING_POOL_BUCKETS & (STRING_POOL_BUCKETS - 1)) == 0, "hashForString masks its low bits");

struct StringDef
{
    StringDef* next;
    const char* str;
};

StringDef* g_strHandle[STRING_POOL_BUCKETS];
} // namespace

void* UI_Alloc(unsigned int size, int alignment)
{
    return Hunk_AllocAlignInternal(static_cast<int>(size), alignment);
}

void String_Init()
{
    for (StringDef*& head : g_strHandle)
        head = nullptr;
}

int hashForString(const char* str)
{
    // Unsigned, so that the sum wraps; its low bits are those of the signed sum.
    unsigned int hash = 0;
    for (unsigned int i = 0; str[i]; ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(str[i]);
        // Bytes above 127 count with their signed value, unfolded; the others in their lower-case form.
        const int c = byte < 128 ? (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte)
                                 : static_cast<int>(static_cast<signed char>(byte));
        hash += static_cast<unsigned int>(c) * (i + 119);
    }
    return static_cast<int>(hash & (STRING_POOL_BUCKETS - 1));
}

const char* String_Alloc(const char* p)
{
    static const char emptyString[] = "";
    if (!p)
        return nullptr;
    if (!*p)
        return emptyString;
    StringDef** link = &g_strHandle[hashForString(p)];
    for (; *link; link = &(*link)->next)
        if (!strcmp((*link)->str, p))
            return (*link)->str;
    const size_t len = strlen(p);
    char* copy = static_cast<char*>(UI_Alloc(static_cast<unsigned int>(len + 1), 1));
    memcpy(copy, p, len + 1);
    auto* node = static_cast<StringDef*>(UI_Alloc(sizeof(StringDef), alignof(StringDef)));
    node->next = nullptr;
    node->str = copy;
    *link = node;
    return copy;
}
