// The everyday builtins of the level scripts: assertions, value-type tests, console variables, level time
// and difficulty, entity and AI arrays, the time scale and the physics gravity direction.
#include "game_script/gscr_general.h"

#include "ai/ai_actor.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "ai/actor_local.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "ai/sentient_local.h"
#include "game_script/gscr_message.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_local.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// The dvar value buffer of the setters, terminator included.
constexpr int DVAR_VALUE_CHARS = 1536;
// Menu-writable dvars: only levels whose name starts with this may set them.
constexpr const char* MENU_LEVEL_PREFIX = "menu_";
constexpr uint16_t DVAR_MENU_WRITABLE = DVAR_COMMON_ARCHIVE;
// Either of the two lowest entity flags counts as god mode in GScr_IsGodMode.
constexpr int GOD_MODE_FLAGS = 0x3;
constexpr char GRAVITY_DIR_COMMAND = '2';

// Indexed by the skill dvar, so the order is part of the meaning: 0 is easy and 3 is the last.
const char* const difficultyNames[] = {"easy", "medium", "hard", "fu"};

// The entity of parameter 0 when it is one, else null (no error: the type tests answer 0).
gentity_s* GScr_ParamEntityOrNull()
{
    // Each test makes the next one meaningful: the value must be an object, the object an entity
    // reference, and the reference one to a game entity and not another class.
    if (Scr_GetType(0, SV) != VAR_OBJECT || Scr_GetPointerType(0, SV) != VAR_ENTITY)
        return nullptr;
    if (Scr_GetEntityRef(0, SV).classnum != CLASS_NUM_ENTITY)
        return nullptr;
    return Scr_GetEntity(0);
}

// Parameter 1 onwards as the value text of the setters: a localized first value builds a message of all of
// them. At most DVAR_VALUE_CHARS - 1 characters are kept, double quotes turned into single ones.
void GScr_GetDvarValueText(char* out)
{
    // Backs value until the copy below is finished, so it has to live outside the branch that
    // fills it.
    char message[DVAR_VALUE_CHARS];
    const char* value;
    if (Scr_GetType(1, SV) == VAR_LOCALIZED_STRING)
    {
        // The message starts at parameter 1 and takes everything after the name: with four
        // parameters passed, three are used. For any other type only parameter 1 is read and later
        // ones are ignored.
        Scr_ConstructMessageString(1, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Dvar Value", message,
                                   sizeof(message));
        value = message;
    }
    else
    {
        value = Scr_GetString(1, SV);
    }
    // Stopping one short of the buffer size leaves room for the terminator, so out must hold
    // DVAR_VALUE_CHARS characters. The text say "hi" is stored as say 'hi'.
    int i = 0;
    for (; i < DVAR_VALUE_CHARS - 1 && value[i]; ++i)
        out[i] = value[i] == '"' ? '\'' : value[i];
    out[i] = 0;
}

// Appends every living actor of the teams that is not dying late and is of the species (SPECIES_ALL: any).
void GScr_AddActorsToArray(int teamFlags, int species)
{
    // The array is made before the search, so a script gets an empty array when no actor matches.
    // Each match is pushed as a value and then moved into the array.
    Scr_MakeArray(SV);
    for (actor_s* actor = Actor_FirstActor(teamFlags); actor; actor = Actor_NextActor(actor, teamFlags))
    {
        if (!actor->Physics.bIsAlive || actor->delayedDeath)
            continue;
        if (species != SPECIES_ALL && actor->species != species)
            continue;
        Scr_AddEntity(actor->ent);
        Scr_AddArray(SV);
    }
}

bool GScr_IsSpawner(const gentity_s* ent)
{
    // The type alone is not enough, since the callers walk every slot up to the level's entity
    // count, including slots not in use.
    return ent->r.inuse && ent->s.eType == ET_ACTOR_SPAWNER;
}
} // namespace

// Team names are matched without regard to case. An unknown name returns 0 after the error, a mask
// that matches no team.
int Scr_GetTeamFlag(const char* pszTeamName, const char* pszCaller)
{
    if (!I_stricmp(pszTeamName, "axis"))
        return TEAM_FLAG_AXIS;
    if (!I_stricmp(pszTeamName, "allies"))
        return TEAM_FLAG_ALLIES;
    if (!I_stricmp(pszTeamName, "neutral"))
        return TEAM_FLAG_NEUTRAL;
    if (!I_stricmp(pszTeamName, "all"))
        return TEAM_FLAG_ALL;
    Scr_Error(va("unknown team '%s' in %s (should be axis, allies, or neutral)", pszTeamName, pszCaller),
              false);
    return 0;
}

