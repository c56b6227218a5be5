// Localization: the language setting, and texts looked up by reference in the chosen language.
#include "core/localization.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "database/database.h"
#include "host/loader/loader.h"

#include <cstring>

// Indexed by "loc_language". No language is present on this build's disc.
languageInfo_t g_languages[MAX_LANGUAGES] = {
    {"english", 0},    {"french", 0},  {"german", 0}, {"italian", 0}, {"spanish", 0},   {"ukenglish", 0},
    {"frcanadian", 0}, {"russian", 0}, {"polish", 0}, {"korean", 0},  {"taiwanese", 0}, {"japanese", 0},
    {"chinese", 0},    {"thai", 0},    {"leet", 0},   {"czech", 0},
};

// These are positions in g_languages and must move with that table. They must also stay
// consecutive, because SEH_UpdateCurrentLanguage tests the whole span from LANGUAGE_KOREAN to
// LANGUAGE_THAI as one range.
constexpr int LANGUAGE_KOREAN = 9;
constexpr int LANGUAGE_TAIWANESE = 10;
constexpr int LANGUAGE_JAPANESE = 11;
constexpr int LANGUAGE_CHINESE = 12;
constexpr int LANGUAGE_THAI = 13;

// Segment markers of a composite message.
constexpr char LOC_REFERENCE = '\x14';
constexpr char LOC_PLAIN = '\x15';
// Serves twice: in the input it announces a segment whose slots stay closed, and in the built text
// it stands in for the first '&' of such a slot.
constexpr char LOC_NO_SLOTS = '\x16';

// Cached by SEH_UpdateCurrentLanguage, so a change of loc_language does not reach Language_IsAsian
// until that function runs again.
static bool g_currentAsian;
static const dvar_s* loc_language;
static const dvar_s* loc_forceEnglish;
static const dvar_s* loc_translate;
static const dvar_s* loc_warnings;
static const dvar_s* loc_warningsAsErrors;

// Shared by all failed lookups of SEH_SafeTranslateString: the next one overwrites the text an
// earlier caller still points at.
static char szErrorString[SEH_STRING_SIZE];
// Used in turn, so a returned message stays intact until SEH_MESSAGE_BUFFER_COUNT further calls of
// SEH_LocalizeTextMessage, counting those that return null.
static char szStrings[SEH_MESSAGE_BUFFER_COUNT][SEH_STRING_SIZE];
static int iCurrString;

// Registered as a table so that a shutdown of the dvar system clears the pointers kept here: until the
// next registration lookups read the defaults.
static const DvarTableRow s_languageDvars[] = {
    Dvar_IntRow(&loc_language, "loc_language", 0, 0, MAX_LANGUAGES - 1, DVAR_LATCH, "Language"),
    Dvar_BoolRow(&loc_forceEnglish, "loc_forceEnglish", false, DVAR_LATCH, "Force english localized strings"),
    Dvar_BoolRow(&loc_translate, "loc_translate", true, DVAR_LATCH, "Enable translations"),
    Dvar_BoolRow(&loc_warnings, "loc_warnings", false, 0, "Enable localization warnings"),
    Dvar_BoolRow(&loc_warningsAsErrors, "loc_warningsAsErrors", false, 0,
                 "Throw an error for any unlocalized string"),
};

// The order matters: registration fills loc_language, the console's language is then stored
// through that pointer, and the update reads it back.
void SEH_InitLanguage()
{
    Dvar_RegisterTable(s_languageDvars);
    Dvar_SetInt(loc_language, Wii_GetLanguge());
    SEH_UpdateCurrentLanguage();
}

