// The layout of the configuration strings for the whole system, and the index families that turn a name
// into its place inside a fixed range: a family with base B keeps name i (1 <= i < size) in
// configuration string B + i; index 0 is none; names are added in order of first use and not removed
// while the level runs.
#pragma once

#include "game/g_local.h" // MAX_GAME_MODELS

#include <cstdint>

struct XModel;

// ---- fixed configuration strings and ranges ------------------------------------------------------------

constexpr int CS_SERVERINFO = 0;
constexpr int CS_SYSTEMINFO = 1;
constexpr int CS_GAME_VERSION = 2; // "brv-sp"
constexpr int CS_MESSAGE = 3;      // the world's "message" key
constexpr int CS_CULL_DIST = 6;
constexpr int CS_SUN_LIGHT = 7;
constexpr int CS_SUN_DIRECTION = 8;
constexpr int CS_FOGVARS = 9;
constexpr int CS_MAP_CENTER = 12;
// Console variables with flag 0x100: name i in CS_CONFIG_KEYS + i, its value in CS_CONFIG_VALUES + i.
constexpr int CS_CONFIG_KEYS = 13;
constexpr int CS_CONFIG_VALUES = 141;
constexpr int MAX_CONFIG_DVARS = 128;
constexpr int CS_FRIENDLY_OVERLAY = 273; // two strings
constexpr int CS_OBJECTIVES = 275;
constexpr int MAX_CS_OBJECTIVES = 16;
constexpr int CS_BATTLEMAP_MARKERS = 291;
constexpr int MAX_CS_BATTLEMAP_MARKERS = 8;
constexpr int CS_SCRIPT_TARGETS = 299;
constexpr int MAX_CS_SCRIPT_TARGETS = 32;
constexpr int CS_HINTSTRINGS = 331;
constexpr int MAX_CS_HINTSTRINGS = 32;
constexpr int CS_LOCALIZED_STRINGS = 363;
constexpr int MAX_LOCALIZED_STRINGS = 1023;
constexpr int CS_CLIENT_SYSTEMS = 1386;
constexpr int MAX_CS_CLIENT_SYSTEMS = 8;
// From here on the store keeps the lower-case form of a text and the families match regardless of case.
constexpr int CS_FIRST_LOWERCASE = 1395;
constexpr int CS_AMBIENT = 1395;
constexpr int CS_RUMBLES = 1396;
constexpr int MAX_RUMBLES = 32;
constexpr int CS_NORTH_YAW = 1428;
constexpr int CS_MINIMAP = 1429;
constexpr int CS_VISIONSET_NAKED = 1430;
constexpr int CS_VISIONSET_NIGHT = 1431;
constexpr int CS_LOCATION_SELECTORS = 1433;
constexpr int MAX_CS_LOCATION_SELECTORS = 3;
constexpr int CS_MODELS = 1436;
constexpr int CS_SOUND_ALIASES = 1948;
constexpr int MAX_SOUND_ALIASES_PERMANENT = 64; // indexes 1 to 63
constexpr int MAX_SOUND_ALIASES = 256;          // the transient ring takes 64 to 255
constexpr int CS_EFFECTS = 2204;
constexpr int MAX_EFFECTS = 196;
// The ids loadfx hands out, which every builtin of either side takes: slot 0 of the effect names is never
// filled, so id 0 means "not found".
constexpr bool G_IsValidEffectId(int id)
{
    return id >= 1 && id < MAX_EFFECTS;
}
constexpr int CS_EFFECT_TAGS = 2400; // tag names of effects played on tags
constexpr int MAX_EFFECT_TAGS = 256;
constexpr int CS_SHELLSHOCKS = 2656;
constexpr int MAX_SHELLSHOCKS = 16;
constexpr int CS_SCRIPT_MENUS = 2672;
constexpr int MAX_CS_SCRIPT_MENUS = 32;
constexpr int CS_MATERIALS = 2704;
constexpr int MAX_MATERIALS = 128;
constexpr int CS_OFFSCREEN_TARGET_MATERIALS = 2832; // two strings
constexpr int CS_WEAPONS = 2834;                    // registered weapons
constexpr int CS_STATUS_ICONS = 2835;
constexpr int MAX_CS_STATUS_ICONS = 8;
constexpr int CS_HEAD_ICONS = 2843;
constexpr int MAX_CS_HEAD_ICONS = 15;
constexpr int CS_TAGS = 2858;
constexpr int MAX_TAGS = 32;
constexpr int CS_ITEMS = 2890; // registered items
constexpr int CS_VEHICLES = 2891;
constexpr int MAX_CS_VEHICLES = 32;
constexpr int CS_DESTRUCTIBLES = 2923;
constexpr int MAX_CS_DESTRUCTIBLES = 64;
constexpr int CS_ANIMTREES = 2987;
constexpr int MAX_CS_ANIMTREES = 16;
constexpr int CS_VISIONSET_VAMPIRE = 3003;
constexpr int CS_VISIONSET_BERSERKER = 3004;
constexpr int CS_VISIONSET_LASTSTAND = 3005;
constexpr int CS_COUNT = 3056;

