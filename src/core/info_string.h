// Info strings: backslash-separated key/value text, in a normal and a big size; the table-driven reader
// that fills a record from one, and the loaders of raw text files and identified info-string files.
#pragma once

constexpr int MAX_INFO_STRING = 1536;     // normal kind: at most 1,535 characters
constexpr int BIG_INFO_STRING = 8192;     // big kind: at most 8,191 characters
constexpr int BIG_INFO_KEY = 8192;        // a key or value that Info_ValueForKey reads
constexpr int MAX_INFO_THREAD_GROUPS = 3; // value buffers of the main thread, the server thread, the rest

// The value stays valid until the next call on the same thread group (two calls from anywhere can flip
// the shared alternation index twice).
const char* Info_ValueForKey(const char* s, const char* key);
// Both buffers must hold BIG_INFO_KEY bytes.
void Info_NextPair(const char** head, char* key, char* value);
void Info_RemoveKey(char* s, const char* key);
void Info_RemoveKey_Big(char* s, const char* key);
void Info_SetValueForKey(char* s, const char* key, const char* value);
void Info_SetValueForKey_Big(char* s, const char* key, const char* value);
bool Info_Validate(const char* s);

enum csParseFieldType_t
{
    CSF_CALLBACK_STRING = 0,
    CSF_STRING_1024 = 1,
    CSF_STRING_64 = 2,
    CSF_STRING_256 = 3,
    CSF_INT = 4,
    CSF_BOOL = 5,
    CSF_FLOAT = 6,
    CSF_MILLISECONDS = 7,
    CSF_EFFECT = 8,
    CSF_MODEL = 9,
    CSF_MATERIAL = 10,
    CSF_SOUND = 11,
    CSF_NUM_FIELD_TYPES = 12, // types from here up belong to the caller's special-field callback
};

struct cspField_t
{
    const char* szName;
    int iOffset;    // bytes into the record
    int iFieldType; // csParseFieldType_t, or the caller's own from CSF_NUM_FIELD_TYPES up
};

// False when the special-field callback refused a value or a model failed to register; the other fields
// are still filled.
bool ParseConfigStringToStructCustomSize(unsigned char* pStruct, const cspField_t* fields, int iNumFields,
                                         const char* pszBuffer, int iMaxFieldTypes,
                                         int (*parseSpecialFieldType)(unsigned char*, const char*, int, int),
                                         void (*parseStrcpy)(unsigned char*, const char*));
bool ParseConfigStringToStruct(unsigned char* pStruct, const cspField_t* fields, int iNumFields,
                               const char* pszBuffer, int iMaxFieldTypes,
                               int (*parseSpecialFieldType)(unsigned char*, const char*, int, int),
                               void (*parseStrcpy)(unsigned char*, const char*));

// The text of a raw file after its identifier, checked to be a valid info string; a drop error otherwise.
const char* Com_LoadInfoString(const char* fileName, const char* fileDesc, const char* identifier,
                               char* loadBuffer);
// The text of a raw file, or null; the text belongs to the asset database.
const char* Com_LoadRawTextFile(const char* fullpath);
void Com_UnloadRawTextFile(const char* filebuf);

// A raw file's text held for a scope (null when it did not load).
struct RawTextScope
{
    const char* text;
    ~RawTextScope() { Com_UnloadRawTextFile(text); }
};
