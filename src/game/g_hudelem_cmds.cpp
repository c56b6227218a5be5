// The methods scripts call on a HUD element: what it shows (text, number, image, timer, clock, waypoint),
// what it is attached to, and the changes over time that the clients animate from the start times and
// durations stored here.
#include "game/g_hudelem.h"

#include "bgame/bg_hudelem.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_server.h"
#include "game_script/game_script.h"
#include "game_script/gscr_message.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int HUD_SOUND_IDS = 32;
// The limit itself is allowed: exactly 60 seconds passes, anything above raises an error.
constexpr float MAX_CHANGE_SECONDS = 60.0f;

// The entity number of a HUD-element reference is its pool index. The class is checked as well,
// because the same number in another class means a different object.
game_hudelem_s* HECmd_GetHudElem(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_HUDELEM || entref.entnum >= MAX_GAME_HUDELEMS)
    {
        Scr_ObjectError("not a hud element", SV);
        return nullptr;
    }
    return &g_hudelems[entref.entnum];
}

// The element of a method call, or null after the error was raised.
#define HUD_OR_RETURN(hud, entref)                                                                           \
    game_hudelem_s* hud = HECmd_GetHudElem(entref);                                                          \
    if (!hud)                                                                                                \
    return

// Raises the error but still returns the bad value, so callers have to test the result again
// before they store it.
int GetIntGTZero(unsigned int index)
{
    const int value = Scr_GetInt(index, SV);
    if (value <= 0)
        Scr_ParamError(index, va("Time (%i) must be greater than zero.", value), SV);
    return value;
}

// Width and height of an image from arguments index and index + 1; false after an error.
bool HECmd_GetSize(unsigned int index, int* width, int* height)
{
    *width = Scr_GetInt(index, SV);
    // Zero is accepted, and it is also what callers store when the script gives no size. The
    // outputs may be partly written when this returns false, so callers must not use them then.
    if (*width < 0)
    {
        Scr_ParamError(index, va("width %i < 0", *width), SV);
        return false;
    }
    *height = Scr_GetInt(index + 1, SV);
    if (*height < 0)
    {
        Scr_ParamError(index + 1, va("height %i < 0", *height), SV);
        return false;
    }
    return true;
}

// A change-over-time duration in ms; -1 after an error. what names the change in the messages.
int HECmd_GetChangeTime(const char* what)
{
    // The time is argument 0 in each of the methods that call this.
    const float seconds = Scr_GetFloat(0, SV);
    if (seconds <= 0.0f)
    {
        Scr_Error(SV, va("%s time %g <= 0", what, seconds), false);
        return -1;
    }
    if (seconds > MAX_CHANGE_SECONDS)
    {
        Scr_Error(SV, va("%s time %g > 60", what, seconds), false);
        return -1;
    }
    // Rounds to the nearest millisecond: 1.5 s gives floor(1500.5) = 1500. A positive time below
    // half a millisecond gives 0, which is not an error, so callers test for a negative result and
    // not for zero.
    return Q_ClampedInt(std::floor(0.5f + seconds * 1000.0f));
}

// Joins all arguments into one message, from 0 to the last index, where the label field takes just
// one. The text is stored after the clear, since HudElem_ClearTypeSettings zeroes the text index.
void HECmd_SetText(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    char text[1024];
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(SV)) - 1, "Hud Elem String", text,
                               sizeof(text));
    HudElem_ClearTypeSettings(hud);
    hud->elem.type = HE_TYPE_TEXT;
    hud->elem.text = G_LocalizedStringIndex(text);
}

void HECmd_ClearAllTextAfterHudElem(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    // Index 0 stands for no text; without this check the loop would start at 1 and blank nearly
    // the whole table.
    if (!hud->elem.text)
    {
        Scr_Error(SV,
                  "Hud elem doesn't reference any text.  Make sure to call setText before using "
                  "clearAllTextAfterHudElem.",
                  false);
        return;
    }
    // Starts one past the element's own string, so with index 5 entries 6 and up are emptied and 5
    // stays. The table is shared: labels and texts of other elements with higher indexes are
    // blanked too.
    for (int i = hud->elem.text + 1; i < MAX_LOCALIZED_STRINGS; ++i)
        SV_SetConfigstring(CS_LOCALIZED_STRINGS + i, "");
}

