// The map entity string: the memory that holds it while a level starts, the shared parse point, the
// blocks read into spawn variables, key lookups, escaped script strings and the vector text ring.
#include "game/g_spawn_vars.h"

#include "collision/collision.h"
#include "core/call_trace.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "render/r_geomstream.h"
#include "script/scr_stringlist.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads the map's entity text block by block through one shared cursor, which
// G_ResetEntityParsePoint puts at the start and each token read moves on. G_ParseSpawnVars empties
// a SpawnVar and refills it with pairs that point into its own character buffer, so text found by
// G_SpawnString lasts only until that SpawnVar is parsed again. G_LoadMapEntity opens the memory
// for the text and G_FreeMapEntity closes it, which also ends the use of the cursor.
const char* g_entityBeginParsePoint;

namespace
{
constexpr int VTOS_BUFFER_COUNT = 8;
constexpr int VTOS_BUFFER_CHARS = 32;

char vtosBuffers[VTOS_BUFFER_COUNT][VTOS_BUFFER_CHARS];
int vtosIndex;

// Truncation toward zero, held to the int range so that a huge or undefined component still prints.
int G_TruncateToInt(float f)
{
    if (std::isnan(f))
        return 0;
    // As a float this limit is 2147483648, the first value an int cannot hold; converting it or
    // anything larger would be undefined.
    if (f >= 2147483647.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(f);
}
} // namespace

void G_LoadMapEntity()
{
    COM_TRACE_CALL();
    // The streamer's external block, when it has one, takes the text instead.
    if (!R_GeomStreamExternalAllocAvailable())
        PMem_BeginAlloc("MapEnt", PHYS_ALLOC_LOW, TRACK_MISC);
}

void G_FreeMapEntity()
{
    COM_TRACE_CALL();
    const bool external = R_GeomStreamExternalAllocAvailable();
    // With neither a low allocation open nor an external block there is nothing to free, so the
    // call does nothing.
    if (!PMem_GetAllocName(PHYS_ALLOC_LOW) && !external)
        return;
    // The cursor points into the text, so it is cleared before the text goes.
    g_entityBeginParsePoint = nullptr;
    CM_FreeEntityString();
    if (external)
    {
        R_GeomStreamExternalDealloc();
    }
    else
    {
        PMem_EndAlloc("MapEnt", PHYS_ALLOC_LOW);
        PMem_Free("MapEnt", PHYS_ALLOC_LOW);
    }
}

void G_ResetEntityParsePoint()
{
    COM_TRACE_CALL();
    g_entityBeginParsePoint = CM_EntityString();
}

int G_GetEntityToken(char* buffer, int bufferSize)
{
    const char* token = Com_Parse(&g_entityBeginParsePoint);
    I_strncpyz(buffer, token, bufferSize);
    // The parser sets the cursor to null at the end of the text, so 0 means that no token was
    // left. A token longer than the buffer is cut.
    return g_entityBeginParsePoint != nullptr;
}

// Packs tokens end to end with their terminators: after "ab" at offset 0, "c" goes to offset 3.
// The buffer does not move, so earlier pointers stay good.
char* G_AddSpawnVarToken(const char* text, SpawnVar* spawnVar)
{
    const size_t len = strlen(text);
    if (static_cast<size_t>(spawnVar->numSpawnVarChars) + len + 1 > MAX_SPAWN_VARS_CHARS)
        Com_Error(ERR_DROP, PLAIN_TEXT "G_AddSpawnVarToken: MAX_SPAWN_VARS");
    char* dest = spawnVar->spawnVarChars + spawnVar->numSpawnVarChars;
    memcpy(dest, text, len + 1);
    spawnVar->numSpawnVarChars += static_cast<int>(len + 1);
    return dest;
}

// Returns 0 only when the text ends before a block opens; an end inside a block is an error. The
// valid mark is set once the closing brace is read.
int G_ParseSpawnVars(SpawnVar* spawnVar)
{
    char keyname[MAX_TOKEN_CHARS];
    char com_token[MAX_TOKEN_CHARS];

    spawnVar->spawnVarsValid = false;
    spawnVar->numSpawnVars = 0;
    spawnVar->numSpawnVarChars = 0;
    if (!G_GetEntityToken(com_token, sizeof(com_token)))
        return 0;
    // Only a token's first character is compared, so any token that begins with a brace is that brace.
    if (com_token[0] != '{')
        Com_Error(ERR_DROP, PLAIN_TEXT "G_ParseSpawnVars: found %s when expecting {", com_token);
    for (;;)
    {
        if (!G_GetEntityToken(keyname, sizeof(keyname)))
            Com_Error(ERR_DROP, PLAIN_TEXT "G_ParseSpawnVars: EOF without closing brace");
        if (keyname[0] == '}')
            break;
        if (!G_GetEntityToken(com_token, sizeof(com_token)))
            Com_Error(ERR_DROP, PLAIN_TEXT "G_ParseSpawnVars: EOF without closing brace");
        if (com_token[0] == '}')
            Com_Error(ERR_DROP, PLAIN_TEXT "G_ParseSpawnVars: closing brace without data");
        // Tested before the store, so a block may hold exactly MAX_SPAWN_VARS pairs.
        if (spawnVar->numSpawnVars == MAX_SPAWN_VARS)
            Com_Error(ERR_DROP, PLAIN_TEXT "G_ParseSpawnVars: MAX_SPAWN_VARS");
        char** pair = spawnVar->spawnVars[spawnVar->numSpawnVars];
        pair[0] = G_AddSpawnVarToken(keyname, spawnVar);
        pair[1] = G_AddSpawnVarToken(com_token, spawnVar);
        ++spawnVar->numSpawnVars;
    }
    spawnVar->spawnVarsValid = true;
    return 1;
}

// The first pair with the key wins, ignoring case. On a miss out gets the default, which may be
// null, so such callers must check the result first.
int G_SpawnString(const SpawnVar* spawnVar, const char* key, const char* defaultString, const char** out)
{
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
    {
        if (!I_stricmp(key, spawnVar->spawnVars[i][0]))
        {
            *out = spawnVar->spawnVars[i][1];
            return 1;
        }
    }
    *out = defaultString;
    return 0;
}

int G_LevelSpawnString(const char* key, const char* defaultString, const char** out)
{
    return G_SpawnString(&level.spawnVar, key, defaultString, out);
}

// The result tells a value in the block from the default, even if both read the same.
int G_SpawnInt(const char* key, const char* defaultString, int* out)
{
    const char* value;
    const int present = G_LevelSpawnString(key, defaultString, &value);
    *out = value ? atoi(value) : 0;
    return present;
}

int G_SpawnFloat(const char* key, const char* defaultString, float* out)
{
    const char* value;
    const int present = G_LevelSpawnString(key, defaultString, &value);
    *out = value ? static_cast<float>(atof(value)) : 0.0f;
    return present;
}

unsigned int G_NewString(const char* text)
{
    const size_t len = strlen(text);
    // Escapes only shorten the text, so checking the input's length covers the output as well.
    if (len + 1 > MAX_NEW_STRING_CHARS)
        Com_Error(ERR_DROP, PLAIN_TEXT "G_NewString: len = %i > %i\n", static_cast<int>(len + 1),
                  MAX_NEW_STRING_CHARS);
    char result[MAX_NEW_STRING_CHARS];
    char* out = result;
    for (size_t i = 0; i < len; ++i)
    {
        // A backslash takes the character after it: "\n" is a newline, any other pair a lone backslash.
        if (text[i] == '\\' && i + 1 < len)
        {
            ++i;
            *out++ = text[i] == 'n' ? '\n' : '\\';
        }
        else
        {
            *out++ = text[i];
        }
    }
    *out = 0;
    // The caller owns the reference returned here and has to release it.
    return SL_GetString(result, 0, SCRIPTINSTANCE_SERVER);
}

// Eight results can be in use at once, enough for several in one print call; the ninth call
// overwrites the first.
const char* vtos(const float* v)
{
    char* s = vtosBuffers[vtosIndex];
    vtosIndex = (vtosIndex + 1) % VTOS_BUFFER_COUNT;
    snprintf(s, VTOS_BUFFER_CHARS, "(%i %i %i)", G_TruncateToInt(v[0]), G_TruncateToInt(v[1]),
             G_TruncateToInt(v[2]));
    return s;
}
