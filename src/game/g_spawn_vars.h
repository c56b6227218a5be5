// The map entity string as the spawners read it: the one shared parse point over the collision model's
// entity text, blocks of key/value pairs collected into spawn variables, key lookups, and script strings
// made from values with their escapes replaced.
#pragma once

#include "game/g_local.h"
#include "game/g_server.h" // G_LoadMapEntity, G_ResetEntityParsePoint, G_FreeMapEntity

// Where the next token of the entity text starts; null when no text is attached (before
// G_ResetEntityParsePoint, after G_FreeMapEntity, once the text is exhausted). Every reader shares it, so
// one pass over the text runs at a time.
extern const char* g_entityBeginParsePoint;

// The next token, cut to bufferSize - 1 characters; 0 once the text is exhausted.
int G_GetEntityToken(char* buffer, int bufferSize);
// Reads the next block "{ key value ... }"; 0 when no block remains. A malformed block or one beyond the
// record's 64 pairs or 2,048 characters is a drop error.
int G_ParseSpawnVars(SpawnVar* spawnVar);
// Appends a token's text and its terminator to the record's characters; returns the copy.
char* G_AddSpawnVarToken(const char* text, SpawnVar* spawnVar);

// The value of the first pair whose key equals key ignoring case, and 1; otherwise defaultString (which
// may be null) and 0.
int G_SpawnString(const SpawnVar* spawnVar, const char* key, const char* defaultString, const char** out);
// The same on level.spawnVar; the typed forms convert the value, or the default when the key is absent
// (a null default converts as 0).
int G_LevelSpawnString(const char* key, const char* defaultString, const char** out);
int G_SpawnInt(const char* key, const char* defaultString, int* out);
int G_SpawnFloat(const char* key, const char* defaultString, float* out);

// The length limit of G_NewString's text, terminator included.
constexpr int MAX_NEW_STRING_CHARS = 16384;
// A canonical string of the server instance made from text with "\n" turned into a newline and a
// backslash before any other character into a lone backslash; a text of 16,384 characters or more is a
// drop error.
unsigned int G_NewString(const char* text);

// "(x y z)" with each component truncated toward zero, in one of 8 buffers used in turn: a text stays
// valid until 8 further calls.
const char* vtos(const float* v);
