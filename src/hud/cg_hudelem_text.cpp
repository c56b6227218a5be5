// The texts of script HUD elements: localized strings with their "[{...}]" directives expanded (the keys
// bound to a command, or a special value), values, timers, and a label joined with its text.
#include "hud/cg_hudelem.h"

#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/cl_main.h"
#include "core/com_print.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "hud/cg_hudelem_services.h"
#include "render/r_draw2d.h"
#include "ui/ui_draw.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int FAKE_INTRO_SECONDS_MAX = 40;

// Splits a directive at its first ':' into its name and its argument (empty without one).
void ParseDirective(const char* directive, char* resultName, char* resultArg0)
{
    const char* colon = strchr(directive, ':');
    if (!colon)
    {
        I_strncpyz(resultName, directive, HUDELEM_STRING_SIZE);
        resultArg0[0] = '\0';
        return;
    }
    const size_t nameLen = static_cast<size_t>(colon - directive);
    memcpy(resultName, directive, nameLen);
    resultName[nameLen] = '\0';
    I_strncpyz(resultArg0, colon + 1, HUDELEM_STRING_SIZE);
}

// The seconds of a faked intro clock: the argument's offset plus the client's whole seconds, two digits.
void DirectiveFakeIntroSeconds(int localClientNum, const char* arg0, char* result)
{
    int seconds = 0;
    if (sscanf(arg0, "%d", &seconds) != 1)
        seconds = 0;
    if (static_cast<unsigned int>(seconds) > FAKE_INTRO_SECONDS_MAX)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT,
                         "Argument \"%s\" given for FAKE_INTRO_SECONDS is outside the acceptible range of "
                         "(%d,%d).\n",
                         arg0, 0, FAKE_INTRO_SECONDS_MAX);
        seconds = 0;
    }
    Com_sprintf(result, 3, "%02d", seconds + cgArray[localClientNum].time / 1000);
}

void GetHudelemDirective(int localClientNum, const char* directive, char* result)
{
    if (UI_GetKeyBindingLocalizedString(localClientNum, directive, result, 0))
    {
        UI_FilterStringForButtonAnimation(result, HUDELEM_STRING_SIZE);
        return;
    }
    char name[HUDELEM_STRING_SIZE];
    char arg0[HUDELEM_STRING_SIZE];
    ParseDirective(directive, name, arg0);
    if (!I_stricmp(name, "FAKE_INTRO_SECONDS"))
    {
        DirectiveFakeIntroSeconds(localClientNum, arg0, result);
        return;
    }
    Com_sprintf(result, HUDELEM_STRING_SIZE, "%s(%s)", SEH_SafeTranslateString("KEY_UNBOUND"), directive);
}

// Expands the first directive at or after *searchPos; false when there is none to expand or its result
// does not fit, which ends the expansion with the rest of the string as it stands.
bool ReplaceDirective(int localClientNum, unsigned int* searchPos, unsigned int* dstLen, char* dstString)
{
    char src[HUDELEM_STRING_SIZE];
    memcpy(src, dstString, *dstLen + 1);
    const char* open = strstr(src + *searchPos, "[{");
    if (!open)
        return false;
    const char* close = strstr(open + 2, "}]");
    if (!close)
        return false;
    const unsigned int directiveLen = static_cast<unsigned int>(close - open - 2);
    if (!directiveLen)
        return false;
    char directive[HUDELEM_STRING_SIZE];
    memcpy(directive, open + 2, directiveLen);
    directive[directiveLen] = '\0';
    char result[HUDELEM_STRING_SIZE];
    result[0] = '\0';
    GetHudelemDirective(localClientNum, directive, result);
    const unsigned int resultLen = static_cast<unsigned int>(strlen(result));
    const unsigned int newLen = *dstLen - directiveLen + resultLen - 4;
    if (newLen + 1 > HUDELEM_STRING_SIZE)
        return false;
    const unsigned int start = static_cast<unsigned int>(open - src);
    memcpy(dstString + start, result, resultLen);
    memcpy(dstString + start + resultLen, close + 2, strlen(close + 2) + 1);
    // A result that holds "[{" itself is not expanded again.
    *searchPos = start + resultLen;
    *dstLen = newLen;
    return true;
}

// A difference of two times from scripts and messages, which may not fit an int, brought into 0..INT_MAX.
int ClampedTime(long long ms)
{
    if (ms < 0)
        return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}
} // namespace

