// The menu expressions' function operators: what each takes from the operand stack and the one value it
// gives back. Many belong to features this game has not (stats, parties, squads, friends, game types) and
// answer fixed values. No function fails an evaluation: an error prints and yields the function's default.
#include "ui/ui_expression_functions.h"
#include "ui/ui_expression.h"

#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "cgame/cg_shellshock.h"
#include "client/cl_console.h"
#include "client/cl_local.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "core/string_table.h"
#include "database/database.h"
#include "hud/cg_ammo_counter.h"
#include "hud/cg_compass.h"
#include "hud/cg_objectives.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "hud/cg_vehicle_hud.h"
#include "hud/cg_weapon_list.h"
#include "platform/sys_services.h"
#include "ui/ui_expression_convert.h"
#include "ui/ui_localvars.h"
#include "ui/ui_menus.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kUiChannel = CON_CHANNEL_UI;

constexpr int kKeyBindingSize = 256;
constexpr int kTimeDisplaySize = 128;
constexpr int kLocalVarNumberSize = 32;
// The same constant sizes the array that LocalizeString_BuildMessage takes by reference.
// AppendLocalizePart gets that array as a bare pointer and checks against this limit, so the two
// sizes must stay equal.
constexpr int kLocalizeMessageSize = UI_LOCALIZE_MESSAGE_SIZE;
// Menus number the slots 1 to 4; GetActionSlotUsable passes them on as 0 to 3.
constexpr int kActionSlotCount = 4;

// Each producer's result lives until its next call.
char s_keyBinding[kKeyBindingSize];
// The two time texts have a buffer each, so one expression can hold a secondsToTime result and a
// secondsToCountdown result together.
char s_secondsAsTime[kTimeDisplaySize];
char s_secondsAsCountdown[kTimeDisplaySize];
// A local number formatted as text must outlive the evaluation that asked for it.
char s_localVarNumber[kLocalVarNumberSize];

// Asks for the level at each call, so a change of the switch takes effect at the next function
// run.
bool Tracing()
{
    return UI_ScriptDebugLevel() > 0;
}

// The type and the union member are written together because every reader picks the member by
// dataType. Code that later writes internals.intVal alone relies on a SetInt having set the type
// before it.
void SetInt(Operand* result, int value)
{
    result->dataType = VAL_INT;
    result->internals.intVal = value;
}

void SetFloat(Operand* result, float value)
{
    result->dataType = VAL_FLOAT;
    result->internals.floatVal = value;
}

// Stores the pointer and copies no text. The value must outlive the evaluation, so callers pass
// literals, static buffers, ring texts or text owned by a dvar, table or local variable, and not a
// local array.
void SetString(Operand* result, const char* value)
{
    result->dataType = VAL_STRING;
    result->internals.string = value;
}

// The functions that take a name refuse any other type, print which, and give their default.
bool IsNameArgument(const Operand* source, const char* format)
{
    // This test has to come before any read of internals.string: for a number that union member
    // holds the bits of the value, not a pointer.
    if (source->dataType == VAL_STRING)
        return true;
    // The format needs exactly one %s, which receives the type's name. No result is touched here,
    // so each caller sets its own default, either before the test or in the refusing branch.
    Com_PrintError(kUiChannel, format, GetNameForValueType(source->dataType));
    return false;
}

constexpr const char* kDvarNameError = "Error: Must use a string as the name of a dvar, not a %s\n";
constexpr const char* kLocalVarNameError = "Error: Must use a string as the name of a localVar, not a %s\n";

// Relies on the order of the connection states: loading and every state with a higher value pass,
// those below it do not.
bool ConnectedFromLoading(int localClientNum)
{
    return clientUIActives[localClientNum].connectionState >= CA_LOADING;
}

// The client game's records come and go with the client's per-local-client memory, which a menu can
// outlive; without them the player and HUD functions answer as for an empty record.
bool HaveClientGameRecords()
{
    // Tests the array as a whole, not one client's record. Callers put it to the left of && or in
    // a conditional, so that the CG_ call after it is not made when the array is missing.
    return cgArray != nullptr;
}

// ---- maths and time ------------------------------------------------------------------------------------

void GetSinValue(Operand* source, Operand* result)
{
    // sinf takes radians: sin( 90 ) gives about 0.894, not 1.
    const float value = GetSourceFloat(source);
    SetFloat(result, sinf(value));
    if (Tracing())
        Com_Printf(kUiChannel, "sin( %f ) = %f\n", static_cast<double>(value),
                   static_cast<double>(result->internals.floatVal));
}

void GetCosValue(Operand* source, Operand* result)
{
    // Radians here as well: cos( 180 ) gives about -0.598.
    const float value = GetSourceFloat(source);
    SetFloat(result, cosf(value));
    if (Tracing())
        Com_Printf(kUiChannel, "cos( %f ) = %f\n", static_cast<double>(value),
                   static_cast<double>(result->internals.floatVal));
}

// The answer is a float even when every argument is an int: min( 3, 7 ) gives 3.0. An empty list
// gives 0. A NaN after the first operand loses its comparison and is passed over.
void MinValue(OperandList* list, Operand* result)
{
    float value = list->operandCount > 0 ? GetSourceFloat(&list->operands[0]) : 0.0f;
    for (int i = 1; i < list->operandCount; ++i)
    {
        const float next = GetSourceFloat(&list->operands[i]);
        if (next < value)
            value = next;
    }
    SetFloat(result, value);
}

void MaxValue(OperandList* list, Operand* result)
{
    // The first operand seeds the result instead of 0, so a list of negative numbers works: max(
    // -5, -2 ) gives -2. The 0 is used just for an empty list, whose operands must not be read.
    float value = list->operandCount > 0 ? GetSourceFloat(&list->operands[0]) : 0.0f;
    for (int i = 1; i < list->operandCount; ++i)
    {
        const float next = GetSourceFloat(&list->operands[i]);
        if (next > value)
            value = next;
    }
    SetFloat(result, value);
}