// Combines the teams of parameter i and all later ones, so "axis", "allies" gives a mask with
// both. With no parameters left the mask is 0, which is why callers handle an empty call
// themselves.
int Scr_GetTeamFlags(unsigned int i, const char* pszCaller)
{
    int flags = 0;
    for (; i < Scr_GetNumParam(SV); ++i)
        flags |= Scr_GetTeamFlag(Scr_GetString(i, SV), pszCaller);
    return flags;
}

// Compares string constants by number, not by text, so the caller must pass a constant from the
// script string table.
int Scr_GetSpecies(unsigned short name)
{
    if (name == scr_const.all)
        return SPECIES_ALL;
    if (name == scr_const.human)
        return AI_SPECIES_HUMAN;
    if (name == scr_const.dog)
        return AI_SPECIES_DOG;
    Scr_Error(va("unknown species '%s' (should be human, dog, or all)", SL_ConvertToString(name, SV)), false);
    return 0;
}

// ---- assertions and type tests ---------------------------------------------------------------------

void GScr_Assert()
{
    if (!Scr_GetInt(0, SV))
        Scr_Error(SV, "assert fail", true);
}

void GScr_AssertEx()
{
    // The message parameter is read only when the assertion fails.
    if (!Scr_GetInt(0, SV))
        Scr_Error(SV, va("assert fail: %s", Scr_GetString(1, SV)), true);
}

// Has no condition and fails whenever it is called.
void GScr_AssertMsg()
{
    Scr_Error(SV, va("assert fail: %s", Scr_GetString(0, SV)), true);
}

// A variable can still hold an object after the entity or thread behind it is gone. Such leftovers
// count as undefined, although their type is not VAR_UNDEFINED.
void GScr_IsDefined()
{
    const int type = Scr_GetType(0, SV);
    int defined = type != VAR_UNDEFINED;
    if (type == VAR_OBJECT)
    {
        const unsigned int kind = Scr_GetPointerType(0, SV);
        defined = kind != VAR_REMOVED_ENTITY && kind != VAR_REMOVED_THREAD;
    }
    Scr_AddInt(defined, SV);
}

// Localized strings have a type of their own and answer 0.
void GScr_IsString()
{
    Scr_AddInt(Scr_GetType(0, SV) == VAR_STRING, SV);
}

void GScr_IsArray()
{
    Scr_AddInt(Scr_GetType(0, SV) == VAR_OBJECT && Scr_GetPointerType(0, SV) == VAR_ARRAY, SV);
}

// Actors are judged by their own alive flag and everything else by health, so an actor's health
// does not count here. A value that is not an entity answers 0.
void GScr_IsAlive()
{
    const gentity_s* ent = GScr_ParamEntityOrNull();
    int alive = 0;
    if (ent)
        alive = ent->actor ? ent->actor->Physics.bIsAlive != 0 : ent->health > 0;
    Scr_AddInt(alive, SV);
}

void GScr_IsPlayer()
{
    const gentity_s* ent = GScr_ParamEntityOrNull();
    Scr_AddInt(ent && ent->client, SV);
}

void GScr_IsAI()
{
    const gentity_s* ent = GScr_ParamEntityOrNull();
    Scr_AddInt(ent && ent->actor, SV);
}

void GScr_IsSentient()
{
    const gentity_s* ent = GScr_ParamEntityOrNull();
    Scr_AddInt(ent && ent->sentient, SV);
}

void GScr_IsGodMode()
{
    const gentity_s* ent = GScr_ParamEntityOrNull();
    Scr_AddInt(ent && (ent->flags & GOD_MODE_FLAGS), SV);
}

// ---- console variables -----------------------------------------------------------------------------

void GScr_GetDvar()
{
    Scr_AddString(Dvar_GetVariantString(Scr_GetString(0, SV)), SV);
}