void HECmd_SetMaterial(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const unsigned int count = Scr_GetNumParam(SV);
    // Width and height come as a pair, so two arguments are refused.
    if (count != 1 && count != 3)
    {
        Scr_Error(SV, "USAGE: <hudelem> setShader(\"materialname\"[, optional_width, optional_height]);",
                  false);
        return;
    }
    const int material = G_MaterialIndex(Scr_GetString(0, SV));
    int width = 0;
    int height = 0;
    // Sizes are checked before the clear below, so a refused call leaves the element as it was.
    if (count == 3 && !HECmd_GetSize(1, &width, &height))
        return;
    HudElem_ClearTypeSettings(hud);
    // A damage indicator keeps its type and only gets a new image. The test works after the clear
    // because HudElem_ClearTypeSettings does not touch the type.
    if (hud->elem.type != HE_TYPE_DAMAGE_INDICATOR)
        hud->elem.type = HE_TYPE_MATERIAL;
    hud->elem.materialIndex = material;
    hud->elem.width = width;
    hud->elem.height = height;
}

void HECmd_SetTargetEnt(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    gentity_s* ent = Scr_GetEntity(0);
    // Without an entity the previous target stays; clearTargetEnt is the way to drop it.
    if (!ent)
        return;
    hud->elem.targetEntNum = ent->s.number;
}

void HECmd_ClearTargetEnt(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    hud->elem.targetEntNum = ENTITYNUM_NONE;
}

// Shared body of the four timer methods. It stores a moment on the level clock rather than a
// remaining time: 2.5 s at level time 10000 gives 12500, so the element needs no update on later
// frames.
void HECmd_SetTimer_Internal(scr_entref_t entref, he_type_t type, const char* name)
{
    HUD_OR_RETURN(hud, entref);
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, va("USAGE: <hudelem> %s(time_in_seconds);\n", name), false);
        return;
    }
    // Rounds up, so a tiny positive time such as 0.0001 s becomes 1 ms and passes the check below
    // instead of turning into 0.
    const int ms = Q_ClampedInt(std::ceil(Scr_GetFloat(0, SV) * 1000.0f));
    // HE_TYPE_TIMER_UP may take zero or less: 0 stores the current time, and -5 stores a moment
    // five seconds ago.
    if (ms <= 0 && type != HE_TYPE_TIMER_UP)
    {
        Scr_ParamError(0, va("time %g should be > 0", ms / 1000.0f), SV);
        return;
    }
    HudElem_ClearTypeSettings(hud);
    hud->elem.type = type;
    hud->elem.time = Q_ClampedSum(level.time, ms);
}

void HECmd_SetTimer(scr_entref_t entref)
{
    HECmd_SetTimer_Internal(entref, HE_TYPE_TIMER_DOWN, "setTimer");
}
void HECmd_SetTimerUp(scr_entref_t entref)
{
    HECmd_SetTimer_Internal(entref, HE_TYPE_TIMER_UP, "setTimerUp");
}
void HECmd_SetTenthsTimer(scr_entref_t entref)
{
    HECmd_SetTimer_Internal(entref, HE_TYPE_TENTHS_TIMER_DOWN, "setTenthsTimer");
}
void HECmd_SetTenthsTimerUp(scr_entref_t entref)
{
    HECmd_SetTimer_Internal(entref, HE_TYPE_TENTHS_TIMER_UP, "setTenthsTimerUp");
}

// Like the timers, but with a total duration and an image. Everything is read and checked before
// the element is touched, so a refused call changes nothing in it.
void HECmd_SetClock_Internal(scr_entref_t entref, he_type_t type, const char* name)
{
    HUD_OR_RETURN(hud, entref);
    const unsigned int count = Scr_GetNumParam(SV);
    if (count != 3 && count != 5)
    {
        Scr_Error(SV,
                  va("USAGE: <hudelem> %s(time_in_seconds, total_clock_time_in_seconds, shadername[, width, "
                     "height]);\n",
                     name),
                  false);
        return;
    }
    const int ms = Q_ClampedInt(std::ceil(Scr_GetFloat(0, SV) * 1000.0f));
    // Only the first time may be zero or negative, and only for the clock that counts up; the
    // total duration must be positive for both kinds.
    if (ms <= 0 && type != HE_TYPE_CLOCK_UP)
    {
        Scr_ParamError(0, va("time %g should be > 0", ms / 1000.0f), SV);
        return;
    }
    const int duration = Q_ClampedInt(std::ceil(Scr_GetFloat(1, SV) * 1000.0f));
    if (duration <= 0)
    {
        Scr_ParamError(1, va("duration %g should be > 0", duration / 1000.0f), SV);
        return;
    }
    const int material = G_MaterialIndex(Scr_GetString(2, SV));
    int width = 0;
    int height = 0;
    // Width and height are arguments 3 and 4 here, after the two times and the shader name.
    if (count == 5 && !HECmd_GetSize(3, &width, &height))
        return;
    HudElem_ClearTypeSettings(hud);
    hud->elem.type = type;
    hud->elem.time = Q_ClampedSum(level.time, ms);
    hud->elem.duration = duration;
    hud->elem.materialIndex = material;
    hud->elem.width = width;
    hud->elem.height = height;
}