void GetMilliseconds(Operand* result)
{
    SetInt(result, Sys_Milliseconds());
}

void SecondsToTimeDisplay(Operand* source, Operand* result)
{
    const int seconds = GetSourceInt(source);
    // Adding 0.5 before floorf rounds to the nearest minute, with halves going up: 89 seconds give
    // 1 minute and 90 give 2.
    const int minutes = static_cast<int>(floorf(static_cast<float>(seconds) / 60.0f + 0.5f));
    // A day has 1440 minutes; what is left after whole days is split into hours and minutes. For
    // 93784 seconds the rounded count is 1563 minutes: 1563 / 1440 is 1 day, the remaining 123
    // minutes are 2 hours and 3 minutes, and the text is "1d 2h 3m".
    Com_sprintf(s_secondsAsTime, sizeof(s_secondsAsTime), "%id %ih %im", minutes / 1440, minutes % 1440 / 60,
                minutes % 60);
    SetString(result, s_secondsAsTime);
    if (Tracing())
        Com_Printf(kUiChannel, "secondsToTime() = %s\n", s_secondsAsTime);
}

void SecondsToCountdownDisplay(Operand* source, Operand* result)
{
    const int seconds = GetSourceInt(source);
    // Minutes are not carried into hours: 3661 seconds print as "61:01". Below ten minutes the
    // first place is a space, as in " 1:15" for 75 seconds. A negative time clears the buffer, so
    // the text shown is empty and not an old one.
    if (seconds >= 0)
        Com_sprintf(s_secondsAsCountdown, sizeof(s_secondsAsCountdown), "%2i:%02i", seconds / 60,
                    seconds % 60);
    else
        s_secondsAsCountdown[0] = 0;
    SetString(result, s_secondsAsCountdown);
    if (Tracing())
        Com_Printf(kUiChannel, "secondsToCountdown() = %s\n", s_secondsAsCountdown);
}

// ---- dvars and local values ----------------------------------------------------------------------------

// The evaluator's own conversions read the value text, so a dvar reads as the same text would; one holding
// a whole number or a switch gives its value without printing that text.
int DvarIntValue(const char* name)
{
    // The type has to be checked before a member of current is read. Int and bool dvars take the
    // short way; all other types go through their display text and the atoi rules, so a string
    // dvar holding "12abc" gives 12.
    const dvar_s* dvar = Dvar_FindVar(name);
    if (!dvar)
        return Expression_TextToInt("");
    if (dvar->type == DVAR_TYPE_INT)
        return dvar->current.integer;
    if (dvar->type == DVAR_TYPE_BOOL)
        return dvar->current.enabled ? 1 : 0;
    return Expression_TextToInt(Dvar_DisplayableValue(dvar));
}

// A float dvar still reads through its text, which holds fewer digits than the value.
float DvarFloatValue(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    if (!dvar)
        return Expression_TextToFloat("");
    // Cast directly, so an int of large magnitude is rounded to the nearest float the type can
    // hold.
    if (dvar->type == DVAR_TYPE_INT)
        return static_cast<float>(dvar->current.integer);
    if (dvar->type == DVAR_TYPE_BOOL)
        return dvar->current.enabled ? 1.0f : 0.0f;
    return Expression_TextToFloat(Dvar_DisplayableValue(dvar));
}

// The four dvar functions share one pattern: a refused name gives the default in the function's
// own type and returns before the trace, which prints the name as a string and so must not run for
// a number.
void GetDvarIntValue(Operand* source, Operand* result)
{
    if (!IsNameArgument(source, kDvarNameError))
    {
        SetInt(result, 0);
        return;
    }
    SetInt(result, DvarIntValue(source->internals.string));
    if (Tracing())
        Com_Printf(kUiChannel, "dvarint( %s ) = %i\n", source->internals.string, result->internals.intVal);
}

void GetDvarBoolValue(Operand* source, Operand* result)
{
    if (!IsNameArgument(source, kDvarNameError))
    {
        SetInt(result, 0);
        return;
    }
    // Takes the int reading as it stands: a switch dvar gives 1 or 0, while an int dvar holding 5
    // gives 5.
    SetInt(result, DvarIntValue(source->internals.string));
    if (Tracing())
        Com_Printf(kUiChannel, "dvarbool( %s ) = %i\n", source->internals.string, result->internals.intVal);
}

void GetDvarFloatValue(Operand* source, Operand* result)
{
    if (!IsNameArgument(source, kDvarNameError))
    {
        SetFloat(result, 0.0f);
        return;
    }
    SetFloat(result, DvarFloatValue(source->internals.string));
    if (Tracing())
        Com_Printf(kUiChannel, "dvarfloat( %s ) = %f\n", source->internals.string,
                   static_cast<double>(result->internals.floatVal));
}

void GetDvarStringValue(Operand* source, Operand* result)
{
    if (!IsNameArgument(source, kDvarNameError))
    {
        SetString(result, "");
        return;
    }
    // A string dvar's text is copied into the evaluator's ring, so the result does not change when
    // the dvar is set again; it lasts until the ring comes round to that text. Other types are
    // asked for by name as formatted text, and an unknown dvar gives an empty string.
    const dvar_s* dvar = Dvar_FindVar(source->internals.string);
    if (!dvar)
        SetString(result, "");
    else if (dvar->type == DVAR_TYPE_STRING)
        SetString(result, CopyDvarString(dvar->current.string));
    else
        SetString(result, Dvar_GetVariantString(source->internals.string));
    if (Tracing())
        Com_Printf(kUiChannel, "dvarstring( %s ) = %s\n", source->internals.string, result->internals.string);
}

