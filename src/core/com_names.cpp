// The one rule for names that become file paths or command words.
#include "core/com_names.h"

#include <cstring>

namespace
{
bool Com_IsNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}
} // namespace

bool Com_IsSafeName(const char* name, comNameUse_t use)
{
    if (!name)
        return false;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(name);
    if (use == COM_NAME_QUOTED)
    {
        // Between quotes only a quote or a line break could end the word or the command.
        for (; *c; ++c)
        {
            if (*c < 0x20 || *c == 0x7F || *c == '"')
                return false;
        }
        return true;
    }
    // No blank, separator, quote or drive can reach a path or split a command word; ".." alone could
    // still climb out of the folder the name is looked up in.
    if (*c == '$')
        ++c;
    if (!*c || std::strstr(name, ".."))
        return false;
    for (const unsigned char* p = c; *p; ++p)
    {
        if (Com_IsNameChar(*p))
            continue;
        if (use == COM_NAME_IN_FOLDER && *p == '/' && p != c && p[1] && p[1] != '/')
            continue;
        return false;
    }
    return true;
}