void SEH_UpdateCurrentLanguage()
{
    int language = SEH_GetCurrentLanguage();
    if (language >= LANGUAGE_KOREAN && language <= LANGUAGE_THAI)
        g_currentAsian = true;
    else if ((language >= 1 && language <= 4) || language == 6)
        Dvar_SetBoolByName("cg_subtitles", false); // the dubbed languages need no subtitles
    else
        g_currentAsian = false;
    // The index stays inside the table because loc_language is registered with the range 0 to
    // MAX_LANGUAGES - 1, and an unregistered variable reads as 0.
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

// Takes the first present language at or after the selection, wrapping at the end of the table: 14
// tries 14, 15, 0, 1 and so on. The selection must not be negative, since the remainder would then
// be a negative index. When no language is present the answer is 0.
int SEH_VerifyLanguageSelection(int iLanguageSelection)
{
    for (int i = 0; i < MAX_LANGUAGES; ++i)
    {
        int language = (iLanguageSelection + i) % MAX_LANGUAGES;
        if (g_languages[language].bPresent)
            return language;
    }
    return 0;
}

// Before SEH_InitLanguage registers them the variables read as their defaults.
static bool SEH_Translating()
{
    return !loc_translate || loc_translate->current.enabled;
}

static bool SEH_Warnings()
{
    return loc_warnings && loc_warnings->current.enabled;
}

static bool SEH_WarningsAsErrors()
{
    return loc_warningsAsErrors && loc_warningsAsErrors->current.enabled;
}

// ---- lookups ---------------------------------------------------------------------------------------

const char* SE_GetString(const char* psPackageAndStringReference)
{
    const LocalizeEntry* entry =
        DB_FindXAssetHeader(ASSET_TYPE_LOCALIZE_ENTRY, psPackageAndStringReference, true, -1).localize;
    return entry ? entry->value : nullptr;
}

// May return the caller's own pointer instead of a translation: with translation off, or for a
// text of fewer than two characters, which is not looked up. Null means that the lookup found
// nothing, and callers must provide for it.
const char* SEH_StringEd_GetString(const char* pszReference)
{
    if (!SEH_Translating() || !pszReference[0] || !pszReference[1])
        return pszReference;
    return SE_GetString(pszReference);
}

const char* SEH_SafeTranslateString(const char* pszReference)
{
    if (const char* translated = SEH_StringEd_GetString(pszReference))
        return translated;
    if (SEH_Warnings())
    {
        if (SEH_WarningsAsErrors())
            Com_Error(ERR_LOCALIZATION, "Could not translate exe string \"%s\"", pszReference);
        else
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not translate exe string \"%s\"\n",
                             pszReference);
        // The fallback is built to stand out on screen: "MENU_QUIT" becomes
        // "^1UNLOCALIZED(^7MENU_QUIT^1)^7". With warnings off the bare reference is shown instead.
        Com_sprintf(szErrorString, sizeof(szErrorString), "^1UNLOCALIZED(^7%s^1)^7", pszReference);
    }
    else
    {
        I_strncpyz(szErrorString, pszReference, sizeof(szErrorString));
    }
    return szErrorString;
}

// The out buffer must hold SEH_STRING_SIZE bytes and must not overlap token, because an
// untranslated token can come back as the source of the copy.
bool SEH_GetLocalizedTokenReference(char* out, const char* token, const char* messageType,
                                    msgLocErrType_t errType)
{
    if (const char* translated = SEH_StringEd_GetString(token))
    {
        I_strncpyz(out, translated, SEH_STRING_SIZE);
        return true;
    }
    char replacement[SEH_STRING_SIZE];
    if (SEH_Warnings())
    {
        if (SEH_WarningsAsErrors() && errType != LOCMSG_NOERR)
            Com_Error(ERR_LOCALIZATION, "Could not translate part of %s: \"%s\"", messageType, token);
        else
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Could not translate part of %s: \"%s\"\n",
                             messageType, token);
        Com_sprintf(replacement, sizeof(replacement), "^1UNLOCALIZED(^7%s^1)^7", token);
    }
    else
    {
        I_strncpyz(replacement, token, sizeof(replacement));
    }
    // With LOCMSG_NOERR a missing translation is the caller's to handle, so out keeps its old
    // content. A warning may still have been printed above.
    if (errType == LOCMSG_NOERR)
        return false;
    I_strncpyz(out, replacement, SEH_STRING_SIZE);
    return true;
}

// ---- composite messages ----------------------------------------------------------------------------

static bool SEH_IsMarker(char c)
{
    // Relies on the three marker codes being consecutive.
    return c >= LOC_REFERENCE && c <= LOC_NO_SLOTS;
}

static bool SEH_IsSlot(const char* p)
{
    // The tests run left to right and stop at the first mismatch, so a text ending in "&" or "&&"
    // is not read past its terminator.
    return p[0] == '&' && p[1] == '&' && p[2] >= '0' && p[2] <= '9';
}

// Where "&&<slot>" stands in the built text, or null; "&&0" is reported and never filled.
static char* SEH_FindSlot(char* built, int slot, const char* messageType, const char* message)
{
    for (char* p = built; *p; ++p)
    {
        // A slot number is a single digit, so only 1 to 9 can match; once nextSlot reaches 10,
        // further segments are appended.
        if (!SEH_IsSlot(p))
            continue;
        if (p[2] == '0')
            Com_Printf(CON_CHANNEL_SYSTEM, "%s cannot have &&0 as conversion format: \"%s\"\n", messageType,
                       message);
        else if (p[2] - '0' == slot)
            return p;
    }
    return nullptr;
}