// Reads the name without looking at the type, so it may be called only after IsNameArgument has
// accepted the operand. Null means that the client has no such variable.
UILocalVar* FindLocalVar(int localClientNum, const Operand* source)
{
    return UILocalVar_Find(UI_GetLocalVarsContext(localClientNum), source->internals.string);
}

void GetLocalVarIntValue(int localClientNum, Operand* source, Operand* result)
{
    // The default goes in first, so a refused name and a missing variable both leave an int 0.
    // After that just the value is replaced, which is right as long as the getter's type matches
    // the one set here.
    SetInt(result, 0);
    if (!IsNameArgument(source, kLocalVarNameError))
        return;
    if (const UILocalVar* var = FindLocalVar(localClientNum, source))
        result->internals.intVal = UILocalVar_GetInt(var);
    if (Tracing())
        Com_Printf(kUiChannel, "localVarInt( %s ) = %i\n", source->internals.string,
                   result->internals.intVal);
}

void GetLocalVarBoolValue(int localClientNum, Operand* source, Operand* result)
{
    // The answer is kept as an int, since operands have no separate type for a bool.
    SetInt(result, 0);
    if (!IsNameArgument(source, kLocalVarNameError))
        return;
    if (const UILocalVar* var = FindLocalVar(localClientNum, source))
        result->internals.intVal = UILocalVar_GetBool(var);
    if (Tracing())
        Com_Printf(kUiChannel, "localVarBool( %s ) = %i\n", source->internals.string,
                   result->internals.intVal);
}

void GetLocalVarFloatValue(int localClientNum, Operand* source, Operand* result)
{
    // Typed as a float from the start, so a menu gets a float 0 for a missing variable and not an
    // int.
    SetFloat(result, 0.0f);
    if (!IsNameArgument(source, kLocalVarNameError))
        return;
    if (const UILocalVar* var = FindLocalVar(localClientNum, source))
        result->internals.floatVal = UILocalVar_GetFloat(var);
    if (Tracing())
        Com_Printf(kUiChannel, "localVarFloat( %s ) = %f\n", source->internals.string,
                   static_cast<double>(result->internals.floatVal));
}

void GetLocalVarStringValue(int localClientNum, Operand* source, Operand* result)
{
    // Starting from a literal keeps the string non-null on every path that finds no variable,
    // which the %s of the trace and later string operations depend on.
    SetString(result, "");
    if (!IsNameArgument(source, kLocalVarNameError))
        return;
    if (const UILocalVar* var = FindLocalVar(localClientNum, source))
        result->internals.string = UILocalVar_GetString(var, s_localVarNumber, sizeof(s_localVarNumber));
    if (Tracing())
        Com_Printf(kUiChannel, "localVarString( %s ) = %s\n", source->internals.string,
                   result->internals.string);
}

// ---- the local player and the teams --------------------------------------------------------------------

void GetPlayerField(int localClientNum, Operand* source, Operand* result)
{
    // The field decides the result's type: the two team names are strings and all the others ints.
    // A refused argument gives an empty string, while an unknown field name gives the int 0.
    if (!IsNameArgument(source, "Error: Must use a string as the name of a player field, not a %s\n"))
    {
        SetString(result, "");
        return;
    }
    const char* field = source->internals.string;
    if (!I_stricmp(field, "teamname"))
        SetString(result, CG_GetPlayerTeamName(localClientNum));
    else if (!I_stricmp(field, "otherteamname"))
        SetString(result, CG_GetPlayerOpposingTeamName(localClientNum));
    else if (!I_stricmp(field, "dead"))
        SetInt(result, HaveClientGameRecords() && CG_IsPlayerDead(localClientNum));
    else if (!I_stricmp(field, "clipAmmo"))
        SetInt(result, HaveClientGameRecords() ? CG_GetPlayerClipAmmoCount(localClientNum) : 0);
    else if (!I_stricmp(field, "nightvision"))
        SetInt(result, HaveClientGameRecords() && CG_LookingThroughNightVision(localClientNum));
    else if (!I_stricmp(field, "score") || !I_stricmp(field, "deaths") || !I_stricmp(field, "kills") ||
             !I_stricmp(field, "ping"))
        SetInt(result, 0);
    else
    {
        Com_Printf(kUiChannel, "ERROR: Unknown player field '%s'\n", field);
        SetInt(result, 0);
    }
    if (!Tracing())
        return;
    // The format must follow the type the chosen field has set: printing an int through %s would
    // treat the number as a pointer.
    if (result->dataType == VAL_STRING)
        Com_Printf(kUiChannel, "player( %s ) = %s\n", field, result->internals.string);
    else
        Com_Printf(kUiChannel, "player( %s ) = %i\n", field, result->internals.intVal);
}

// The team comes from the operator and not from the menu's argument: RunOneArgumentFunction passes
// a fixed side for each of the four team operators. As with the player fields, the name of the
// field decides whether the result is a string or an int.
void GetFieldForTeam(team_t team, Operand* source, Operand* result)
{
    if (!IsNameArgument(source, "Error: Must use a string as the name of a team parameter, not a %s\n"))
    {
        SetString(result, "");
        return;
    }
    const char* field = source->internals.string;
    if (!I_stricmp(field, "score"))
        SetInt(result, 0);
    else if (!I_stricmp(field, "name"))
        SetString(result, CG_GetTeamName(team));
    else
    {
        Com_Printf(kUiChannel, "ERROR: Unknown team field '%s'\n", field);
        SetInt(result, 0);
    }
    if (!Tracing())
        return;
    if (result->dataType == VAL_STRING)
        Com_Printf(kUiChannel, "team(%i)( %s ) = %s\n", team, field, result->internals.string);
    else
        Com_Printf(kUiChannel, "team(%i)( %s ) = %i\n", team, field, result->internals.intVal);
}

