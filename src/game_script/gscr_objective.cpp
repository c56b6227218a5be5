// Objectives and battle-map markers. The server keeps no records of its own: every change reads the
// config string back, edits its keys and stores it again, so keys a builtin does not touch survive.
#include "game_script/gscr_objective.h"

#include "core/info_string.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "game/g_scr_entity.h"
#include "game_script/game_script.h"
#include "game_script/gscr_message.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int OBJECTIVE_CS_CHARS = 1024;
constexpr int OBJECTIVE_TEXT_CHARS = 1024;
constexpr int OBJECTIVE_ICON_CHARS = 64;
constexpr int MAX_OBJECTIVE_POSITIONS = 8;
constexpr int MAX_BATTLEMAP_MARKERS = 8;
// The text announced when a change brings none of its own, such as a new state or an objective
// added without a string.
constexpr const char* OBJECTIVES_UPDATED = "GAME_OBJECTIVESUPDATED";

// The table is indexed by the state number, so its order must follow objectiveState_t. A number
// outside it gives 0 instead of reading past the end.
unsigned int StateName(int state)
{
    const unsigned short names[OBJST_NUMSTATES] = {scr_const.empty, scr_const.active,  scr_const.invisible,
                                                   scr_const.done,  scr_const.current, scr_const.failed};
    return state >= 0 && state < OBJST_NUMSTATES ? names[state] : 0;
}

// The objective index of the parameter; an index out of range is an error of the script (or, for the
// icon builtin, of its parameter).
int ObjectiveIndex(unsigned int parm, bool asParamError = false)
{
    const int index = Scr_GetInt(parm, SV);
    // As unsigned, a negative index becomes a huge number, so one comparison refuses both ends of
    // the range. Callers test the result for being below 0 and must then leave the config strings
    // alone.
    if (static_cast<unsigned int>(index) < MAX_CS_OBJECTIVES)
        return index;
    char text[128];
    std::snprintf(text, sizeof(text), "index %i is an illegal objective index. Valid indexes are 0 to %i\n",
                  index, MAX_CS_OBJECTIVES - 1);
    if (asParamError)
        Scr_ParamError(parm, text, SV);
    else
        Scr_Error(SV, text, false);
    return -1;
}

// The size is not passed, so cs must have room for OBJECTIVE_CS_CHARS bytes.
void ReadObjective(int index, char* cs)
{
    SV_GetConfigstring(CS_OBJECTIVES + index, cs, OBJECTIVE_CS_CHARS);
}

void WriteObjective(int index, const char* cs)
{
    SV_SetConfigstring(CS_OBJECTIVES + index, cs);
}

int StoredState(const char* cs)
{
    // A value that does not start with a number reads as 0, which is the state StateName calls
    // empty.
    return std::atoi(Info_ValueForKey(cs, "state"));
}

void SetIntKey(char* cs, const char* key, int value)
{
    // Large enough for any 32-bit int: "-2147483648" takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%i", value);
    Info_SetValueForKey(cs, key, text);
}

void SetPositionKey(char* cs, const char* key, const float* v)
{
    // Three numbers of at most 11 characters, two spaces and the terminator need 36 bytes.
    // Fractions are not stored.
    char text[64];
    // A script may place the objective anywhere; its whole units are held to the int range.
    std::snprintf(text, sizeof(text), "%i %i %i", Q_ClampedInt(v[0]), Q_ClampedInt(v[1]), Q_ClampedInt(v[2]));
    Info_SetValueForKey(cs, key, text);
}

// The checks every objective text passes before it is stored; the message builder's token separators are
// allowed only in texts it built.
bool ValidObjectiveText(const char* text, size_t paramLength, bool allowSeparators)
{
    if (paramLength >= OBJECTIVE_TEXT_CHARS)
    {
        Scr_ErrorF(SV, "Objective strings is too long (> %i): %s\n", OBJECTIVE_TEXT_CHARS - 1, text);
        return false;
    }
    // The backslash divides keys from values in an info string, so one inside the text would split
    // it into false keys. A quote would end the quoted argument that PrintObjectiveUpdate puts the
    // text in.
    if (!Info_Validate(text) || std::strchr(text, '\\'))
    {
        Scr_ErrorF(
            SV, "Objective strings can not have a \", a ;, or a \\\\ in them. Illegal objective string: %s\n",
            text);
        return false;
    }
    for (const char* c = text; *c; ++c)
    {
        // Taken as unsigned so that bytes from 128 up fail the upper bound and are printed as
        // positive codes. What passes is 32 to 126, plus the two separators when they are allowed.
        const unsigned char b = static_cast<unsigned char>(*c);
        if (allowSeparators && (b == 0x14 || b == 0x15))
            continue;
        if (b < 32 || b >= 127)
        {
            Scr_ErrorF(SV, "Illegal character '%c'(ascii %i) in objective string: %s\n", *c, b, text);
            return false;
        }
    }
    return true;
}

