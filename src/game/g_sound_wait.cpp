// Sounds played on entities as events, and the pending wait of a sound started with a notification name.
#include "game/g_sound_wait.h"

#include "game/g_configstring_index.h"
#include "game/g_events.h"
#include "game/g_scr_entity.h"

#include "bgame/bg_public.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "sound/sound.h"

#include <cstdint>
#include <cstdio>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;
// Alias names are read back from their configuration strings for the error report.
constexpr int G_ALIAS_NAME_CHARS = 1024;
// Room for both alias names; the script system keeps the first 1,023 characters of the text.
constexpr int G_SOUND_WAIT_ERROR_CHARS = 4096;

// A reference of the game's own to a script string, released when it goes out of scope.
struct G_HeldString
{
    explicit G_HeldString(unsigned int stringValue) { Scr_SetString(&value, stringValue, G_SCRIPT); }
    ~G_HeldString() { Scr_SetString(&value, 0, G_SCRIPT); }
    G_HeldString(const G_HeldString&) = delete;
    G_HeldString& operator=(const G_HeldString&) = delete;

    uint16_t value = 0;
};

const char* G_StringOrUndefined(unsigned int stringValue)
{
    return stringValue ? SL_ConvertToString(stringValue, G_SCRIPT) : "<undefined>";
}
} // namespace

void G_PlaySoundAlias(gentity_s* ent, unsigned short index)
{
    G_PlaySoundAliasWithNotify(ent, index, 0, 0, EV_SOUND_ALIAS, EV_SOUND_ALIAS_NOTIFY);
}

void G_PlaySoundAliasWithNotify(gentity_s* ent, unsigned short index, unsigned int notifyString,
                                int stoppable, int event, int notifyEvent)
{
    if (!index)
        return;
    if (notifyString)
    {
        G_AddEvent(ent, notifyEvent, index);
        G_RegisterSoundWait(ent, index, notifyString, stoppable);
    }
    else
    {
        G_AddEvent(ent, event, index);
    }
}

void G_RegisterSoundWait(gentity_s* ent, unsigned short index, unsigned int notifyString, int stoppable)
{
    // The pending notify may run scripts that drop the last other reference to the new name.
    const G_HeldString name(notifyString);
    snd_wait_t& wait = ent->snd_wait;
    char error[G_SOUND_WAIT_ERROR_CHARS];
    bool refused = false;
    if (wait.notifyString)
    {
        Scr_Notify(ent, wait.notifyString, 0);
        if (!wait.stoppable || !stoppable)
        {
            char oldAlias[G_ALIAS_NAME_CHARS];
            char newAlias[G_ALIAS_NAME_CHARS];
            SV_GetConfigstring(CS_SOUND_ALIASES + wait.index, oldAlias, sizeof(oldAlias));
            SV_GetConfigstring(CS_SOUND_ALIASES + index, newAlias, sizeof(newAlias));
            const float* origin = ent->r.currentOrigin;
            std::snprintf(error, sizeof(error),
                          "issued a second playsound with notification string before the first finished on "
                          "entity %i classname %s targetname %s location %g %g %g old string %s alias %s at "
                          "time %i new string %s alias %s at time %i\n",
                          ent->s.number, G_StringOrUndefined(ent->classname),
                          G_StringOrUndefined(ent->targetname), static_cast<double>(origin[0]),
                          static_cast<double>(origin[1]), static_cast<double>(origin[2]),
                          SL_ConvertToString(wait.notifyString, G_SCRIPT), oldAlias, wait.basetime,
                          G_StringOrUndefined(name.value), newAlias, level.time);
            refused = true;
        }
    }
    // The new wait is in place before the error is raised: raised inside a builtin the error does not
    // return, and the old wait, already notified, must not be notified a second time when it expires
    // while the new sound's notify never comes.
    Scr_SetString(&wait.notifyString, name.value, G_SCRIPT);
    wait.index = index;
    wait.basetime = level.time;
    wait.duration = -1;
    wait.stoppable = static_cast<uint8_t>(stoppable);
    if (refused)
        Scr_Error(error, false);
}

void G_AnimScriptSound(int client, snd_alias_list_t* aliasList)
{
    G_PlaySoundAlias(&g_entities[client], G_SoundAliasIndexPermanent(aliasList->aliasName));
}