void IsMenuOpen(int localClientNum, Operand* source, Operand* result)
{
    if (!IsNameArgument(source, "Error: Must use a string as the name of a menu, not a %s\n"))
    {
        SetInt(result, 0);
        return;
    }
    SetInt(result, Menu_IsMenuOpenAndVisible(localClientNum, source->internals.string));
    if (Tracing())
        Com_Printf(kUiChannel, "ismenuopen( %s ) = %i\n", source->internals.string, result->internals.intVal);
}

void GetWeapLockBlink(int localClientNum, Operand* source, Operand* result)
{
    const float blinkRate = GetSourceFloat(source);
    // The order of the tests matters: first the connection state, then the records, and only then
    // the call that needs both. The bool becomes the int 1 or 0.
    SetInt(result, ConnectedFromLoading(localClientNum) && HaveClientGameRecords() &&
                       CG_UICheckWeapLockBlink(localClientNum, blinkRate));
    if (Tracing())
        Com_Printf(kUiChannel, "weaplockblink( %.2f ) = %i\n", static_cast<double>(blinkRate),
                   result->internals.intVal);
}

void GetGameMessageWindowActive(int localClientNum, Operand* source, Operand* result)
{
    const int index = GetSourceInt(source);
    // The index comes straight from the menu, so it is checked before the window is asked about.
    // An invalid one is reported and answers 0, as a window that is not active would.
    if (Con_IsValidGameMessageWindow(index))
    {
        SetInt(result, Con_IsGameMessageWindowActive(localClientNum, index));
        return;
    }
    Com_PrintError(kUiChannel, "UI Script error: gameMsgWndActive was passed an invalid window index\n");
    SetInt(result, 0);
}

void GetKeyBinding(int localClientNum, Operand* source, Operand* result)
{
    if (!IsNameArgument(source, "Error: Must use a string as KeyBinding() parameter, not a %s\n"))
    {
        SetString(result, "");
        return;
    }
    UI_GetKeyBindingLocalizedString(localClientNum, source->internals.string, s_keyBinding, 0);
    SetString(result, s_keyBinding);
}

void GetActionSlotUsable(int localClientNum, Operand* source, Operand* result)
{
    const int slot = GetSourceInt(source);
    if (slot < 1 || slot > kActionSlotCount)
    {
        Com_PrintError(kUiChannel,
                       "UI Expression Error: ActionSlot() slot ID should be in range (1,%i) not %i.\n",
                       kActionSlotCount, slot);
        SetInt(result, 0);
        return;
    }
    // The range check above has to come before this subtraction: slot 0 would otherwise turn into
    // the largest unsigned value. Slot 4, the highest allowed, becomes index 3.
    SetInt(result, HaveClientGameRecords() &&
                       CG_ActionSlotIsUsable(localClientNum, static_cast<unsigned int>(slot - 1)));
}

void GetHudFade(int localClientNum, Operand* source, Operand* result)
{
    // Set before all the checks, so every early return and an unknown element name leave a fade of
    // 0.
    SetFloat(result, 0.0f);
    if (!IsNameArgument(source, "Error: Must use a string as HudFade() parameter, not a %s\n"))
        return;
    // Needed before the fades are read, since the scoreboard case indexes cgArray directly. As
    // this comes before the comparisons, a misspelt element name is reported only once the client
    // game is running.
    if (!CL_IsCgameInitialized(localClientNum) || !HaveClientGameRecords())
        return;
    const char* name = source->internals.string;
    if (!I_stricmp(name, "dpad"))
        result->internals.floatVal = CG_GetHudAlphaDPad(localClientNum);
    else if (!I_stricmp(name, "weapon"))
        result->internals.floatVal = CG_GetHudAlphaAmmoCounter(localClientNum);
    else if (!I_stricmp(name, "compass"))
        result->internals.floatVal = CG_GetHudAlphaCompass(localClientNum);
    else if (!I_stricmp(name, "scoreboard"))
        result->internals.floatVal = CG_FadeObjectives(&cgArray[localClientNum]);
    else
        Com_PrintError(
            kUiChannel,
            "Error: Argument to HudFade() must be \"dpad\", \"compass\", \"scoreboard\", or \"weapon\".\n");
}

void IsArtillery(int localClientNum, Operand* result)
{
    // Only the two lowest bits count: 0 and 1 answer true, 2 and 3 false. An info value of 5 has
    // low bits 1 and gives 1; 6 has low bits 2 and gives 0. Without client game records the
    // selection counts as 0, so the answer is 1.
    const int selection =
        HaveClientGameRecords() ? CG_GetPredictedPlayerState(localClientNum)->locationSelectionInfo : 0;
    SetInt(result, (selection & 3) <= 1);
}

// ---- string tables and localized text ------------------------------------------------------------------

void TableLookup(OperandList* list, Operand* result)
{
    // Exactly four operands are required because all four are read below, and entries past
    // operandCount hold no argument of this call. They are the table's name, the column to search,
    // the value to find there and the column to return.
    if (list->operandCount != 4)
    {
        Com_PrintError(kUiChannel,
                       "UI Expression Error: Expected 4 params to function StringTableLookup, found %i\n",
                       list->operandCount);
        SetString(result, "");
        return;
    }
    // Numbers are accepted for the name and for the value. Each one formatted takes its own text
    // of the ring, so the second conversion does not overwrite the first before the lookup and the
    // trace use both.
    const char* tableName = GetSourceString(list->operands[0]);
    const int comparisonColumn = GetSourceInt(&list->operands[1]);
    const char* value = GetSourceString(list->operands[2]);
    const int valueColumn = GetSourceInt(&list->operands[3]);
    const StringTable* table = nullptr;
    StringTable_GetAsset(tableName, &table);
    SetString(result, StringTable_Lookup(table, comparisonColumn, value, valueColumn));
    if (Tracing())
        Com_Printf(kUiChannel, "tablelookup( %s, %i, %s, %i ) == %s\n", tableName, comparisonColumn, value,
                   valueColumn, result->internals.string);
}

