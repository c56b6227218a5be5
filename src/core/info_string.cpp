// Info strings: backslash-separated key/value text, in a normal and a big size; the table-driven reader
// that fills a record from one, and the loaders of raw text files and identified info-string files.
#include "core/info_string.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/threads.h"
#include "database/database.h"
#include "effects/effects.h"
#include "render/render.h"
#include "sound/sound.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Two buffers a thread group, used in turn.
static char value1[MAX_INFO_THREAD_GROUPS][2][BIG_INFO_KEY];
// Flipped by each lookup that is given both a text and a key, so two consecutive results can be
// used together. A lookup that finds nothing flips it as well.
static int valueindex;

// Picks the first index into value1, so the main and server threads do not overwrite each other's
// results. Threads of any other context share index 2.
static int Info_ThreadGroup()
{
    switch (Sys_GetThreadContext())
    {
    case THREAD_CONTEXT_MAIN:
        return 0;
    case THREAD_CONTEXT_SERVER:
        return 1;
    default:
        return 2;
    }
}

// The length of one key or value read by Info_ValueForKey, up to the next backslash or the end; a copy
// of it must stay terminated inside its buffer.
static size_t Info_PieceLength(const char* s)
{
    size_t len = strcspn(s, "\\");
    // The longest piece accepted is BIG_INFO_KEY - 1 characters, which leaves room for the
    // terminator. Keys are held to the same limit although they are not copied.
    if (len >= BIG_INFO_KEY)
        Com_Error(ERR_DROP, PLAIN_TEXT "Info_ValueForKey: oversize key %d", static_cast<int>(len));
    return len;
}

// Walks the pairs from the left and returns the first whose key matches, ignoring case. In
// "\name\Bob\rate\250" the key "rate" skips name and Bob, then yields "250". A missing key and an
// empty value both give "", so callers cannot tell them apart.
const char* Info_ValueForKey(const char* s, const char* key)
{
    if (!s || !key)
        return "";
    valueindex ^= 1;
    if (*s == '\\')
        ++s;
    // Keys are compared where they stand and only the value found is copied: a record's field table
    // looks up every one of its keys over the whole text.
    const size_t keyLen = strlen(key);
    for (;;)
    {
        const char* pkey = s;
        const size_t pkeyLen = Info_PieceLength(s);
        s += pkeyLen;
        // The text ended inside a key, so there is no value to return.
        if (!*s)
            return "";
        ++s;
        const size_t valueLen = Info_PieceLength(s);
        // Comparing the lengths first makes this a whole-key match: "rate" does not match "rate2",
        // although the first four characters agree.
        if (pkeyLen == keyLen && !I_strnicmp(key, pkey, static_cast<int>(keyLen)))
        {
            // The result lives in static storage that later lookups overwrite, so a caller that
            // keeps it has to copy it.
            char* value = value1[Info_ThreadGroup()][valueindex];
            memcpy(value, s, valueLen);
            value[valueLen] = 0;
            return value;
        }
        s += valueLen;
        if (!*s)
            return "";
        ++s;
    }
}

// Reads one pair and moves head past it, so repeated calls walk the text. From "\a\1\b\2" the
// first call gives "a" and "1" and leaves head at "\b\2". At the end of the text both outputs come
// back empty. Key and value must each have room for BIG_INFO_KEY characters.
void Info_NextPair(const char** head, char* key, char* value)
{
    const char* s = *head;
    if (*s == '\\')
        ++s;
    key[0] = 0;
    value[0] = 0;
    // Pieces longer than the buffers are cut rather than run past them.
    int len = 0;
    while (*s != '\\')
    {
        if (!*s)
        {
            key[len] = 0;
            *head = s;
            // A last key without a value is still reported, with the empty value set above, and
            // head rests on the terminator.
            return;
        }
        if (len < BIG_INFO_KEY - 1)
            key[len++] = *s;
        // Advances even when the character was not stored, so an overlong piece is consumed whole
        // and the next one starts at its real separator.
        ++s;
    }
    key[len] = 0;
    ++s;
    len = 0;
    while (*s != '\\' && *s)
    {
        if (len < BIG_INFO_KEY - 1)
            value[len++] = *s;
        ++s;
    }
    value[len] = 0;
    *head = s;
}

