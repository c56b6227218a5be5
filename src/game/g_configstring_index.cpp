// The configuration-string index families: the shared search, localized strings, materials, models with
// their model cache, effects, shell shocks, rumbles, tags, and the permanent and transient sound aliases.
#include "game/g_configstring_index.h"

#include "anim/xmodel_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <cstring>

// Maps names to small indexes by storing them in fixed ranges of configuration strings and
// comparing script string handles instead of text. A search walks from slot 1 to the first empty
// slot, which is also where a new name goes, so a family must stay free of gaps. Models and
// transient sound aliases search for themselves: a model must fill cached_models together with its
// string, and the aliases reuse slots in a ring whose ends are kept in level. Effects, materials
// and localized strings consult level.initializing before they add a missing name.
XModel* cached_models[MAX_GAME_MODELS];

static_assert(CS_COUNT == MAX_CONFIGSTRINGS, "the layout covers the server's store");
static_assert(MAX_CONFIGSTRING_NAME_CHARS + 1 == SL_MAX_LOWERCASE_LEN, "a name fits the lower-case lookup");

namespace
{
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;

// The lookup must match how the store keeps the range: localized strings, at 363, lie below 1395
// and match by exact case, while effects, at 2204, need the lower-case handle or a mixed-case name
// would never be found.
unsigned int G_ConfigstringNameHandle(const char* name, int start)
{
    return start < CS_FIRST_LOWERCASE ? SL_FindString(name, G_STRINGS)
                                      : SL_FindLowercaseString(name, G_STRINGS);
}

// An empty slot holds the empty string; before the store is in use every slot reads 0.
bool G_ConfigstringSlotEmpty(unsigned int held, unsigned int empty)
{
    return !held || held == empty;
}

// A longer name would not fit the lower-case lookup, and one added could not be stored.
void G_CheckConfigstringName(const char* caller, const char* name, int start)
{
    if (strlen(name) > static_cast<size_t>(MAX_CONFIGSTRING_NAME_CHARS))
        Com_Error(ERR_DROP, PLAIN_TEXT "%s: name longer than %d characters (%d): '%.64s...'", caller,
                  MAX_CONFIGSTRING_NAME_CHARS, start, name);
}

// Index 0 passes, so asking for model 0 reads the unused entry and does not end the level.
void G_CheckModelIndex(const char* caller, int index)
{
    if (index < 0 || index >= MAX_GAME_MODELS)
        Com_Error(ERR_DROP, PLAIN_TEXT "%s: bad model index %i", caller, index);
}
} // namespace

// With two names stored, a third stops the walk at i = 3, is written to start + 3 and gets index
// 3; asking again returns 3 from the comparison.
int G_FindConfigstringIndex(const char* name, int start, int max, int create, const char* errormsg)
{
    if (!name || !name[0])
        return 0;
    G_CheckConfigstringName("G_FindConfigstringIndex", name, start);
    // A name that is no canonical string yet has handle 0 and matches nothing.
    const unsigned int handle = G_ConfigstringNameHandle(name, start);
    const unsigned int empty = SL_FindString("", G_STRINGS);
    // Slot 0 is skipped because a result of 0 means no name.
    int i = 1;
    for (; i < max; ++i)
    {
        const unsigned int held = SV_GetConfigstringConst(start + i);
        if (G_ConfigstringSlotEmpty(held, empty))
            break;
        if (handle && held == handle)
            return i;
    }
    if (!create)
    {
        // Without errormsg a miss is silent and the caller sees only the 0.
        if (errormsg)
            Scr_ErrorF(G_STRINGS, "%s \"%s\" not precached", errormsg, name);
        return 0;
    }
    // Slot 0 is never used, so a family of 32 holds 31 names. Without this stop a full rumble
    // family would write to 1396 + 32 = 1428, which is CS_NORTH_YAW.
    if (i == max)
        Com_Error(ERR_DROP, PLAIN_TEXT "G_FindConfigstringIndex: overflow (%d): '%s'", start, name);
    SV_SetConfigstring(start + i, name);
    return i;
}