// loc_warnings switches the whole report: with it off, loc_warningsAsErrors has no effect. The
// text goes in as an argument of "%s", so percent signs coming from a menu string are not read as
// format codes.
void LocalizationError(const char* text)
{
    if (!Dvar_GetBool("loc_warnings"))
        return;
    if (Dvar_GetBool("loc_warningsAsErrors"))
        Com_Error(ERR_LOCALIZATION, "Error: %s", text);
    else
        Com_PrintWarning(kUiChannel, "WARNING: %s\n", text);
}

bool IsLetter(char c)
{
    // The cast keeps bytes above 127 from being passed as negative values where char is signed.
    return I_islower(static_cast<unsigned char>(c)) || I_isupper(static_cast<unsigned char>(c));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only reports; the caller appends the text whatever is found. The length must be that of the text
// and at least 1, as the first character is read without a check.
void ValidateLocalizedStringRef(const char* text, int length)
{
    char message[1024];
    if (text[0] != '@')
    {
        Com_sprintf(message, sizeof(message), "Illegal localized string reference: %s must start with a '@'.",
                    text);
        LocalizationError(message);
    }
    // Starts behind the '@'. The loop does not stop at the first bad character, so "@A-B-C" is
    // reported twice, once for each hyphen.
    for (int i = 1; i < length; ++i)
    {
        if (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '_')
            continue;
        Com_sprintf(message, sizeof(message),
                    "Illegal localized string reference: %s must contain only alpha-numeric characters and "
                    "underscores",
                    text);
        LocalizationError(message);
    }
}

// These bytes have a meaning inside a built message: LocalizeString_BuildMessage puts 0x14 before
// a further reference and 0x15 before plain text. A part that contained one itself would be split
// in the wrong place.
bool IsEscapeByte(char c)
{
    return c == '\x14' || c == '\x15' || c == '\x16';
}

// Appends the separator (0 for none) and the part, escape bytes made dots, when both fit with the
// terminator; otherwise raises the localization error and keeps the message as it was.
void AppendLocalizePart(char* message, int* length, char separator, const char* part)
{
    const int partLength = static_cast<int>(strlen(part));
    // The extra 1 keeps a place for the separator even when there is none. With an empty message
    // and a limit of N, the longest part accepted has N - 2 characters; with a separator it fills
    // the bytes up to N - 2, and the terminator takes the last one, N - 1.
    if (*length + partLength + 1 >= kLocalizeMessageSize)
    {
        Com_Error(ERR_LOCALIZATION, "Error: %s is too long. Max length is %i\n", part, kLocalizeMessageSize);
        return;
    }
    if (separator)
        message[(*length)++] = separator;
    // Each escape byte is replaced by one dot, so the length measured for the check still holds.
    for (int i = 0; i < partLength; ++i)
        message[(*length)++] = IsEscapeByte(part[i]) ? '.' : part[i];
    message[*length] = 0;
}

void LocalizeString(OperandList* list, Operand* result)
{
    // Lives only for this call and serves just as the input of the lookup; the result takes the
    // text the lookup returns.
    char message[kLocalizeMessageSize];
    LocalizeString_BuildMessage(list, message);
    const char* localized = SEH_LocalizeTextMessage(message, "ui string", LOCMSG_NOERR);
    // A lookup that returns null becomes an empty string, because users of a string operand, such
    // as strlen and %s here, need a real pointer.
    SetString(result, localized ? localized : "");
}

// ---- choices and profiles ------------------------------------------------------------------------------

void IfThenElse(OperandList* list, Operand* result)
{
    // All three operands are finished values by the time this runs, so both branches have been
    // evaluated, along with anything they print; the function merely selects one. The result takes
    // the type of the chosen operand: with a test of 0, ( 0, "a", 2.5 ) gives the float 2.5.
    if (list->operandCount != 3)
    {
        Com_PrintError(kUiChannel, "Error: Expected 3 params to function IfThenElse, found %i\n",
                       list->operandCount);
        SetInt(result, 0);
        return;
    }
    // The test is not converted: a float 1.0 or a string "1" is refused and gives the int 0, not
    // one of the branches.
    if (list->operands[0].dataType != VAL_INT)
    {
        Com_PrintError(kUiChannel, "Error: Must use an integer as the test param of IfThenElse, not a %s\n",
                       GetNameForValueType(list->operands[0].dataType));
        SetInt(result, 0);
        return;
    }
    *result = list->operands[0].internals.intVal ? list->operands[1] : list->operands[2];
}

// The slot's name, or null for an empty slot; -1 in *slot after printing why the index is refused.
const char* ProfileSlotName(int localClientNum, const Operand* source, const char* function, int* slot)
{
    *slot = -1;
    if (source->dataType != VAL_INT)
    {
        Com_PrintError(kUiChannel, "Error: Must use an integer as the param of %s, not a %s\n", function,
                       GetNameForValueType(source->dataType));
        return nullptr;
    }
    // Both bounds are checked before the index reaches playerProfileName; valid slots run from 0
    // to MAX_PLAYER_PROFILES - 1. *slot is set only after that, which lets a caller tell a refused
    // index from a slot without a name, since both return null.
    const int index = source->internals.intVal;
    if (index < 0)
    {
        Com_PrintError(kUiChannel, "Error: Index param of %s must be > 0\n", function);
        return nullptr;
    }
    if (index >= MAX_PLAYER_PROFILES)
    {
        Com_PrintError(kUiChannel, "Error: Index param of %s must be < %d\n", function, MAX_PLAYER_PROFILES);
        return nullptr;
    }
    *slot = index;
    const char* name = UI_GetInfo(localClientNum)->playerProfileName[index];
    return name && *name ? name : nullptr;
}

void PlayerProfileName(int localClientNum, Operand* source, Operand* result)
{
    int slot;
    const char* name = ProfileSlotName(localClientNum, source, "PlayerProfileName", &slot);
    // Three outcomes: a refused index gives an empty string, a valid slot without a name gives the
    // '@' reference of the empty-slot text, and any other slot gives its profile name.
    SetString(result, slot < 0 ? "" : name ? name : "@PLATFORM_UI_EMPTY_SLOT");
}

void PlayerProfileDefined(int localClientNum, Operand* source, Operand* result)
{
    int slot;
    const char* name = ProfileSlotName(localClientNum, source, "PlayerProfileDefined", &slot);
    // The slot number is not needed here: a refused index and an empty slot both come back as null
    // and answer 0.
    SetInt(result, name != nullptr);
}

// ---- fixed answers and client state --------------------------------------------------------------------

// A function that takes nothing and answers an int, with its trace (null for none).
struct IntQuery
{
    operationEnum op;
    // A plain function pointer, which is why the lambdas in the table capture nothing and get the
    // client number as their argument.
    int (*value)(int localClientNum);
    // Used directly as the print format, so it must contain exactly one %i for the answer.
    const char* trace;
};

// Shared by the rows with a fixed answer of 0; it takes the client number just to match the
// signature of value.
constexpr int Zero(int)
{
    return 0;
}

// The order of the rows is free, as they are found by operator code. A new row is enough to add a
// function without arguments that answers an int: ArgumentFormOf and RunNoArgumentFunction both
// look here. An operator must not also have a case in their switches, since those are tried first.
constexpr IntQuery s_intQueries[] = {
    {OP_UIACTIVE, [](int lc) -> int { return CL_IsUIActive(lc); }, "ui_active() = %i\n"},
    {OP_FLASHBANGED, [](int lc) -> int { return HaveClientGameRecords() && CG_Flashbanged(lc); },
     "flashbanged() = %i\n"},
    {OP_SCOPED, [](int lc) -> int { return HaveClientGameRecords() && CG_ScopeIsOverlayed(lc); },
     "scoped() = %i\n"},
    {OP_SCOREBOARDVISIBLE, Zero, "scoreboard_visible() = %i\n"},
    {OP_INKILLCAM, Zero, "InKillcam() = %i\n"},
    {OP_SELECTINGLOCATION,
     [](int lc) -> int { return HaveClientGameRecords() && CG_IsSelectingLocation(lc); },
     "selecting_location() = %i\n"},
    {OP_WRITINGDATA, Zero, "writingdata() = %i\n"},
    {OP_INLOBBY, Zero, "InLobby() = %i\n"},
    {OP_INPRIVATEPARTY, Zero, "InPrivateParty() = %i\n"},
    {OP_PRIVATEPARTYHOST, Zero, "PrivatePartyHost() = %i\n"},
    {OP_PRIVATEPARTYHOSTINLOBBY, Zero, "PrivatePartyHostInLobby() = %i\n"},
    {OP_ALONEINPARTY, Zero, "AloneInPrivateParty() = %i\n"},
    {OP_ADSJAVELIN,
     [](int lc) -> int { return ConnectedFromLoading(lc) && HaveClientGameRecords() && CG_JavelinADS(lc); },
     "adsjavelin() = %i\n"},
    {OP_WEAPATTACKTOP,
     [](int lc) -> int
     { return ConnectedFromLoading(lc) && HaveClientGameRecords() && CG_UICheckWeapLockAttackTop(lc); },
     "weapattacktop() = %i\n"},
    {OP_WEAPATTACKDIRECT,
     [](int lc) -> int
     { return ConnectedFromLoading(lc) && HaveClientGameRecords() && CG_UICheckWeapLockAttackDirect(lc); },
     "weapattackdirect() = %i\n"},
    {OP_TIMELEFT, Zero, nullptr},
    {OP_FRIENDSONLINE, Zero, nullptr},
    {OP_FOLLOWING, Zero, nullptr},
    {OP_MAXPLAYERS, Zero, nullptr},
    {OP_ACCEPTINGINVITE, Zero, nullptr},
    {OP_ISGAMEHOST, Zero, "GameHost() = %i\n"},
    {OP_SPLITSCREEN, [](int) -> int { return CL_GetLocalClientActiveCount() > 1; }, "Splitscreen() = %i\n"},
    {OP_SPLITSCREENHOST, [](int lc) -> int { return CL_IsClientHosting(lc); }, "SplitscreenHost() = %i\n"},
    {OP_SPLITSCREENNUM, [](int) -> int { return CL_GetLocalClientActiveCount(); }, "SplitscreenNum() = %i\n"},
    {OP_ISCINEMATICFINISHED, [](int) -> int { return DB_GetLoadedFraction() >= 1.0f; },
     "IsCinematicFinished() = %i\n"},
    {OP_ISSQUADLEADER, Zero, "IsSquadLeader() = %i\n"},
    {OP_GETSQUADID, Zero, "GetSquadId() = %i\n"},
    {OP_GETPLAYERSQUADID, Zero, "GetPlayerSquadId() = %i\n"},
    {OP_HASFRIENDS, Zero, nullptr},
    {OP_HASPENDINGFRIENDS, Zero, nullptr},
    {OP_HASINVITES, Zero, nullptr},
    {OP_SQUADINVITESENT, Zero, "CheckIfPlayerAlreadyInvitedToSquad() = %i\n"},
};

// The queries by operator code, so that a call finds its own without a search.
struct IntQueryTable
{
    // Null for an operator that has no query.
    const IntQuery* byOp[NUM_OPERATORS];
};

constexpr IntQueryTable MakeIntQueryTable()
{
    // The empty braces set every pointer to null, which is what marks an operator as absent. If
    // two rows named the same operator, the later one would win.
    IntQueryTable table{};
    for (const IntQuery& query : s_intQueries)
        table.byOp[query.op] = &query;
    return table;
}

// Built at compile time, so it is ready before any menu runs, and a row with an operator code
// beyond the table would not compile.
constexpr IntQueryTable s_intQueryTable = MakeIntQueryTable();

const IntQuery* FindIntQuery(operationEnum op)
{
    // Indexes without a range check; RunFunctionOp has already turned away codes outside the
    // function operators.
    return s_intQueryTable.byOp[op];
}

// Runs a function of one argument; false when op is not one.
bool RunOneArgumentFunction(int localClientNum, operationEnum op, Operand* source, Operand* result)
{
    // Each case sets the result and returns true. Since ArgumentFormOf treats any operator it does
    // not list as one of a single argument, a new function of this kind needs only a case here.
    switch (op)
    {
    case OP_SIN:
        GetSinValue(source, result);
        return true;
    case OP_COS:
        GetCosValue(source, result);
        return true;
    case OP_DVARINT:
        GetDvarIntValue(source, result);
        return true;
    case OP_DVARBOOL:
        GetDvarBoolValue(source, result);
        return true;
    case OP_DVARFLOAT:
        GetDvarFloatValue(source, result);
        return true;
    case OP_DVARSTRING:
        GetDvarStringValue(source, result);
        return true;
    case OP_STAT:
        // The argument has already been taken from the stack and is ignored; the answer is fixed.
        SetInt(result, 0);
        if (Tracing())
            Com_Printf(kUiChannel, "(no stats supported) = %i\n", 0);
        return true;
    case OP_PLAYERFIELD:
        GetPlayerField(localClientNum, source, result);
        return true;
    case OP_TEAMFIELD:
    case OP_MARINESFIELD:
        // Both operators always ask for the allies, whichever team the local player is on; the two
        // below ask for the axis in the same way.
        GetFieldForTeam(TEAM_ALLIES, source, result);
        return true;
    case OP_OTHERTEAMFIELD:
    case OP_OPFORFIELD:
        GetFieldForTeam(TEAM_AXIS, source, result);
        return true;
    case OP_MENUISOPEN:
        IsMenuOpen(localClientNum, source, result);
        return true;
    case OP_WEAPLOCKBLINK:
        GetWeapLockBlink(localClientNum, source, result);
        return true;
    case OP_SECONDSASTIME:
        SecondsToTimeDisplay(source, result);
        return true;
    case OP_LOCALVARINT:
        GetLocalVarIntValue(localClientNum, source, result);
        return true;
    case OP_LOCALVARBOOL:
        GetLocalVarBoolValue(localClientNum, source, result);
        return true;
    case OP_LOCALVARFLOAT:
        GetLocalVarFloatValue(localClientNum, source, result);
        return true;
    case OP_LOCALVARSTRING:
        GetLocalVarStringValue(localClientNum, source, result);
        return true;
    case OP_SECONDSASCOUNTDOWN:
        SecondsToCountdownDisplay(source, result);
        return true;
    case OP_GAMEMSGWNDACTIVE:
        GetGameMessageWindowActive(localClientNum, source, result);
        return true;
    case OP_TOINT:
        SetInt(result, GetSourceInt(source));
        return true;
    case OP_TOSTRING:
        SetString(result, GetSourceString(*source));
        return true;
    case OP_TOFLOAT:
        SetFloat(result, GetSourceFloat(source));
        return true;
    case OP_SCORE:
        SetInt(result, 0);
        return true;
    case OP_KEYBINDING:
        GetKeyBinding(localClientNum, source, result);
        return true;
    case OP_ACTIONSLOTUSABLE:
        GetActionSlotUsable(localClientNum, source, result);
        return true;
    case OP_HUDFADE:
        GetHudFade(localClientNum, source, result);
        return true;
    case OP_PLAYERPROFILENAME:
        PlayerProfileName(localClientNum, source, result);
        return true;
    case OP_PLAYERPROFILEDEFINED:
        PlayerProfileDefined(localClientNum, source, result);
        return true;
    default:
        return false;
    }
}

// Runs a function of the whole list; false when op is not one.
bool RunListFunction(operationEnum op, OperandList* list, Operand* result)
{
    // A new list function needs a case here and one in ArgumentFormOf. Without the second, it
    // would be treated as a function of one argument and never reach this switch.
    switch (op)
    {
    case OP_MIN:
        MinValue(list, result);
        return true;
    case OP_MAX:
        MaxValue(list, result);
        return true;
    case OP_TABLELOOKUP:
        TableLookup(list, result);
        return true;
    case OP_LOCALIZESTRING:
        LocalizeString(list, result);
        return true;
    case OP_STATRANGEBITSSET:
        SetInt(result, 0);
        if (Tracing())
            Com_Printf(kUiChannel, "(no stats supported) = %i\n", 0);
        return true;
    case OP_IFTHENELSE:
        IfThenElse(list, result);
        return true;
    default:
        return false;
    }
}

// Runs a function of no argument; false when op is not one.
bool RunNoArgumentFunction(int localClientNum, operationEnum op, Operand* result)
{
    switch (op)
    {
    case OP_MILLISECONDS:
        GetMilliseconds(result);
        return true;
    case OP_GAMETYPENAME:
    case OP_GAMETYPE:
    case OP_GAMETYPEDESCRIPTION:
        // These answer a string, so they cannot be rows of the query table, which holds ints only.
        SetString(result, "");
        return true;
    case OP_ISARTILLERY:
        IsArtillery(localClientNum, result);
        if (Tracing())
            Com_Printf(kUiChannel, "IsArtillery() = %i\n", result->internals.intVal);
        return true;
    default:
        break;
    }
    // Operators without a case above are looked up in the table. A null entry leaves the result
    // untouched and reports the operator as unknown.
    const IntQuery* query = FindIntQuery(op);
    if (!query)
        return false;
    SetInt(result, query->value(localClientNum));
    if (query->trace && Tracing())
        Com_Printf(kUiChannel, query->trace, result->internals.intVal);
    return true;
}
// What a function takes from the operand stack: None leaves the stack as it is, One pops a list
// that must hold exactly one operand, and List pops the top list with any number of operands,
// whose count the function checks itself if it matters.
enum class ArgumentForm
{
    None,
    One,
    List,
};

// Has to agree with the three Run functions, because the form alone decides which of them is
// tried. A code found neither in the cases nor in the query table counts as a function of one
// argument.
ArgumentForm ArgumentFormOf(operationEnum op)
{
    switch (op)
    {
    case OP_MIN:
    case OP_MAX:
    case OP_TABLELOOKUP:
    case OP_LOCALIZESTRING:
    case OP_STATRANGEBITSSET:
    case OP_IFTHENELSE:
        return ArgumentForm::List;
    case OP_MILLISECONDS:
    case OP_GAMETYPENAME:
    case OP_GAMETYPE:
    case OP_GAMETYPEDESCRIPTION:
    case OP_ISARTILLERY:
        return ArgumentForm::None;
    default:
        return FindIntQuery(op) ? ArgumentForm::None : ArgumentForm::One;
    }
}
} // namespace