// Reads through the archived lookup, unlike GScr_GetDvar and the debug getters. Text that does not
// begin with a number gives 0, and "12abc" gives 12.
void GScr_GetDvarInt()
{
    Scr_AddInt(atoi(SV_Archived_Dvar_GetVariantString(Scr_GetString(0, SV))), SV);
}

void GScr_GetDvarFloat()
{
    Scr_AddFloat(static_cast<float>(atof(SV_Archived_Dvar_GetVariantString(Scr_GetString(0, SV)))), SV);
}

// Looks the dvar up first, so an unknown name gives an empty string and not an error.
void GScr_GetDebugDvar()
{
    const dvar_s* dvar = Dvar_FindVar(Scr_GetString(0, SV));
    Scr_AddString(dvar ? Dvar_DisplayableValue(dvar) : "", SV);
}

void GScr_GetDebugDvarInt()
{
    Scr_AddInt(atoi(Dvar_GetVariantString(Scr_GetString(0, SV))), SV);
}

void GScr_GetDebugDvarFloat()
{
    Scr_AddFloat(static_cast<float>(atof(Dvar_GetVariantString(Scr_GetString(0, SV)))), SV);
}

// Changes external dvars freely and menu-writable ones only in a menu level; other existing dvars
// are refused. The value text is built before any of these checks.
void GScr_SetDvar()
{
    const char* name = Scr_GetString(0, SV);
    char value[DVAR_VALUE_CHARS];
    GScr_GetDvarValueText(value);
    if (!Dvar_IsValidName(name))
    {
        Scr_Error(va("Dvar %s has an invalid dvar name", name), false);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(name);
    // A name with no dvar skips the restrictions and goes straight to the set by name below.
    if (dvar && !(dvar->flags & DVAR_EXTERNAL))
    {
        if (!(dvar->flags & DVAR_MENU_WRITABLE))
        {
            Scr_Error(
                va("Invalid Dvar set: %s - Internal Dvars cannot be changed by script. Use 'setsaveddvar' "
                   "to alter SAVED internal dvars\n",
                   name),
                false);
            return;
        }
        if (!Com_IsRunningMenuLevel())
        {
            Scr_Error(va("Invalid Dvar set: %s - Menu-Writable Dvars can be changed by script, but only from "
                         "levels that start with '%s'.\n",
                         name, MENU_LEVEL_PREFIX),
                      false);
            return;
        }
    }
    Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_SCRIPT, 0);
}

// The counterpart of GScr_SetDvar for internal dvars: the dvar must already exist and carry the
// SAVED flag, so a mistyped name is an error here.
void GScr_SetSavedDvar()
{
    const char* name = Scr_GetString(0, SV);
    char value[DVAR_VALUE_CHARS];
    GScr_GetDvarValueText(value);
    if (!Dvar_IsValidName(name))
    {
        Scr_Error(va("Dvar %s has an invalid dvar name", name), false);
        return;
    }
    const dvar_s* dvar = Dvar_FindVar(name);
    if (!dvar)
    {
        Scr_Error(va("SetSavedDvar(): The dvar \"%s\" does not exist.", name), false);
        return;
    }
    if (!(dvar->flags & DVAR_SAVED))
    {
        Scr_Error("SetSavedDvar can only be called on dvars with the SAVED flag set", false);
        return;
    }
    Dvar_SetFromStringByNameFromSource(name, value, DVAR_SOURCE_SCRIPT, 0);
}

// ---- level and entities ----------------------------------------------------------------------------

void GScr_GetTime()
{
    Scr_AddInt(level.time, SV);
}

void GScr_GetDifficulty()
{
    // The skill dvar's range is the table's; a value outside it reads as the nearest end.
    int skill = g_gameskill->current.integer;
    // Keeps the index inside the table: -1 reads as "easy" and 7 as the last entry, index 3.
    if (skill < 0)
        skill = 0;
    if (skill >= static_cast<int>(std::size(difficultyNames)))
        skill = static_cast<int>(std::size(difficultyNames)) - 1;
    Scr_AddString(difficultyNames[skill], SV);
}

void GScr_GetNumRestarts()
{
    Scr_AddInt(sv.numSoftRestarts, SV);
}