// The two sizes differ in their limits and their messages only.
struct InfoKind
{
    // Limit in bytes with the terminator included: a text may hold at most size - 1 characters.
    int size;
    const char* removeOversize;
    const char* lengthExceeded;
};

static const InfoKind s_infoNormal = {
    MAX_INFO_STRING,
    PLAIN_TEXT "Info_RemoveKey: oversize infostring",
    PLAIN_TEXT "Info string length exceeded\nkey: '%s'\nvalue: '%s'\nInfo string:\n%s\n",
};
static const InfoKind s_infoBig = {
    BIG_INFO_STRING,
    PLAIN_TEXT "Info_RemoveKey_Big: oversize infostring",
    PLAIN_TEXT "Big info string length exceeded\nkey: '%s'\nvalue: '%s'\nInfo string:\n%s\n",
};

// Cuts the first pair with this key out of the text in place, and leaves the text alone if there
// is none. Case matters here, unlike in Info_ValueForKey.
static void Info_RemoveKeyOfKind(char* s, const char* key, const InfoKind& kind)
{
    if (strlen(s) >= (size_t)kind.size)
        Com_Error(ERR_DROP, "%s", kind.removeOversize);
    // Pieces are split at backslashes, so a key containing one could never match.
    if (strchr(key, '\\'))
        return;
    // Every piece is shorter than the whole text, so it fits a buffer of the kind's size.
    char pkey[BIG_INFO_STRING];
    for (;;)
    {
        // Remembers the position before the separator, so that the pair's own leading backslash
        // goes with it.
        char* start = s;
        if (*s == '\\')
            ++s;
        int len = 0;
        while (*s != '\\')
        {
            if (!*s)
                return;
            pkey[len++] = *s++;
        }
        pkey[len] = 0;
        ++s;
        while (*s != '\\' && *s)
            ++s;
        if (!strcmp(key, pkey))
        {
            // Removing "a" from "\a\1\b\2" has start at offset 0 and s at offset 4, leaving
            // "\b\2". The ranges can overlap, hence memmove, and the extra byte carries the
            // terminator.
            memmove(start, s, strlen(s) + 1);
            return;
        }
        if (!*s)
            return;
    }
}

void Info_RemoveKey(char* s, const char* key)
{
    Info_RemoveKeyOfKind(s, key, s_infoNormal);
}

void Info_RemoveKey_Big(char* s, const char* key)
{
    Info_RemoveKeyOfKind(s, key, s_infoBig);
}

// Cleans the value, rejects bad keys, removes the old pair and appends the new one at the end, so
// a changed key moves to the back. Problems are printed and the call returns; there is no result
// to check.
static void Info_SetValueForKeyOfKind(char* s, const char* key, const char* value, const InfoKind& kind)
{
    // The same limit as in Info_RemoveKeyOfKind, tested first so that an oversize text gives a
    // message here and not the error raised there.
    if (strlen(s) >= (size_t)kind.size)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, PLAIN_TEXT "Info_SetValueForKey: oversize infostring");
        return;
    }
    char cleaned[BIG_INFO_STRING];
    int len = 0;
    for (const char* v = value; *v && len < kind.size - 1; ++v)
    {
        // The backslash would split the value, and the other two are what Info_Validate refuses.
        // They are dropped, not replaced: a;b becomes ab.
        if (*v != '\\' && *v != ';' && *v != '"')
            cleaned[len++] = *v;
    }
    cleaned[len] = 0;

    if (strchr(key, '\\'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, PLAIN_TEXT "Can't use keys with a \\\nkey: '%s'\nvalue: '%s'", key,
                   value);
        return;
    }
    if (strchr(key, ';'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, PLAIN_TEXT "Can't use keys with a semicolon\nkey: '%s'\nvalue: '%s'",
                   key, value);
        return;
    }
    if (strchr(key, '"'))
    {
        Com_Printf(CON_CHANNEL_SYSTEM, PLAIN_TEXT "Can't use keys with a \"\nkey: '%s'\nvalue: '%s'", key,
                   value);
        return;
    }

    // Done before the length check so that the space of the old pair is available to the new one.
    Info_RemoveKeyOfKind(s, key, kind);
    // An empty value, or one made only of dropped characters, therefore deletes the key.
    if (!cleaned[0])
        return;

    char pair[BIG_INFO_STRING];
    int pairLen = Com_sprintf(pair, kind.size, "\\%s\\%s", key, cleaned);
    if (pairLen < 0 || pairLen >= kind.size)
    {
        Com_Printf(CON_CHANNEL_SYSTEM,
                   PLAIN_TEXT "Info buffer length exceeded, not including key/value pair in response\n");
        return;
    }
    size_t textLen = strlen(s);
    // One byte is kept for the terminator. With a size of 100, a text of 60 and a pair of 39 just
    // fit; a pair of 40 does not.
    if (textLen + (size_t)pairLen > (size_t)kind.size - 1)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, kind.lengthExceeded, key, value, s);
        return;
    }
    memcpy(s + textLen, pair, (size_t)pairLen + 1);
}