// The text of objective_add's parameter 2 in text (OBJECTIVE_TEXT_CHARS bytes); false after an error.
bool ObjectiveAddText(char* text)
{
    constexpr unsigned int parm = 2;
    if (Scr_GetType(parm, SV) == VAR_LOCALIZED_STRING)
    {
        const char* ref = Scr_GetIString(parm, SV);
        const size_t length = std::strlen(ref);
        // The same rule as Scr_ValidateLocalizedStringRef, but the result is returned here, so
        // Scr_Objective_Add can give up before it stores anything.
        if (length >= 2)
        {
            for (const char* c = ref; *c; ++c)
            {
                // isalnum is undefined for negative values other than EOF, hence the cast.
                if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_')
                    continue;
                char error[1200];
                std::snprintf(error, sizeof(error),
                              "Illegal localized string reference: %s (must contain only alpha-numeric "
                              "characters and underscores",
                              ref);
                Scr_ParamError(parm, error, SV);
                return false;
            }
        }
        // The copy may be cut to fit; passing the full length on makes the check below refuse such
        // a text, so it is not stored short.
        std::snprintf(text, OBJECTIVE_TEXT_CHARS, "%s", ref);
        return ValidObjectiveText(text, length, false);
    }
    const char* plain = Scr_GetString(parm, SV);
    const size_t length = std::strlen(plain);
    // The offset at which the plain text starts: 0 without a prefix, 13 behind one. With
    // loc_warnings on, "Find him" becomes "UNLOCALIZED: Find him"; with them off it stays as it
    // is.
    int start = 0;
    if (!Scr_ValidateNonLocalizedStringRef(parm, plain, static_cast<int>(length), "Objective String"))
        start = Scr_NonLocalizedStringErrorPrefix(parm, static_cast<unsigned int>(length), "Objective String",
                                                  0, OBJECTIVE_TEXT_CHARS, text);
    std::snprintf(text + start, OBJECTIVE_TEXT_CHARS - start, "%s", plain);
    // The length leaves out the prefix, which was added only if prefix and text fit the buffer
    // together.
    return ValidObjectiveText(text, length, false);
}

// Edits configString only after both checks on the name. On false the caller must not store the
// string.
bool SetObjectiveIconIntoConfigString(char* configString, int paramIndex)
{
    const char* name = Scr_GetString(paramIndex, SV);
    for (const char* c = name; *c; ++c)
    {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b < 0x20 || b > 0x7E)
        {
            char error[1100];
            std::snprintf(error, sizeof(error),
                          "Illegal character '%c'(ascii %i) in objective icon name: %s\n", *c, b, name);
            Scr_ParamError(paramIndex, error, SV);
            return false;
        }
    }
    // The longest name accepted has 63 characters.
    if (std::strlen(name) >= OBJECTIVE_ICON_CHARS)
    {
        char error[1100];
        std::snprintf(error, sizeof(error), "Objective icon name is too long (> %i): %s\n",
                      OBJECTIVE_ICON_CHARS - 1, name);
        Scr_ParamError(paramIndex, error, SV);
        return false;
    }
    // The config string holds the material's index, not its name. Looking it up last means a
    // refused name never reaches G_MaterialIndex.
    SetIntKey(configString, "icon", G_MaterialIndex(name));
    return true;
}

// Sends the fixed command J "3" to every client. It may be dropped, unlike the notices of
// PrintObjectiveUpdate, which are sent as reliable.
void SendCompassNotice()
{
    char cmd[16];
    std::snprintf(cmd, sizeof(cmd), "%c \"%i\"", 'J', 3);
    SV_GameSendServerCommand(-1, SV_CMD_CAN_IGNORE, cmd);
}

