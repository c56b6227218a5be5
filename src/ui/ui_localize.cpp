// Translated texts with a visible fallback, conversion markers and the stick-glyph blink.
#include "ui/ui_localize.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "platform/sys_services.h"

#include <cstring>

namespace
{
constexpr int UI_TRANSLATE_BUFFER_SIZE = 1024;
constexpr int LANGUAGE_KOREAN = 9;

// The last 199 ms of every second show the alternate glyphs.
constexpr int BUTTON_BLINK_PERIOD_MS = 1000;
constexpr int BUTTON_BLINK_START_MS = 800;

constexpr unsigned char GLYPH_LSTICK = 16;
constexpr unsigned char GLYPH_RSTICK = 17;
constexpr unsigned char GLYPH_LSTICK_ALTIMAGE = 188;
constexpr unsigned char GLYPH_RSTICK_ALTIMAGE = 189;

char s_untranslated[UI_TRANSLATE_BUFFER_SIZE];

bool IsMarkerDigit(char c)
{
    // Bytes above 127 are letters of other scripts, never digits.
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= '0' && u <= '9';
}
} // namespace

const char* UI_SafeTranslateString(const char* reference)
{
    const char* source = reference;
    if (reference[0] == '\x15')
    {
        // A plain text: never looked up.
        source = reference + 1;
    }
    else if (const char* translated = SEH_StringEd_GetString(reference))
    {
        return translated;
    }

    if (Dvar_GetBool("loc_warnings"))
    {
        if (Dvar_GetBool("loc_warningsAsErrors"))
            Com_Error(ERR_LOCALIZATION, "Could not translate string \"%s\"", source);
        else
            Com_PrintWarning(CON_CHANNEL_UI, "WARNING: Could not translate string \"%s\"\n", source);
        // The error above returns while a menu is up, so the text is still flagged.
        Com_sprintf(s_untranslated, sizeof(s_untranslated), "^1UNLOCALIZED(^7%s^1)^7", source);
    }
    else
    {
        I_strncpyz(s_untranslated, source, sizeof(s_untranslated));
    }
    return s_untranslated;
}

void UI_ReplaceConversions(const char* sourceString, const ConversionArguments* arguments, char* outputString,
                           int outputStringSize)
{
    if (outputStringSize < 1)
        return;
    if (!strstr(sourceString, "&&"))
    {
        I_strncpyz(outputString, sourceString, outputStringSize);
        return;
    }

    memset(outputString, 0, static_cast<size_t>(outputStringSize));
    const int room = outputStringSize - 1;
    int used = 0;
    for (const char* in = sourceString; *in && used < room;)
    {
        if (in[0] == '&' && in[1] == '&' && IsMarkerDigit(in[2]))
        {
            const int argIndex = in[2] - '1';
            // A marker naming no supplied argument has no replacement: it is copied like any text.
            if (argIndex >= 0 && argIndex < arguments->argCount && argIndex < MAX_CONVERSION_ARGS)
            {
                for (const char* arg = arguments->args[argIndex]; arg && *arg && used < room; ++arg)
                    outputString[used++] = *arg;
                in += 3;
                continue;
            }
        }
        outputString[used++] = *in++;
    }

    UI_FilterStringForButtonAnimation(outputString, static_cast<unsigned int>(outputStringSize));
}

const char* UI_ReplaceConversionString(const char* sourceString, const char* replaceString)
{
    ConversionArguments arguments{};
    arguments.argCount = 1;
    arguments.args[0] = replaceString;
    // Built aside first: the source may itself sit in the va buffer handed out next.
    char text[VA_BUFFER_SIZE];
    UI_ReplaceConversions(sourceString, &arguments, text, sizeof(text));
    char* result = va_NextBuffer();
    I_strncpyz(result, text, VA_BUFFER_SIZE);
    return result;
}

void UI_FilterStringForButtonAnimation(char* text, unsigned int size)
{
    if (SEH_GetCurrentLanguage() == LANGUAGE_KOREAN)
        return;
    if (Sys_Milliseconds() % BUTTON_BLINK_PERIOD_MS <= BUTTON_BLINK_START_MS)
        return;
    for (unsigned int i = 0; i < size && text[i]; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == GLYPH_LSTICK)
            text[i] = static_cast<char>(GLYPH_LSTICK_ALTIMAGE);
        else if (c == GLYPH_RSTICK)
            text[i] = static_cast<char>(GLYPH_RSTICK_ALTIMAGE);
    }
}
