// Localization: the language setting, and texts looked up by reference in the chosen language.
#pragma once

constexpr int MAX_LANGUAGES = 16;

enum msgLocErrType_t
{
    LOCMSG_SAFE = 0,
    LOCMSG_NOERR = 1,
};

struct languageInfo_t
{
    const char* pszName;
    int bPresent;
};

extern languageInfo_t g_languages[MAX_LANGUAGES];

// Registers the language variables and takes the language from the console's system setting.
void SEH_InitLanguage();
// Follows "loc_language": the Asian flag, subtitles for the dubbed languages, the "language" name.
void SEH_UpdateCurrentLanguage();
int SEH_GetCurrentLanguage();
bool Language_IsAsian();

// The translation of a message, or null when there is none.
const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType,
                                    msgLocErrType_t errType);