// Replaces the text of an objective with the message built from parameter 1 onward. The index is
// checked first, and the text is checked before the config string is read, so an illegal text
// changes nothing.
void Scr_Objective_String_Internal(int makeUpdateMessage)
{
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    char text[OBJECTIVE_TEXT_CHARS];
    Scr_ConstructMessageString(1, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Objective String", text,
                               sizeof(text));
    // The builder joins its tokens with 0x14 and 0x15, so they have to be allowed here.
    if (!ValidObjectiveText(text, std::strlen(text), true))
        return;
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    Info_SetValueForKey(cs, "str", text);
    WriteObjective(index, cs);
    // Only "str" was edited, so this is the state the objective already had.
    const unsigned int stateName = StateName(StoredState(cs));
    // The notice for a done objective carries no text and would just announce its completion
    // again.
    if (makeUpdateMessage && stateName != scr_const.done)
        PrintObjectiveUpdate(stateName, text);
}

// Marks the objectives named by the parameters current; with others, demotes every other current one.
void SetCurrentObjectives(bool demoteOthers)
{
    bool marked[MAX_CS_OBJECTIVES] = {};
    const unsigned int count = Scr_GetNumParam(SV);
    for (unsigned int parm = 0; parm < count; ++parm)
    {
        const int index = ObjectiveIndex(parm);
        if (index < 0)
            return;
        marked[index] = true;
    }
    for (int index = 0; index < MAX_CS_OBJECTIVES; ++index)
    {
        char cs[OBJECTIVE_CS_CHARS];
        ReadObjective(index, cs);
        const int state = StoredState(cs);
        int next = state;
        // A named objective becomes current whatever its state was. If 0 is current and the call
        // names 2, demoting makes 0 active and 2 current; without it both end up current.
        if (marked[index])
            next = OBJST_CURRENT;
        else if (demoteOthers && state == OBJST_CURRENT)
            next = OBJST_ACTIVE;
        // A config string is set again only if its state really changes.
        if (next == state)
            continue;
        SetIntKey(cs, "state", next);
        WriteObjective(index, cs);
    }
    // One notice covers the whole call, however many objectives changed, even if none did.
    PrintObjectiveUpdate(scr_const.current, OBJECTIVES_UPDATED);
}

// Reads the marker index from parameter 0. The argument is just the first word of the error text,
// which the two callers spell differently.
int MarkerIndex(const char* capital)
{
    const int index = Scr_GetInt(0, SV);
    if (static_cast<unsigned int>(index) < MAX_BATTLEMAP_MARKERS)
        return index;
    Scr_ErrorF(SV, "%s %i is an illegal configString index. Valid indexes are 0 to %i\n", capital, index,
               MAX_BATTLEMAP_MARKERS - 1);
    return -1;
}
} // namespace

// An empty config string holds no keys, so no text, icon or position set earlier survives this.
void G_InitObjectives()
{
    for (int index = 0; index < MAX_CS_OBJECTIVES; ++index)
        WriteObjective(index, "");
}

int ObjectiveStateIndexFromString(int* stateIndex, unsigned int stateName)
{
    for (int state = 0; state < OBJST_NUMSTATES; ++state)
    {
        if (StateName(state) == stateName)
        {
            *stateIndex = state;
            return 1;
        }
    }
    *stateIndex = 0;
    // The 0 left in *stateIndex is also the number of the empty state, so a caller has to test the
    // return value to recognise an unknown name.
    return 0;
}

// The command is V "0" with the text for active and current, V "1" for done and V "2" for failed.
// Empty and invisible send nothing and give 0.
int PrintObjectiveUpdate(unsigned int stateName, const char* text)
{
    // The longest text of 1023 characters, the 8 characters around it and the terminator take 1032
    // of the 1056 bytes.
    char cmd[OBJECTIVE_TEXT_CHARS + 32];
    if (stateName == scr_const.active || stateName == scr_const.current)
        std::snprintf(cmd, sizeof(cmd), "%c \"%i\" \"%s\"", 'V', 0, text);
    else if (stateName == scr_const.done)
        std::snprintf(cmd, sizeof(cmd), "%c \"%i\"", 'V', 1);
    else if (stateName == scr_const.failed)
        std::snprintf(cmd, sizeof(cmd), "%c \"%i\"", 'V', 2);
    else
        return 0;
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, cmd);
    return 1;
}

