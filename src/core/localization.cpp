// Localization: the language setting, and texts looked up by reference in the chosen language.
//
// Placeholder until localization is built: the language setting is real, but no text has a translation.
#include "core/localization.h"

#include "core/dvar.h"
#include "host/loader/loader.h"

// Indexed by "loc_language". No language is present on this build's disc.
languageInfo_t g_languages[MAX_LANGUAGES] = {
    {"english", 0},    {"french", 0},  {"german", 0}, {"italian", 0}, {"spanish", 0},   {"ukenglish", 0},
    {"frcanadian", 0}, {"russian", 0}, {"polish", 0}, {"korean", 0},  {"taiwanese", 0}, {"japanese", 0},
    {"chinese", 0},    {"thai", 0},    {"leet", 0},   {"czech", 0},
};

constexpr int LANGUAGE_FIRST_ASIAN = 9; // korean to thai
constexpr int LANGUAGE_THAI = 13;

static bool g_currentAsian;
static const dvar_s* loc_language;
static const dvar_s* loc_forceEnglish;
static const dvar_s* loc_translate;
static const dvar_s* loc_warnings;
static const dvar_s* loc_warningsAsErrors;

void SEH_InitLanguage()
{
    loc_language = Dvar_RegisterInt("loc_language", 0, 0, MAX_LANGUAGES - 1, DVAR_LATCH, "Language");
    loc_forceEnglish =
        Dvar_RegisterBool("loc_forceEnglish", false, DVAR_LATCH, "Force english localized strings");
    loc_translate = Dvar_RegisterBool("loc_translate", true, DVAR_LATCH, "Enable translations");
    loc_warnings = Dvar_RegisterBool("loc_warnings", false, 0, "Enable localization warnings");
    loc_warningsAsErrors =
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "Throw an error for any unlocalized string");
    Dvar_SetInt(loc_language, Wii_GetLanguge());
    SEH_UpdateCurrentLanguage();
}

void SEH_UpdateCurrentLanguage()
{
    int language = SEH_GetCurrentLanguage();
    if (language >= LANGUAGE_FIRST_ASIAN && language <= LANGUAGE_THAI)
        g_currentAsian = true;
    else if ((language >= 1 && language <= 4) || language == 6)
        Dvar_SetBoolByName("cg_subtitles", false); // the dubbed languages need no subtitles
    else
        g_currentAsian = false;
    Dvar_SetStringByName("language", g_languages[language].pszName);
}

int SEH_GetCurrentLanguage()
{
    return loc_language ? loc_language->current.integer : 0;
}

bool Language_IsAsian()
{
    return g_currentAsian;
}

const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType,
                                    msgLocErrType_t errType)
{
    return nullptr;
}