// Splits the input at its marker bytes, translates the segments that are references, and puts each
// segment either into the lowest open slot of the text built so far or at its end. If a reference
// translates to "Hello &&1" and a plain segment "Bob" follows, the result is "Hello Bob". Returns
// null only when errType is LOCMSG_NOERR and a reference has no translation.
const char* SEH_LocalizeTextMessage(const char* pszInputBuffer, const char* pszMessageType,
                                    msgLocErrType_t errType)
{
    iCurrString = (iCurrString + 1) % SEH_MESSAGE_BUFFER_COUNT;
    char* built = szStrings[iCurrString];
    built[0] = 0;
    int builtLen = 0;
    // Text before the first marker counts as a reference, so an input without markers is looked up
    // whole.
    bool translate = true;
    bool slotsAllowed = true;
    bool protectedMarker = false;
    // Slots are filled by number, not by position: in "&&2 hit &&1" the next segment replaces
    // "&&1" and the one after it "&&2".
    int nextSlot = 1;
    int openSlots = 0;
    bool reportedTooLong = false;

    const char* p = pszInputBuffer;
    for (;;)
    {
        const char* segStart = p;
        while (*p && !SEH_IsMarker(*p))
            ++p;
        // A leading marker or two adjacent ones give an empty run, which is skipped without using
        // up a slot or resetting slotsAllowed.
        if (p != segStart)
        {
            char segment[SEH_STRING_SIZE];
            int segLen = static_cast<int>(p - segStart);
            if (segLen > SEH_STRING_SIZE - 1)
                segLen = SEH_STRING_SIZE - 1;
            memcpy(segment, segStart, (size_t)segLen);
            segment[segLen] = 0;
            if (translate)
            {
                // The translation is written back into segment, so the reference needs a copy of
                // its own.
                char token[SEH_STRING_SIZE];
                memcpy(token, segment, (size_t)segLen + 1);
                if (!SEH_GetLocalizedTokenReference(segment, token, pszMessageType, errType))
                    return nullptr;
                segLen = static_cast<int>(strlen(segment));
            }
            // Equality already counts as too long because the terminator needs a byte. The three
            // characters a filled slot would free are not credited, so a segment can be cut
            // although it would just have fitted.
            if (builtLen + segLen >= SEH_STRING_SIZE)
            {
                if (SEH_Warnings() && SEH_WarningsAsErrors() && errType != LOCMSG_NOERR)
                    Com_Error(ERR_DROP, "%s too long when translated: \"%s\"", pszMessageType,
                              pszInputBuffer);
                // Once per message: every later segment is cut as well, and printing the whole message
                // for each of them made a long message cost its length squared.
                if (!reportedTooLong)
                    Com_Printf(CON_CHANNEL_SYSTEM, "%s too long when translated: \"%s\"\n", pszMessageType,
                               pszInputBuffer);
                reportedTooLong = true;
                // builtLen is at most SEH_STRING_SIZE - 1, so the remainder is never negative; at
                // zero the segment becomes empty.
                segLen = SEH_STRING_SIZE - 1 - builtLen;
                segment[segLen] = 0;
            }
            // Runs after the cut, so a slot that was cut off is not counted as open.
            for (char* s = segment; *s; ++s)
            {
                if (!SEH_IsSlot(s))
                    continue;
                // Overwriting the first '&' in a protected segment keeps SEH_FindSlot from
                // matching it later, so such text cannot swallow a following segment.
                if (slotsAllowed)
                {
                    ++openSlots;
                }
                else
                {
                    *s = LOC_NO_SLOTS;
                    protectedMarker = true;
                }
            }
            // openSlots already includes this segment's own slots, but the search covers only the
            // earlier text, so a segment never fills itself.
            char* slot = (openSlots > 0 && builtLen)
                             ? SEH_FindSlot(built, nextSlot, pszMessageType, pszInputBuffer)
                             : nullptr;
            if (slot)
            {
                // The three characters of the slot give way to the segment.
                memmove(slot + segLen, slot + 3, strlen(slot + 3) + 1);
                // Copied without its terminator, which would cut off the tail just moved.
                memcpy(slot, segment, (size_t)segLen);
                // Putting "Bobby" into "Hi &&1!" gives 7 + 5 - 3 = 9, the length of "Hi Bobby!".
                builtLen += segLen - 3;
                ++nextSlot;
                --openSlots;
            }
            else
            {
                memcpy(built + builtLen, segment, (size_t)segLen + 1);
                builtLen += segLen;
            }
            // The protection covers one segment, whereas translate holds until another marker
            // changes it.
            slotsAllowed = true;
        }
        if (!*p)
            break;
        if (*p == LOC_REFERENCE)
        {
            translate = true;
            ++p;
        }
        else if (*p == LOC_PLAIN)
        {
            translate = false;
            ++p;
        }
        // Tested separately from the two markers above so that it can follow either of them
        // directly. On its own it also starts a new segment, which keeps the current translate
        // setting.
        if (*p == LOC_NO_SLOTS)
        {
            slotsAllowed = false;
            ++p;
        }
    }

    if (protectedMarker)
    {
        for (char* s = built; *s; ++s)
        {
            if (*s == LOC_NO_SLOTS)
                *s = '%';
        }
    }
    return built;
}