static_assert(CS_CONFIG_VALUES == CS_CONFIG_KEYS + MAX_CONFIG_DVARS);
static_assert(CS_LOCALIZED_STRINGS + MAX_LOCALIZED_STRINGS == CS_CLIENT_SYSTEMS);
static_assert(CS_RUMBLES + MAX_RUMBLES <= CS_NORTH_YAW);
static_assert(CS_MODELS + MAX_GAME_MODELS == CS_SOUND_ALIASES);
static_assert(CS_SOUND_ALIASES + MAX_SOUND_ALIASES == CS_EFFECTS);
static_assert(CS_EFFECTS + MAX_EFFECTS == CS_EFFECT_TAGS);
static_assert(CS_EFFECT_TAGS + MAX_EFFECT_TAGS == CS_SHELLSHOCKS);
static_assert(CS_SHELLSHOCKS + MAX_SHELLSHOCKS == CS_SCRIPT_MENUS);
static_assert(CS_SCRIPT_MENUS + MAX_CS_SCRIPT_MENUS == CS_MATERIALS);
static_assert(CS_MATERIALS + MAX_MATERIALS == CS_OFFSCREEN_TARGET_MATERIALS);
static_assert(CS_HEAD_ICONS + MAX_CS_HEAD_ICONS == CS_TAGS);
static_assert(CS_TAGS + MAX_TAGS == CS_ITEMS);
static_assert(CS_ANIMTREES + MAX_CS_ANIMTREES == CS_VISIONSET_VAMPIRE);
static_assert(CS_VISIONSET_LASTSTAND < CS_COUNT);

// The transient sound aliases live in indexes 64 to 255, at most 96 at once.
constexpr int SOUND_ALIAS_TRANSIENT_FIRST = MAX_SOUND_ALIASES_PERMANENT;
constexpr int SOUND_ALIAS_TRANSIENT_SLOTS = MAX_SOUND_ALIASES - SOUND_ALIAS_TRANSIENT_FIRST;
constexpr int SOUND_ALIAS_TRANSIENT_LIVE = SOUND_ALIAS_TRANSIENT_SLOTS / 2;

// Longest name a family takes: the lower-case lookup copies a name into a buffer of this many bytes.
constexpr int MAX_CONFIGSTRING_NAME_CHARS = 8191;
// Longest material name: G_MaterialIndex lower-cases a copy in a buffer of 64 bytes.
constexpr int MAX_MATERIAL_NAME_CHARS = 63;

// ---- the index families --------------------------------------------------------------------------------

// The index of name in the family at start of max entries (0 for a null or empty name). A missing name
// is added when create is set; otherwise, with errormsg given, it is the script error
// "<errormsg> "<name>" not precached" and 0. A full family ends the level.
int G_FindConfigstringIndex(const char* name, int start, int max, int create, const char* errormsg);

int G_LocalizedStringIndex(const char* string);
int G_MaterialIndex(const char* name);
int G_ModelIndex(const char* name);
void G_SetModelIndex(int modelIndex, const char* name);
XModel* G_GetModel(int index);
unsigned int G_ModelName(int index); // script string of the model's configuration string
int G_XModelBad(int index);
int G_GetModelBounds(int index, float* outMins, float* outMaxs);
int G_EffectIndex(const char* name);
int G_ShellShockIndex(const char* name);
int G_RumbleIndex(const char* name);
int G_TagIndex(const char* name);
uint16_t G_SoundAliasIndexPermanent(const char* name);
// A slot of the transient ring that holds the name, else the next one (dropping the oldest of 96 live).
uint16_t G_SoundAliasIndexTransient(const char* name);
// The ring position count places after index: 64 to 255, wrapping back to 64.
uint16_t G_SoundAliasIndexTransientAdvance(unsigned short index, int count);

// The model of each model index (entry 0 unused), filled whenever a model index is set.
extern XModel* cached_models[MAX_GAME_MODELS];