// Joins the operands into one encoded message and returns its length without the terminator. A
// reference loses its '@' and gets 0x14 before it unless it comes first; a number gets 0x15 before
// it even at the start, since an unmarked first part is a reference. The operands "@KILLS" and 5
// give KILLS, 0x15, 5, with a length of 7.
int LocalizeString_BuildMessage(const OperandList* list, char (&message)[UI_LOCALIZE_MESSAGE_SIZE])
{
    message[0] = 0;
    int length = 0;
    for (int i = 0; i < list->operandCount; ++i)
    {
        const Operand& operand = list->operands[i];
        if (operand.dataType == VAL_STRING)
        {
            // A string operand must not be null, as its length is taken at once.
            const char* text = operand.internals.string;
            const int textLength = static_cast<int>(strlen(text));
            // An empty string or a lone '@' names nothing, so it is left out without a separator
            // or a report.
            if (textLength <= 1)
                continue;
            ValidateLocalizedStringRef(text, textLength);
            AppendLocalizePart(message, &length, length ? '\x14' : 0, text + 1);
            continue;
        }
        // Strings were dealt with above, so this is the text of a number.
        const char* text = GetSourceString(operand);
        for (const char* c = text; *c; ++c)
        {
            if (IsEscapeByte(*c))
                Com_PrintError(kUiChannel, "Error: bad escape character (%i) present in string", *c);
            if (IsLetter(*c))
            {
                char error[1024];
                Com_sprintf(error, sizeof(error),
                            "Non-localized UI strings are not allowed to have letters in them: \"%s\"", text);
                LocalizationError(error);
                // One report for the text is enough; the text is still appended below.
                break;
            }
        }
        // An empty text adds nothing, not even its separator.
        if (*text)
            AppendLocalizePart(message, &length, '\x15', text);
    }
    return length;
}