void CG_TranslateHudElemMessage(int localClientNum, const char* hudElemString, const char* what,
                                char* translatedString)
{
    const char* localized = SEH_LocalizeTextMessage(hudElemString, what, LOCMSG_SAFE);
    const size_t len = strlen(localized);
    if (len + 1 > HUDELEM_STRING_SIZE)
        return;
    memcpy(translatedString, localized, len + 1);
    unsigned int searchPos = 0;
    unsigned int dstLen = static_cast<unsigned int>(len);
    while (ReplaceDirective(localClientNum, &searchPos, &dstLen, translatedString))
    {
    }
}

void SafeTranslateHudElemString(int localClientNum, int index, char* out)
{
    if (!index)
        return;
    // Only the localized strings' own range: another index would read some other family's string.
    if (index < 0 || index >= MAX_LOCALIZED_STRINGS)
        return;
    CG_TranslateHudElemMessage(localClientNum,
                               CL_GetConfigString(localClientNum, CS_LOCALIZED_STRINGS + index),
                               "hudelem string", out);
}

int GetHudElemTime(const hudelem_s* elem, int time)
{
    const long long end = elem->time;
    switch (elem->type)
    {
    case HE_TYPE_TIMER_DOWN:
        // Shows the next whole second until that second has fully run out.
        return ClampedTime(end - time + 999);
    case HE_TYPE_TENTHS_TIMER_DOWN:
        return ClampedTime(end - time + 99);
    case HE_TYPE_CLOCK_DOWN:
        return ClampedTime(end - time);
    case HE_TYPE_TIMER_UP:
    case HE_TYPE_TENTHS_TIMER_UP:
    case HE_TYPE_CLOCK_UP:
        return ClampedTime(static_cast<long long>(time) - end);
    default:
        return 0;
    }
}

const char* HudElemTimerString(const hudelem_s* elem, int time)
{
    const int s = GetHudElemTime(elem, time) / 1000;
    const int h = s / 3600;
    const int m = s % 3600 / 60;
    const int sec = s % 60;
    if (h > 0)
        return va("%i:%02i:%02i", h, m, sec);
    return va("%i:%02i", m, sec);
}

const char* HudElemTenthsTimerString(const hudelem_s* elem, int time)
{
    const int d = GetHudElemTime(elem, time) / 100;
    const int h = d / 36000;
    const int m = d % 36000 / 600;
    const int sec = d % 600 / 10;
    const int tenth = d % 10;
    if (h > 0)
        return va("%i:%02i:%02i.%i", h, m, sec, tenth);
    return va("%i:%02i.%i", m, sec, tenth);
}

void ConsolidateHudElemText(const hudelem_s* elem, cg_hudelem_t* cgElem, char* hudElemString)
{
    const char* label = cgElem->hudElemLabel;
    const char* mark = nullptr;
    for (const char* at = strstr(label, "&&"); at; at = strstr(at + 1, "&&"))
    {
        if (at[2] == '1')
        {
            mark = at;
            break;
        }
    }
    int len = 0;
    const auto append = [&](const char* text, size_t count)
    {
        for (size_t i = 0; i < count && text[i] && len < HUDELEM_STRING_SIZE - 1; ++i)
            hudElemString[len++] = text[i];
    };
    if (mark)
    {
        append(label, static_cast<size_t>(mark - label));
        append(cgElem->hudElemText, HUDELEM_STRING_SIZE);
        append(mark + 3, HUDELEM_STRING_SIZE);
    }
    else
    {
        append(label, HUDELEM_STRING_SIZE);
        append(cgElem->hudElemText, HUDELEM_STRING_SIZE);
    }
    hudElemString[len] = '\0';
    memcpy(cgElem->hudElemText, hudElemString, static_cast<size_t>(len) + 1);
    cgElem->textWidth = HudElemStringWidth(cgElem->hudElemText, elem, cgElem);
    cgElem->hudElemLabel[0] = '\0';
    cgElem->labelWidth = 0.0f;
}

void CopyStringToHudElemString(const char* string, char* hudElemString)
{
    const size_t len = strlen(string);
    if (len < static_cast<size_t>(HUDELEM_STRING_SIZE))
        memcpy(hudElemString, string, len + 1);
}

float HudElemStringWidth(const char* string, const hudelem_s* elem, const cg_hudelem_t* cgElem)
{
    float width;
    if (elem->type == HE_TYPE_WAYPOINT)
        width = cgElem->fontScale * static_cast<float>(R_TextWidth(string, 0, cgElem->font));
    else
        width = static_cast<float>(UI_TextWidth(string, 0, cgElem->font, cgElem->fontScale));
    // A display that has not reported its pixel shape yet counts as square pixels.
    float aspect = CL_GetScreenAspectRatioDisplayPixel();
    if (!(aspect > 0.0f))
        aspect = 1.0f;
    return width / aspect;
}