void HECmd_SetClock(scr_entref_t entref)
{
    HECmd_SetClock_Internal(entref, HE_TYPE_CLOCK_DOWN, "setClock");
}
void HECmd_SetClockUp(scr_entref_t entref)
{
    HECmd_SetClock_Internal(entref, HE_TYPE_CLOCK_UP, "setClockUp");
}

// Reads the number before the clear and stores it after, because the clear resets value to 0.
void HECmd_SetValue(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const float value = Scr_GetFloat(0, SV);
    HudElem_ClearTypeSettings(hud);
    hud->elem.type = HE_TYPE_VALUE;
    hud->elem.value = value;
}

// Keeps the integer argument in the float member value. The second argument is optional; without
// it the offscreen material index is set to 0, which also drops one from an earlier call.
void HECmd_SetWaypoint(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const int value = Scr_GetInt(0, SV);
    const int offscreen = Scr_GetNumParam(SV) > 1 ? G_MaterialIndex(Scr_GetString(1, SV)) : 0;
    hud->elem.type = HE_TYPE_WAYPOINT;
    hud->elem.value = static_cast<float>(value);
    hud->elem.offscreenMaterialIdx = offscreen;
}

// Saves the color the element has at this moment as the start of the fade. Scripts then assign
// color or alpha, and that becomes the end point.
void HECmd_FadeOverTime(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const int ms = HECmd_GetChangeTime("fade");
    if (ms < 0)
        return;
    // Must come before the two lines below: the element still holds the previous fade's start and
    // length here, so a fade begun halfway through another can start from the color reached so
    // far.
    BG_LerpHudColors(&hud->elem, level.time, &hud->elem.fromColor);
    hud->elem.fadeStartTime = level.time;
    hud->elem.fadeTime = ms;
}

void HECmd_ScaleOverTime(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    if (Scr_GetNumParam(SV) != 3)
    {
        Scr_Error(SV, "hudelem scaleOverTime(time_in_seconds, new_width, new_height)", false);
        return;
    }
    const int ms = HECmd_GetChangeTime("scale");
    if (ms < 0)
        return;
    const int width = Scr_GetInt(1, SV);
    const int height = Scr_GetInt(2, SV);
    hud->elem.scaleStartTime = level.time;
    hud->elem.scaleTime = ms;
    // The old size is copied before the new one replaces it: going from 100 to 200 wide leaves
    // fromWidth 100 and width 200. Unlike the fade and move methods, this one takes the target as
    // arguments.
    hud->elem.fromWidth = hud->elem.width;
    hud->elem.fromHeight = hud->elem.height;
    hud->elem.width = width;
    hud->elem.height = height;
}

// Records the present position and alignment as the starting point, so scripts must call it before
// they assign the new x, y or alignment; called afterwards, start and end would be the same.
void HECmd_MoveOverTime(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const int ms = HECmd_GetChangeTime("move");
    if (ms < 0)
        return;
    hud->elem.moveStartTime = level.time;
    hud->elem.moveTime = ms;
    hud->elem.fromX = hud->elem.x;
    hud->elem.fromY = hud->elem.y;
    hud->elem.fromAlignOrg = hud->elem.alignOrg;
    hud->elem.fromAlignScreen = hud->elem.alignScreen;
}