// While the level initializes, a missing string is simply added. Later the two console variables
// decide: no warnings adds it quietly, warnings alone adds it and prints, and warnings as errors
// raises the script error and returns 0.
int G_LocalizedStringIndex(const char* string)
{
    static const char* const message = "localized string";
    if (!string || !string[0])
        return 0;
    int allowCreate = level.initializing;
    const char* errormsg = message;
    const bool warnings = Dvar_GetBool("loc_warnings");
    const bool warningsAsErrors = Dvar_GetBool("loc_warningsAsErrors");
    if (!level.initializing)
    {
        if (!warnings)
            allowCreate = 1;
        else if (!warningsAsErrors)
            errormsg = nullptr;
    }
    int index =
        G_FindConfigstringIndex(string, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, allowCreate, errormsg);
    // A hit is final, and so is a search that was allowed to add; what remains is a miss with
    // warnings on.
    if (index || allowCreate)
        return index;
    if (warnings && !warningsAsErrors)
    {
        // The first search ran without permission to add, which is how a miss is noticed. This one
        // stores the string, so the next call finds it and the warning is not printed again for
        // it.
        index = G_FindConfigstringIndex(string, CS_LOCALIZED_STRINGS, MAX_LOCALIZED_STRINGS, 1, message);
        if (index)
            Com_Printf(CON_CHANNEL_SCRIPT, "WARNING: %s \"%s\" not precached\n", message, string);
    }
    return index;
}

int G_MaterialIndex(const char* name)
{
    if (!name || !name[0])
        return 0;
    char lower[MAX_MATERIAL_NAME_CHARS + 1];
    // Checked before the copy, since a truncated copy would give two long names with the same
    // first 63 characters one index. Exactly 63 characters still fit with the terminator.
    if (strlen(name) > static_cast<size_t>(MAX_MATERIAL_NAME_CHARS))
        Com_Error(ERR_DROP, PLAIN_TEXT "G_MaterialIndex: name longer than %d characters: '%.64s...'",
                  MAX_MATERIAL_NAME_CHARS, name);
    I_strncpyz(lower, name, sizeof(lower));
    I_strlwr(lower);
    return G_FindConfigstringIndex(lower, CS_MATERIALS, MAX_MATERIALS, level.initializing, "material");
}

int G_ModelIndex(const char* name)
{
    if (!name || !name[0])
        return 0;
    G_CheckConfigstringName("G_ModelIndex", name, CS_MODELS);
    // Its own search rather than G_FindConfigstringIndex, so that every index added has its cached model.
    const unsigned int handle = SL_FindLowercaseString(name, G_STRINGS);
    const unsigned int empty = SL_FindString("", G_STRINGS);
    int i = 1;
    for (; i < MAX_GAME_MODELS; ++i)
    {
        const unsigned int held = SV_GetConfigstringConst(CS_MODELS + i);
        if (G_ConfigstringSlotEmpty(held, empty))
            break;
        if (handle && held == handle)
            return i;
    }
    // Outside a script call the error returns and the model is added all the same.
    if (!level.initializing)
        Scr_ErrorF(G_STRINGS, "model '%s' not precached", name);
    // The walk ended without a free slot; slot MAX_GAME_MODELS would already be the first sound
    // alias.
    if (i == MAX_GAME_MODELS)
        Com_Error(ERR_DROP, PLAIN_TEXT "G_ModelIndex: overflow");
    G_SetModelIndex(i, name);
    return i;
}

// Replaces whatever the slot held, in the cache and in the store together. A caller that picks its
// own index must not leave an empty slot before it, because G_ModelIndex stops there and would
// miss the later models.
void G_SetModelIndex(int modelIndex, const char* name)
{
    G_CheckModelIndex("G_SetModelIndex", modelIndex);
    cached_models[modelIndex] = SV_XModelGet(name);
    SV_SetConfigstring(CS_MODELS + modelIndex, name);
}