// Runs in three steps: the argument form decides what is popped, the matching Run function
// computes into a local result, and the result is pushed as a list of one operand. The net effect
// on the stack is one list more for a function without arguments, and no change in depth for one
// that found its argument there.
void RunFunctionOp(int localClientNum, operationEnum op, OperandStack* operandStack)
{
    // Also guards the query table, which is indexed by op without a further check.
    if (op < OP_FIRSTFUNCTIONCALL || op >= NUM_OPERATORS)
        return;
    Operand result;
    SetInt(&result, 0);
    bool known = false;
    // A failed pop hands the int 0, and the function runs on it.
    switch (ArgumentFormOf(op))
    {
    case ArgumentForm::None:
        known = RunNoArgumentFunction(localClientNum, op, &result);
        break;
    case ArgumentForm::List:
    {
        // The list is read where it lies; the result is pushed only once the function is done with it.
        OperandList missing;
        // Popping only lowers the count, so the operands stay readable in their slot. With 3 lists
        // on the stack, the function reads stack[2] and the count becomes 2; the push at the end
        // then reuses stack[2]. Writing the result there any earlier would destroy arguments still
        // being read. The local list serves only when the stack is empty.
        OperandList* list = &missing;
        if (operandStack->numOperandLists > 0)
            list = &operandStack->stack[--operandStack->numOperandLists];
        else
            GetOperandList(operandStack, &missing);
        known = RunListFunction(op, list, &result);
        break;
    }
    case ArgumentForm::One:
    {
        Operand source;
        // The return value is not needed: after a failed pop source is the int 0, so a function
        // that wants a name prints its type error and gives its default.
        GetOperand(operandStack, &source);
        known = RunOneArgumentFunction(localClientNum, op, &source, &result);
        break;
    }
    }
    // An operator that no Run function knows pushes nothing, even if its argument has already been
    // popped.
    if (known)
        AddOperandToStack(operandStack, &result);
}