// An out-of-range number or a free slot is not an error: nothing is pushed, so the call gives the
// script no entity. The range is tested before the number is used as an index.
void GScr_GetEntByNum()
{
    const int entnum = Scr_GetInt(0, SV);
    if (entnum < 0 || entnum >= MAX_GENTITIES || !g_entities[entnum].r.inuse)
        return;
    Scr_AddEntity(&g_entities[entnum]);
}

// Looks only at entity 0, so the array holds one player at most, and is empty until that client is
// fully connected.
void GScr_GetPlayers()
{
    Scr_MakeArray(SV);
    gentity_s* player = &g_entities[0];
    if (player->client && player->client->sess.connected == CON_CONNECTED)
    {
        Scr_AddEntity(player);
        Scr_AddArray(SV);
    }
}

// Accepts any number of team names, or none for all teams, and returns humans only. Other species
// need GScr_GetAISpeciesArray.
void GScr_GetAIArray()
{
    const int teamFlags = Scr_GetNumParam(SV) ? Scr_GetTeamFlags(0, "getaiarray") : TEAM_FLAG_ALL;
    GScr_AddActorsToArray(teamFlags, AI_SPECIES_HUMAN);
}

// Unlike GScr_GetAIArray, this takes a single team, because the second parameter is the species.
// Leaving either out means all of them.
void GScr_GetAISpeciesArray()
{
    const unsigned int numParam = Scr_GetNumParam(SV);
    const int teamFlags = numParam > 0 ? Scr_GetTeamFlag(Scr_GetString(0, SV), "getaiarray") : TEAM_FLAG_ALL;
    const int species =
        numParam > 1 ? Scr_GetSpecies(static_cast<unsigned short>(Scr_GetConstString(1, SV))) : SPECIES_ALL;
    GScr_AddActorsToArray(teamFlags, species);
}

// Parameters are refused so that a script passing a team learns of the mistake and does not get
// every team's spawners.
void GScr_GetSpawnerArray()
{
    if (Scr_GetNumParam(SV))
    {
        Scr_Error("cannot call getspawnerarray with parameters", false);
        return;
    }
    Scr_MakeArray(SV);
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (!GScr_IsSpawner(&g_entities[i]))
            continue;
        Scr_AddEntity(&g_entities[i]);
        Scr_AddArray(SV);
    }
}

void GScr_GetSpawnerTeamArray()
{
    // Without this test an empty call would give a mask of 0 and quietly return an empty array.
    if (!Scr_GetNumParam(SV))
    {
        Scr_Error("no team was specified - use getspawnerarray instead", false);
        return;
    }
    const int teamFlags = Scr_GetTeamFlags(0, "getspawnerteamarray");
    Scr_MakeArray(SV);
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        // Team n matches bit n of the mask, so team 2 is tested against 4. The team must be below
        // 32 for the shift to be valid, and the unsigned cast makes a negative team fail that test
        // too.
        if (!GScr_IsSpawner(ent) || static_cast<unsigned int>(ent->spawner.team) >= 32 ||
            !(teamFlags & (1 << ent->spawner.team)))
            continue;
        Scr_AddEntity(ent);
        Scr_AddArray(SV);
    }
}

// ---- time and physics ------------------------------------------------------------------------------

void GScr_GetTimeScale()
{
    Scr_AddFloat(com_timescale->current.value, SV);
}

// Writes the dvar itself, so GScr_GetTimeScale reads back whatever value the dvar then holds.
void GScr_SetTimeScale()
{
    Dvar_SetFloat(com_timescale, Scr_GetFloat(0, SV));
}

// Only the direction is sent, never a strength: (0, 0, -5) goes out as "2 0 0 -1". The server
// keeps no copy here, it only tells the clients.
void GScr_SetPhysicsGravityDir()
{
    float dir[3];
    Scr_GetVector(0, dir, SV);
    float normal[3] = {0.0f, 0.0f, 0.0f};
    // A zero vector is not normalised, which would divide by its zero length, and is sent as three
    // zeros.
    if (dir[0] != 0.0f || dir[1] != 0.0f || dir[2] != 0.0f)
        Vec3NormalizeTo(dir, normal);
    char command[128];
    std::snprintf(command, sizeof(command), "%c %g %g %g", GRAVITY_DIR_COMMAND, normal[0], normal[1],
                  normal[2]);
    // Client number -1 sends it to all clients, as a reliable command.
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, command);
}