// The result is null for an index that was never set, so callers test it.
XModel* G_GetModel(int index)
{
    G_CheckModelIndex("G_GetModel", index);
    return cached_models[index];
}

unsigned int G_ModelName(int index)
{
    G_CheckModelIndex("G_ModelName", index);
    return SV_GetConfigstringConst(CS_MODELS + index);
}

int G_XModelBad(int index)
{
    const XModel* model = G_GetModel(index);
    // An index without a model has nothing usable either.
    return !model || XModelBad(model);
}

// Without a model the result is 0 and the outputs are left unwritten.
int G_GetModelBounds(int index, float* outMins, float* outMaxs)
{
    const XModel* model = G_GetModel(index);
    return model && XModelGetStaticBounds(model, outMins, outMaxs);
}

int G_EffectIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_EFFECTS, MAX_EFFECTS, level.initializing, "effect");
}

int G_ShellShockIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, 1, nullptr);
}

int G_RumbleIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_RUMBLES, MAX_RUMBLES, 1, nullptr);
}

int G_TagIndex(const char* name)
{
    return G_FindConfigstringIndex(name, CS_TAGS, MAX_TAGS, 1, nullptr);
}

// Shares its base with the transient ring; the limit of 64 keeps these indexes in 1 to 63, below
// the ring.
uint16_t G_SoundAliasIndexPermanent(const char* name)
{
    return static_cast<uint16_t>(
        G_FindConfigstringIndex(name, CS_SOUND_ALIASES, MAX_SOUND_ALIASES_PERMANENT, 1, nullptr));
}

uint16_t G_SoundAliasIndexTransientAdvance(unsigned short index, int count)
{
    // One subtraction wraps once, so from inside the ring count may be at most 192. From 255, one
    // step gives 256 - 192 = 64 and 96 steps give 351 - 192 = 159.
    const int j = (index + count) & 0xFFFF;
    return static_cast<uint16_t>(j < MAX_SOUND_ALIASES ? j : j - SOUND_ALIAS_TRANSIENT_SLOTS);
}

uint16_t G_SoundAliasIndexTransient(const char* name)
{
    if (!name || !name[0])
        return 0;
    G_CheckConfigstringName("G_SoundAliasIndexTransient", name, CS_SOUND_ALIASES);
    // Bounds outside the ring would walk for ever or publish into another family.
    const auto inRing = [](int index)
    { return index >= SOUND_ALIAS_TRANSIENT_FIRST && index < MAX_SOUND_ALIASES; };
    if (!inRing(level.soundAliasFirst) || !inRing(level.soundAliasLast))
        Com_Error(ERR_DROP, PLAIN_TEXT "G_SoundAliasIndexTransient: bad ring %i to %i", level.soundAliasFirst,
                  level.soundAliasLast);
    const unsigned int handle = SL_FindLowercaseString(name, G_STRINGS);
    // Live names run from soundAliasFirst up to but not including soundAliasLast, the next slot to
    // fill; equal ends mean an empty ring. After a miss i equals soundAliasLast.
    uint16_t i = level.soundAliasFirst;
    for (; i != level.soundAliasLast; i = G_SoundAliasIndexTransientAdvance(i, 1))
    {
        if (handle && SV_GetConfigstringConst(CS_SOUND_ALIASES + i) == handle)
            return i;
    }
    // True when 96 names are live: with first 64 and last 160, 160 + 96 wraps to 64. First then
    // moves to 65, the new name takes 160 and last becomes 161, so 96 stay live. The dropped slot
    // keeps its text until the ring comes round to it, but searches no longer reach it.
    if (G_SoundAliasIndexTransientAdvance(level.soundAliasLast, SOUND_ALIAS_TRANSIENT_LIVE) ==
        level.soundAliasFirst)
        level.soundAliasFirst = G_SoundAliasIndexTransientAdvance(level.soundAliasFirst, 1);
    level.soundAliasLast = G_SoundAliasIndexTransientAdvance(level.soundAliasLast, 1);
    SV_SetConfigstring(CS_SOUND_ALIASES + i, name);
    return i;
}