// ---- letters ---------------------------------------------------------------------------------------

static bool SEH_InRange(unsigned int c, unsigned int lo, unsigned int hi)
{
    return c >= lo && c <= hi;
}

// Both characters must be byte values from 0 to 255. In Japanese, 0x82 and 0xA0 form the letter
// 0x82A0 and use two bytes; a pair outside the language's ranges yields the first byte alone. A
// zero first byte is kept from strchr, which would find the string's terminator and report
// punctuation.
unsigned int SEH_DecodeLetter(unsigned int firstChar, unsigned int secondChar, int* usedCount,
                              int* pbIsTrailingPunctuation)
{
    const unsigned int code = firstChar * 256 + secondChar;
    bool twoBytes = false;
    bool trailing = false;
    if (Language_IsAsian())
    {
        switch (SEH_GetCurrentLanguage())
        {
        case LANGUAGE_KOREAN:
            twoBytes = SEH_InRange(firstChar, 0xB0, 0xC8) && SEH_InRange(secondChar, 0xA1, 0xFE);
            break;
        case LANGUAGE_TAIWANESE:
            twoBytes = (SEH_InRange(firstChar, 0xA1, 0xC6) || SEH_InRange(firstChar, 0xC9, 0xF9)) &&
                       (SEH_InRange(secondChar, 0x40, 0x7E) || SEH_InRange(secondChar, 0xA1, 0xFE));
            trailing = SEH_InRange(code, 0xA140, 0xA153);
            break;
        case LANGUAGE_JAPANESE:
            twoBytes = (SEH_InRange(firstChar, 0x81, 0x9F) || SEH_InRange(firstChar, 0xE0, 0xEF)) &&
                       (SEH_InRange(secondChar, 0x40, 0x7E) || SEH_InRange(secondChar, 0x80, 0xFC));
            trailing = SEH_InRange(code, 0x8140, 0x8151);
            break;
        case LANGUAGE_CHINESE:
            twoBytes = SEH_InRange(firstChar, 0x81, 0xFE) && SEH_InRange(secondChar, 0x41, 0xFE);
            trailing = SEH_InRange(code, 0x8141, 0x814D);
            break;
        // Thai counts as Asian but is read one byte at a time.
        default:
            break;
        }
    }
    if (twoBytes)
    {
        *usedCount = 2;
        *pbIsTrailingPunctuation = trailing;
        return code;
    }
    *usedCount = 1;
    *pbIsTrailingPunctuation = firstChar && strchr("!,.:;?", (int)firstChar) != nullptr;
    return firstChar;
}

// Advances the caller's pointer even at the terminator, so callers must test for the end before
// each call.
unsigned int SEH_ReadCharFromString(const char** text, int* isTrailingPunctuation)
{
    // Where plain char is signed, a lead byte such as 0x82 would read as negative and miss every
    // range.
    const auto* bytes = reinterpret_cast<const unsigned char*>(*text);
    int usedCount;
    // A terminator as the second byte is valid in no language, so a letter never runs past the text.
    unsigned int letter =
        SEH_DecodeLetter(bytes[0], bytes[0] ? bytes[1] : 0, &usedCount, isTrailingPunctuation);
    *text += usedCount;
    return letter;
}

// Counts letters, not bytes: a two-byte letter is one, while colour codes and line breaks are
// none, so "^1Hi\n" gives 2.
int SEH_PrintStrlen(const char* string)
{
    if (!string)
        return 0;
    int len = 0;
    const char* p = string;
    while (*p)
    {
        // Tested only at the start of a letter, because '^' (0x5E) is also a valid second byte in
        // some of the two-byte languages.
        if (Q_IsColorString(p))
        {
            p += 2;
            continue;
        }
        int trailing;
        unsigned int letter = SEH_ReadCharFromString(&p, &trailing);
        if (letter != '\n' && letter != '\r')
            ++len;
    }
    return len;
}