// Builds the change in a local copy of the config string and stores it once at the end, so a bad
// text or icon leaves the objective as it was. The optional parameters go by position: a script
// that gives an icon must also give a string and a position.
void Scr_Objective_Add()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 2)
    {
        Scr_Error(SV,
                  "objective_add needs at least the first two parameters out of its parameter list of: index "
                  "state [string] [position]\n",
                  false);
        return;
    }
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    const unsigned int stateName = Scr_GetConstString(1, SV);
    int state = 0;
    if (!ObjectiveStateIndexFromString(&state, stateName))
    {
        Scr_ErrorF(SV,
                   "Illegal objective state \"%s\". Valid states are \"empty\", \"active\", \"invisible\", "
                   "\"done\", \"current\", \"failed\"\n",
                   SL_ConvertToString(stateName, SV));
        return;
    }
    char cs[OBJECTIVE_CS_CHARS];
    // The old string is the starting point, so adding to an index already in use keeps its former
    // text, position and icon wherever the call gives no new ones.
    ReadObjective(index, cs);
    SetIntKey(cs, "state", state);
    char text[OBJECTIVE_TEXT_CHARS];
    // Used for the notice alone; without a string parameter the "str" key is not touched.
    std::snprintf(text, sizeof(text), "%s", OBJECTIVES_UPDATED);
    if (count > 2)
    {
        if (!ObjectiveAddText(text))
            return;
        Info_SetValueForKey(cs, "str", text);
    }
    if (count > 3)
    {
        float origin[3];
        Scr_GetVector(3, origin, SV);
        SetPositionKey(cs, "org0", origin);
    }
    if (count > 4 && !SetObjectiveIconIntoConfigString(cs, 4))
        return;
    WriteObjective(index, cs);
    // Sent for every state once the new string is stored, while the notice below depends on the
    // state.
    SendCompassNotice();
    PrintObjectiveUpdate(stateName, text);
}

void Scr_Objective_Delete()
{
    const int index = ObjectiveIndex(0);
    // Clearing the string drops all the objective's keys at once; no notice is sent.
    if (index >= 0)
        WriteObjective(index, "");
}

// Changes the state of this one objective. "done" is stored as 3 and announced with V "1". Setting
// "current" this way leaves other current objectives as they are, unlike Scr_Objective_Current.
void Scr_Objective_State()
{
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    const unsigned int stateName = Scr_GetConstString(1, SV);
    int state = 0;
    if (!ObjectiveStateIndexFromString(&state, stateName))
    {
        Scr_ErrorF(SV,
                   "Illegal objective state \"%s\". Valid states are \"empty\", \"active\", \"invisible\", "
                   "\"done\", \"current\", \"failed\"\n",
                   SL_ConvertToString(stateName, SV));
        return;
    }
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    SetIntKey(cs, "state", state);
    WriteObjective(index, cs);
    PrintObjectiveUpdate(stateName, OBJECTIVES_UPDATED);
}

void Scr_Objective_String()
{
    Scr_Objective_String_Internal(1);
}

void Scr_Objective_String_NoMessage()
{
    Scr_Objective_String_Internal(0);
}

void Scr_Objective_Icon()
{
    // The one builtin that reports a bad index as an error of its parameter.
    const int index = ObjectiveIndex(0, true);
    if (index < 0)
        return;
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    if (SetObjectiveIconIntoConfigString(cs, 1))
        WriteObjective(index, cs);
}

void Scr_Objective_Position()
{
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    float origin[3];
    Scr_GetVector(1, origin, SV);
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    // This is the same key Scr_Objective_AdditionalPosition writes for position 0.
    SetPositionKey(cs, "org0", origin);
    WriteObjective(index, cs);
}