void HECmd_ChangeFontScaleOverTime(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    const int ms = HECmd_GetChangeTime("scale");
    if (ms < 0)
        return;
    // As with the fade, the current scale is worked out before the previous change's times are
    // overwritten. The script sets fontscale afterwards as the target.
    BG_LerpFontScale(&hud->elem, level.time, &hud->elem.fromFontScale);
    hud->elem.fontScaleStartTime = level.time;
    hud->elem.fontScaleTime = ms;
}

// The slot stays allocated with the same owner and script object; only the element's contents
// return to an empty text.
void HECmd_Reset(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    HudElem_SetDefaults(hud);
}

// The slot is free from here on, and the next HudElem_Alloc may hand it to another element.
void HECmd_Destroy(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    HudElem_Free(hud);
}

void HECmd_SetPulseFX(scr_entref_t entref)
{
    HUD_OR_RETURN(hud, entref);
    if (Scr_GetNumParam(SV) != 3)
    {
        Scr_Error(SV, "USAGE: <hudelem> SetPulseFX( <speed>, <decayStart>, <decayDuration> );\n", false);
        return;
    }
    // All three arguments are read before the joint test below, so nothing is stored unless each
    // one is positive.
    const int letterTime = GetIntGTZero(0);
    const int decayStart = GetIntGTZero(1);
    const int decayDuration = GetIntGTZero(2);
    if (letterTime <= 0 || decayStart <= 0 || decayDuration <= 0)
        return;
    hud->elem.fxBirthTime = level.time;
    hud->elem.fxLetterTime = letterTime;
    hud->elem.fxDecayStartTime = decayStart;
    hud->elem.fxDecayDuration = decayDuration;
    // Id 0 means no sound, so the ids cycle through 1..31.
    int& lastId = g_clients[0].ps.hudElemLastAssignedSoundID;
    lastId = (lastId + 1) % HUD_SOUND_IDS;
    // After 31 the remainder is 0, and this second step turns it into 1.
    if (!lastId)
        lastId = (lastId + 1) % HUD_SOUND_IDS;
    hud->elem.soundID = lastId;
}

#undef HUD_OR_RETURN

struct HudElemMethodDef
{
    const char* name;
    void (*call)(scr_entref_t);
    int developer;
};

// HudElem_GetMethod compares with strcmp, so a name here must have exactly the spelling and case
// that is looked up; these are all lowercase.
const HudElemMethodDef methods[] = {
    {"settext", HECmd_SetText, 0},
    {"clearalltextafterhudelem", HECmd_ClearAllTextAfterHudElem, 0},
    {"setshader", HECmd_SetMaterial, 0},
    {"settargetent", HECmd_SetTargetEnt, 0},
    {"cleartargetent", HECmd_ClearTargetEnt, 0},
    {"settimer", HECmd_SetTimer, 0},
    {"settimerup", HECmd_SetTimerUp, 0},
    {"settenthstimer", HECmd_SetTenthsTimer, 0},
    {"settenthstimerup", HECmd_SetTenthsTimerUp, 0},
    {"setclock", HECmd_SetClock, 0},
    {"setclockup", HECmd_SetClockUp, 0},
    {"setvalue", HECmd_SetValue, 0},
    {"setwaypoint", HECmd_SetWaypoint, 0},
    {"fadeovertime", HECmd_FadeOverTime, 0},
    {"scaleovertime", HECmd_ScaleOverTime, 0},
    {"moveovertime", HECmd_MoveOverTime, 0},
    {"reset", HECmd_Reset, 0},
    {"destroy", HECmd_Destroy, 0},
    {"setpulsefx", HECmd_SetPulseFX, 0},
    {"changefontscaleovertime", HECmd_ChangeFontScaleOverTime, 0},
};
} // namespace

// Without a match *pName is left as the caller set it. On a match it points to a string literal,
// which stays valid after the caller's own buffer is gone.
void (*HudElem_GetMethod(const char** pName))(scr_entref_t)
{
    for (const HudElemMethodDef& row : methods)
    {
        if (!std::strcmp(*pName, row.name))
        {
            *pName = row.name;
            return row.call;
        }
    }
    return nullptr;
}

int HudElem_GetMethodCount()
{
    return static_cast<int>(sizeof(methods) / sizeof(methods[0]));
}

const char* HudElem_GetMethodName(int index)
{
    // Negative indexes give null as well, so a caller can step through the names until null
    // without asking for the count.
    return index >= 0 && index < HudElem_GetMethodCount() ? methods[index].name : nullptr;
}
