// The precache builtins, through which a level announces while it starts the assets its scripts will use,
// and the three small icon tables kept in configuration strings with their lookups.
#include "game_script/gscr_precache.h"

#include "bgame/bg_items.h"
#include "bgame/bg_shock.h"
#include "core/com_names.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game_script/gscr_message.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <cstdio>
#include <cstring>

namespace
{
// Checks a script's precache request and then turns the name into an index or a configuration
// string. Models, shell shocks, items, shaders, strings and rumbles are refused once
// level.initializing is clear; head icons and location selectors have no such test and go straight
// into their own range of configuration strings. FindInTable is the search that storing and
// looking up share, so both agree on what counts as the same name. Its answer is the slot plus
// one, which leaves 0 free for "no icon".
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Room for one configuration string, terminator included, when a slot is read back for comparison.
constexpr int MAX_CS_NAME = 1024;

// False (after the script error) once the level script has waited.
bool StillInitializing(const char* error)
{
    if (level.initializing)
        return true;
    Scr_Error(SV, error, false);
    return false;
}

// A shock name becomes a file name below the shock folder: it may not climb out or name a sub-folder.
bool IsPlainFileName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

// Adds one to the slot's offset: with first at 20 and the match in string 22, i is 2 and the
// result 3. Letter case is ignored, so two spellings of one icon share a slot.
int FindInTable(const char* name, int first, int count)
{
    char slot[MAX_CS_NAME];
    for (int i = 0; i < count; ++i)
    {
        SV_GetConfigstring(first + i, slot, sizeof(slot));
        // An empty slot is passed over without ending the scan, and for that reason an empty name
        // matches nothing.
        if (slot[0] && !I_stricmp(slot, name))
            return i + 1;
    }
    return 0;
}

// kind names one icon in the repeat print, plural the table in the full error.
void PrecacheIntoTable(int first, int count, const char* kind, const char* plural)
{
    const char* name = Scr_GetString(0, SV);
    // Searched before a free slot is sought, so a repeated name uses up no second slot; it is a
    // print and not a script error.
    if (FindInTable(name, first, count))
    {
        Com_DPrintf(CON_CHANNEL_PARSERSCRIPT, "Script tried to precache the %s '%s' more than once\n", kind,
                    name);
        return;
    }
    char slot[MAX_CS_NAME];
    // The first empty slot is taken. With a count of 3 and two slots used, the name lands at
    // offset 2 and its lookup gives 3; one more name falls out of the loop into the error.
    for (int i = 0; i < count; ++i)
    {
        SV_GetConfigstring(first + i, slot, sizeof(slot));
        if (!slot[0])
        {
            SV_SetConfigstring(first + i, name);
            return;
        }
    }
    Scr_ErrorF(SV, "Too many %s precached. Max allowed is %i", plural, count);
}

int LookUp(const char* name, int first, int count, const char* kind)
{
    // Answered ahead of the search, since FindInTable gives 0 for an empty name as well and that
    // would end in the "not precached" error.
    if (!name[0])
        return 0;
    if (const int index = FindInTable(name, first, count))
        return index;
    Scr_ErrorF(SV, "%s '%s' was not precached\n", kind, name);
    return 0;
}
} // namespace

void GScr_PrecacheModel()
{
    if (!StillInitializing("precacheModel must be called before any wait statements in the level script\n"))
        return;
    const char* name = Scr_GetString(0, SV);
    if (!name[0])
    {
        Scr_ParamError(0, "Model name string is empty", SV);
        return;
    }
    G_ModelIndex(name);
}

void GScr_PrecacheShellShock()
{
    if (!StillInitializing(
            "precacheShellShock must be called before any wait statements in the level script\n"))
        return;
    const char* name = Scr_GetString(0, SV);
    // Tested before the name gets an index or reaches the loader, which builds a file name from
    // it.
    if (!IsPlainFileName(name))
    {
        Scr_ParamError(0, "precacheShellShock: shock name may hold only letters, digits, '_', '-' and '.'",
                       SV);
        return;
    }
    const int index = G_ShellShockIndex(name);
    if (!BG_LoadShellShockDvars(name))
        Com_Error(ERR_DROP,
                  "\x15"
                  "couldn't find shell shock '%s' -- see console\n",
                  name);
    // The shock's file was read into dvars by the call above, and this copies them into the block
    // of this index. The two calls belong together: loading another shock in between would fill
    // the block with that shock's values.
    BG_SetShellShockParmsFromDvars(BG_GetShellshockParms(index));
}

void GScr_PrecacheItem()
{
    if (!StillInitializing("precacheItem must be called before any wait statements in the level script\n"))
        return;
    const char* name = Scr_GetString(0, SV);
    if (!G_FindItem(name, 0))
    {
        // The fixed words take 15 characters and the terminator one, so these 1056 bytes hold a
        // name of up to 1040 characters; snprintf cuts a longer one.
        char text[MAX_CS_NAME + 32];
        std::snprintf(text, sizeof(text), "unknown item '%s'", name);
        Scr_ParamError(0, text, SV);
    }
}

void GScr_PrecacheShader()
{
    if (!StillInitializing(
            "precacheShader must be called before any wait statements in the gametype or level script\n"))
        return;
    const char* name = Scr_GetString(0, SV);
    if (!name[0])
    {
        Scr_ParamError(0, "Shader name string is empty", SV);
        return;
    }
    G_MaterialIndex(name);
}

void GScr_PrecacheString()
{
    if (!StillInitializing(
            "precacheString must be called before any wait statements in the gametype or level script\n"))
        return;
    char text[1024];
    // First and last parameter are both 0, so the message is built from that one parameter alone.
    Scr_ConstructMessageString(0, 0, "Precache String", text, sizeof(text));
    // An empty message takes no string index.
    if (text[0])
        G_LocalizedStringIndex(text);
}

void GScr_PrecacheRumble()
{
    if (!StillInitializing("precacheRumble must be called before any wait statements in the level script\n"))
        return;
    G_RumbleIndex(Scr_GetString(0, SV));
}

void GScr_PrecacheHeadIcon()
{
    PrecacheIntoTable(CS_HEAD_ICONS, MAX_CS_HEAD_ICONS, "player head icon", "player head icons");
}

void GScr_PrecacheLocationSelector()
{
    PrecacheIntoTable(CS_LOCATION_SELECTORS, MAX_CS_LOCATION_SELECTORS, "location selector",
                      "location selectors");
}

int GScr_GetStatusIconIndex(const char* iconName)
{
    return LookUp(iconName, CS_STATUS_ICONS, MAX_CS_STATUS_ICONS, "Status icon");
}

int GScr_GetHeadIconIndex(const char* iconName)
{
    return LookUp(iconName, CS_HEAD_ICONS, MAX_CS_HEAD_ICONS, "Head icon");
}

int GScr_GetLocSelIndex(const char* mtlName)
{
    return LookUp(mtlName, CS_LOCATION_SELECTORS, MAX_CS_LOCATION_SELECTORS, "Location selector");
}