// Each of the 8 positions is either a fixed point or an entity. Position 2 uses "org2" or "ent2",
// and setting one removes the other so that the two never compete.
void Scr_Objective_AdditionalPosition()
{
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    const int position = Scr_GetInt(1, SV);
    if (static_cast<unsigned int>(position) >= MAX_OBJECTIVE_POSITIONS)
    {
        Scr_ErrorF(SV, "index %i is an illegal position index. Valid indexes are 0 to %i\n", position,
                   MAX_OBJECTIVE_POSITIONS - 1);
        return;
    }
    char orgKey[8];
    char entKey[8];
    std::snprintf(orgKey, sizeof(orgKey), "org%d", position);
    std::snprintf(entKey, sizeof(entKey), "ent%d", position);
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    if (Scr_GetType(2, SV) == VAR_VECTOR)
    {
        float origin[3];
        Scr_GetVector(2, origin, SV);
        SetPositionKey(cs, orgKey, origin);
        Info_RemoveKey(cs, entKey);
    }
    else
    {
        // Whatever is not a vector is taken as an entity. Without one the function returns before
        // the write, and the stored string stays unchanged.
        const gentity_s* ent = Scr_GetEntity(2);
        if (!ent)
            return;
        // Stores the entity's number, not where it stands now.
        SetIntKey(cs, entKey, ent->s.number);
        Info_RemoveKey(cs, orgKey);
    }
    WriteObjective(index, cs);
}

void Scr_Objective_Current()
{
    SetCurrentObjectives(true);
}

void Scr_Objective_AdditionalCurrent()
{
    SetCurrentObjectives(false);
}

void Scr_Objective_Ring()
{
    const int index = ObjectiveIndex(0);
    if (index < 0)
        return;
    char cs[OBJECTIVE_CS_CHARS];
    ReadObjective(index, cs);
    // Flips the ring: a value of 0, or one that is not a number, becomes 1, and any other number
    // becomes 0.
    SetIntKey(cs, "ring", std::atoi(Info_ValueForKey(cs, "ring")) ? 0 : 1);
    WriteObjective(index, cs);
}

// Edits a copy of the marker's config string and stores it at the end, so a wrong target or a
// negative scale leaves the stored marker as it was.
void Scr_BattleMap_AddMarker()
{
    const unsigned int count = Scr_GetNumParam(SV);
    if (count < 3)
    {
        Scr_Error(SV,
                  "battlemap_addmarker needs at least three parameters out of its parameter list of: index "
                  "shader {entity or vector} [scale]\n",
                  false);
        return;
    }
    const int index = MarkerIndex("Index");
    if (index < 0)
        return;
    char cs[OBJECTIVE_CS_CHARS];
    SV_GetConfigstring(CS_BATTLEMAP_MARKERS + index, cs, sizeof(cs));
    // Kept by name, whereas an objective's icon is kept as a material index.
    Info_SetValueForKey(cs, "shader", Scr_GetString(1, SV));
    const int type = Scr_GetType(2, SV);
    if (type == VAR_OBJECT && Scr_GetPointerType(2, SV) == VAR_ENTITY)
    {
        const gentity_s* ent = Scr_GetEntity(2);
        if (!ent)
            return;
        SetIntKey(cs, "ent", ent->s.number);
    }
    else if (type == VAR_VECTOR)
    {
        float v[3];
        Scr_GetVector(2, v, SV);
        char text[128];
        // Keeps six decimals, unlike the whole units of SetPositionKey: 1.5 is stored as 1.500000.
        std::snprintf(text, sizeof(text), "%f %f %f", v[0], v[1], v[2]);
        Info_SetValueForKey(cs, "vec", text);
    }
    else
    {
        Scr_Error(SV, "Marker is neither an entity nor a vector.\n", false);
        return;
    }
    // Without a fourth parameter a scale stored earlier for this index stays. Zero is accepted;
    // only negative values are refused.
    if (count > 3)
    {
        const float scale = Scr_GetFloat(3, SV);
        if (scale < 0.0f)
        {
            Scr_Error(SV, "Negative scale.\n", false);
            return;
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%f", scale);
        Info_SetValueForKey(cs, "scale", text);
    }
    SV_SetConfigstring(CS_BATTLEMAP_MARKERS + index, cs);
}

void Scr_BattleMap_RemoveMarker()
{
    if (!Scr_GetNumParam(SV))
    {
        Scr_Error(SV, "battlemap_removemarker needs one parameter: index\n", false);
        return;
    }
    const int index = MarkerIndex("index");
    // The empty string removes the shader, target and scale together.
    if (index >= 0)
        SV_SetConfigstring(CS_BATTLEMAP_MARKERS + index, "");
}
