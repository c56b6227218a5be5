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

int SEH_VerifyLanguageSelection(int iLanguageSelection);

constexpr int SEH_STRING_SIZE = 1024;        // a translated text, its terminator included
constexpr int SEH_MESSAGE_BUFFER_COUNT = 10; // results of SEH_LocalizeTextMessage in use at once

// The text of the localized entry, or null when there is none.
const char* SE_GetString(const char* psPackageAndStringReference);
// The translation; with "loc_translate" off or a reference shorter than two characters, the reference.
const char* SEH_StringEd_GetString(const char* pszReference);
// Never null: a missing translation gives the reference or its marked placeholder.
const char* SEH_SafeTranslateString(const char* pszReference);
// Writes the translation of token, or its replacement, to out (SEH_STRING_SIZE bytes); false only for a
// missing reference of a LOCMSG_NOERR message.
bool SEH_GetLocalizedTokenReference(char* out, const char* token, const char* messageType,
                                    msgLocErrType_t errType);
// A composite message: references translated, plain segments kept, arguments filled into the numbered
// slots "&&1", "&&2"... of the text built so far. Null when a LOCMSG_NOERR reference is missing. The
// result stays valid for the next nine messages.
const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType,
                                    msgLocErrType_t errType);

// The letter at first (and second, for a two-byte letter of the Asian languages), its byte count, and
// whether a line may not break before it.
unsigned int SEH_DecodeLetter(unsigned int firstChar, unsigned int secondChar, int* usedCount,
                              int* pbIsTrailingPunctuation);
// The letter at *text; *text moves past its bytes.
unsigned int SEH_ReadCharFromString(const char** text, int* isTrailingPunctuation);
// Letters that print: colour codes and line breaks do not count.
int SEH_PrintStrlen(const char* string);
