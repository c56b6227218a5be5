// Dvars as info strings, and dvar text files read through a parser session.
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"

#include <cassert>
#include <cstring>

// Builds info strings from the dvars whose flags share a bit with the caller's, and applies a text
// file's values to a given list of dvars. Each info string is rebuilt in a static buffer by one
// walk over the registry, so a returned pointer keeps its text only until the same function runs
// again. The file loader resets the listed dvars first, then parses line by line, and last reports
// the required names that the file left out.
static char info1[MAX_INFO_STRING];
static char info2[BIG_INFO_STRING];

namespace
{
struct InfoWalk
{
    char* info;
    int bit;
    void (*set)(char*, const char*, const char*);
};

void Dvar_InfoStringSingle(const dvar_s* dvar, void* userData)
{
    const auto* walk = static_cast<const InfoWalk*>(userData);
    if (dvar->flags & walk->bit)
        walk->set(walk->info, dvar->name, Dvar_DisplayableValue(dvar));
}
} // namespace

const char* Dvar_InfoString(int localClientNum, int bit)
{
    info1[0] = 0;
    InfoWalk walk = {info1, bit, Info_SetValueForKey};
    Dvar_ForEach(Dvar_InfoStringSingle, &walk);
    return info1;
}

const char* Dvar_InfoString_Big(int bit)
{
    info2[0] = 0;
    InfoWalk walk = {info2, bit, Info_SetValueForKey_Big};
    Dvar_ForEach(Dvar_InfoStringSingle, &walk);
    return info2;
}

static bool s_dvarWasRead[DVAR_TEXT_FILE_MAX_NAMES];
static const dvar_s* s_namedDvars[DVAR_TEXT_FILE_MAX_NAMES]; // looked up once, at the reset

bool Com_LoadDvarsFromBufferOptional(const char** dvarNames, const bool* isOptional, int numDvars,
                                     const char* buffer, const char* filename)
{
    assert(numDvars >= 0 && numDvars <= DVAR_TEXT_FILE_MAX_NAMES);
    for (int i = 0; i < numDvars; ++i)
    {
        s_dvarWasRead[i] = false;
        s_namedDvars[i] = Dvar_FindVar(dvarNames[i]);
        if (s_namedDvars[i])
            Dvar_Reset(s_namedDvars[i], DVAR_SOURCE_INTERNAL);
    }

    Com_BeginParseSession(filename);
    for (;;)
    {
        const char* token = Com_Parse(&buffer);
        if (!token[0])
            break;
        int i = 0;
        // A name listed twice matches at its first index only, so its second entry stays unread.
        while (i < numDvars && I_stricmp(token, dvarNames[i]))
            ++i;
        if (i < numDvars)
        {
            const char* value = Com_ParseOnLine(&buffer);
            // A listed name with no registered dvar still counts as read; its value is parsed and
            // dropped.
            if (s_namedDvars[i])
                Dvar_SetFromStringFromSource(s_namedDvars[i], value, DVAR_SOURCE_INTERNAL);
            s_dvarWasRead[i] = true;
        }
        else
        {
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: unknown dvar '%s' in file '%s'\n", token,
                             filename);
        }
        Com_SkipRestOfLine(&buffer);
    }
    Com_EndParseSession();

    bool allRead = true;
    for (int i = 0; i < numDvars; ++i)
    {
        // A null isOptional makes every name optional, and the function then returns true whatever
        // the file held.
        if (s_dvarWasRead[i] || !isOptional || isOptional[i])
            continue;
        // allRead is still true only at the first missing name, so the heading prints once.
        if (allRead)
            Com_PrintError(CON_CHANNEL_SYSTEM, "ERROR: the following dvars were not specified in file '%s'\n",
                           filename);
        allRead = false;
        Com_PrintError(CON_CHANNEL_SYSTEM, "  %s\n", dvarNames[i]);
    }
    return allRead;
}