void Info_SetValueForKey(char* s, const char* key, const char* value)
{
    Info_SetValueForKeyOfKind(s, key, value, s_infoNormal);
}

void Info_SetValueForKey_Big(char* s, const char* key, const char* value)
{
    Info_SetValueForKeyOfKind(s, key, value, s_infoBig);
}

// Backslashes are allowed, since they are the separators of the text.
bool Info_Validate(const char* s)
{
    return !strchr(s, '"') && !strchr(s, ';');
}

// ---- records from info strings ---------------------------------------------------------------------

// A time in seconds from a text stored as whole milliseconds. Out of the int's range the conversion would be
// undefined, so a huge time holds at the largest one and a value that is not a number becomes none.
static int Info_SecondsToMilliseconds(float seconds)
{
    // The conversion below drops the fraction: 1.5 seconds gives 1500, and 0.0015 gives 1.
    const float ms = seconds * 1000.0f;
    // Only a NaN differs from itself.
    if (ms != ms)
        return 0;
    // The bound is 2 to the 31st, which a float holds exactly; INT_MAX itself would be rounded up
    // to it.
    if (ms >= 2147483648.0f)
        return INT_MAX;
    if (ms <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(ms);
}

// Looks up each field's key in the text and writes the converted value at the field's offset.
// Returns false if a model could not be registered or the special parser refused a value; fields
// handled before that stay written.
bool ParseConfigStringToStructCustomSize(unsigned char* pStruct, const cspField_t* fields, int iNumFields,
                                         const char* pszBuffer, int iMaxFieldTypes,
                                         int (*parseSpecialFieldType)(unsigned char*, const char*, int, int),
                                         void (*parseStrcpy)(unsigned char*, const char*))
{
    bool modelFailed = false;
    // Before the dvar exists the host counts as not dedicated.
    const bool dedicated = com_dedicated && com_dedicated->current.integer;
    for (int i = 0; i < iNumFields; ++i)
    {
        const cspField_t* field = &fields[i];
        const char* value = Info_ValueForKey(pszBuffer, field->szName);
        // A missing or empty key leaves the record's bytes as they were, so defaults must be
        // filled in before the call.
        if (!value[0])
            continue;
        unsigned char* where = pStruct + field->iOffset;
        switch (field->iFieldType)
        {
        case CSF_CALLBACK_STRING:
            parseStrcpy(where, value);
            break;
        case CSF_STRING_1024:
            I_strncpyz(reinterpret_cast<char*>(where), value, 1024);
            break;
        case CSF_STRING_64:
            I_strncpyz(reinterpret_cast<char*>(where), value, 64);
            break;
        case CSF_STRING_256:
            I_strncpyz(reinterpret_cast<char*>(where), value, 256);
            break;
        case CSF_INT:
        {
            int n = atoi(value);
            memcpy(where, &n, sizeof(n));
            break;
        }
        case CSF_BOOL:
        {
            // Stored as a full int, so the record's member must be that wide. "2" becomes 1, and
            // text that does not start with a number becomes 0.
            int b = atoi(value) != 0;
            memcpy(where, &b, sizeof(b));
            break;
        }
        case CSF_FLOAT:
        {
            float f = static_cast<float>(atof(value));
            memcpy(where, &f, sizeof(f));
            break;
        }
        case CSF_MILLISECONDS:
        {
            const int ms = Info_SecondsToMilliseconds(static_cast<float>(atof(value)));
            memcpy(where, &ms, sizeof(ms));
            break;
        }
        case CSF_EFFECT:
            // On a dedicated host the slot is not written, so it keeps what the caller put there.
            if (!dedicated)
            {
                const FxEffectDef* fx = FX_Register(value);
                memcpy(where, &fx, sizeof(fx));
            }
            break;
        case CSF_MODEL:
        {
            char name[BIG_INFO_KEY];
            I_strncpyz(name, value, sizeof(name));
            XModel* model = R_RegisterModel(name);
            memcpy(where, &model, sizeof(model));
            // Only noted, so that the remaining fields are still filled before the failure is
            // returned.
            if (!model)
                modelFailed = true;
            break;
        }
        case CSF_MATERIAL:
            if (!dedicated)
            {
                Material* material = Material_RegisterHandle(value, 0);
                memcpy(where, &material, sizeof(material));
            }
            break;
        case CSF_SOUND:
        {
            snd_alias_list_t* sound = Com_FindSoundAlias(value);
            memcpy(where, &sound, sizeof(sound));
            break;
        }
        default:
            // iMaxFieldTypes is an exclusive upper bound, and zero or less means that the table
            // may use the built-in types only.
            if (iMaxFieldTypes <= 0 || field->iFieldType >= iMaxFieldTypes)
                Com_Error(ERR_DROP, PLAIN_TEXT "Bad field type %i\n", field->iFieldType);
            // The callback gets the start of the record and the offset separately, unlike
            // parseStrcpy, which gets the finished address.
            if (!parseSpecialFieldType(pStruct, value, field->iFieldType, field->iOffset))
                return false;
            break;
        }
    }
    return !modelFailed;
}

bool ParseConfigStringToStruct(unsigned char* pStruct, const cspField_t* fields, int iNumFields,
                               const char* pszBuffer, int iMaxFieldTypes,
                               int (*parseSpecialFieldType)(unsigned char*, const char*, int, int),
                               void (*parseStrcpy)(unsigned char*, const char*))
{
    return ParseConfigStringToStructCustomSize(pStruct, fields, iNumFields, pszBuffer, iMaxFieldTypes,
                                               parseSpecialFieldType, parseStrcpy);
}

// ---- raw text files --------------------------------------------------------------------------------

const char* Com_LoadRawTextFile(const char* fullpath)
{
    const RawFile* raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, fullpath, true, -1).rawfile;
    // Points into the asset's own buffer rather than a copy, so callers must not free it.
    return raw ? raw->buffer : nullptr;
}

// Nothing to release, because the loader hands out the asset's text.
void Com_UnloadRawTextFile(const char* filebuf) {}

// Returns the text just behind the identifier: with "ABC" as identifier, a file "ABC\k\1" yields
// "\k\1". The result points into the asset's buffer.
const char* Com_LoadInfoString(const char* fileName, const char* fileDesc, const char* identifier,
                               char* loadBuffer)
{
    const char* text = Com_LoadRawTextFile(fileName);
    if (!text)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not load %s file [%s]\n", fileDesc, fileName);
    size_t idLen = strlen(identifier);
    if (strncmp(text, identifier, idLen) != 0)
        Com_Error(ERR_DROP, PLAIN_TEXT "File [%s] is not a %s file\n", fileName, fileDesc);
    text += idLen;
    // Checked after the identifier has been skipped, so only the pairs themselves have to pass.
    if (!Info_Validate(text))
        Com_Error(ERR_DROP, PLAIN_TEXT "File [%s] is not a valid %s\n", fileName, fileDesc);
    return text;
}
