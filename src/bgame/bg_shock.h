// Shellshock parameters: the record a shock file's variables become, and the 16 slots both game sides
// index by the shellshock config-string index.
#pragma once

#include "bgame/bg_public.h"

constexpr int BG_SHELLSHOCK_SLOTS = 16;
constexpr int BG_SHOCK_FIXED_DVARS =
    27; // every shock file must set all of them; the bus volumes may be left out
constexpr int BG_SHOCK_ALIAS_LEN = 64; // 63 characters and the terminator

enum ShockViewTypes
{
    SHELLSHOCK_VIEWTYPE_BLURRED = 0,
    SHELLSHOCK_VIEWTYPE_FLASHED = 1,
    SHELLSHOCK_VIEWTYPE_NONE = 2,
};

// Times in milliseconds unless said otherwise.
struct shellshock_parms_t
{
    struct
    {
        int blurredFadeTime;
        int blurredEffectTime;
        int flashWhiteFadeTime; // how long before the end the white-out layer starts to fade
        int flashShotFadeTime;  // how long before the end the screen-grab layer starts to fade
        ShockViewTypes type;
    } screenBlend;
    struct
    {
        int fadeTime;
        float kickRate; // per millisecond
        float kickRadius;
    } view;
    struct
    {
        bool affect;
        char loop[BG_SHOCK_ALIAS_LEN];
        char loopSilent[BG_SHOCK_ALIAS_LEN];
        char end[BG_SHOCK_ALIAS_LEN];
        char endAbort[BG_SHOCK_ALIAS_LEN];
        int fadeInTime;
        int fadeOutTime;
        float drylevel;
        float wetlevel;
        char roomtype[BG_SHOCK_ALIAS_LEN];
        float busVolume[BG_SHOCK_BUS_MAX]; // 0..1
        int modEndDelay;                   // may be negative
        int loopFadeTime;
        int loopEndDelay; // may be negative
    } sound;
    struct
    {
        bool affect;
        int fadeTime;
        float mouseSensitivity;
        float maxPitchSpeed; // degrees per second
        float maxYawSpeed;   // degrees per second
    } lookControl;
    struct
    {
        bool affect;
    } movement;
};

extern shellshock_parms_t bg_shellshockParms[BG_SHELLSHOCK_SLOTS];
// ORDER: the 27 fixed shock variables as a shock file names them.
extern const char* const bgShockDvarNames[BG_SHOCK_FIXED_DVARS];

// False when neither the named file nor the default one could be read, or the file left a fixed name out
// (the variables it did set keep their values).
bool BG_LoadShellShockDvars(const char* name);
// The text of a shock file read into the variables; false when it left a fixed name out.
bool BG_LoadShellShockDvarsFromText(const char* text, const char* fileName);
void BG_SetShellShockParmsFromDvars(shellshock_parms_t* parms);
// Callers pass 0..15; there is no range check.
shellshock_parms_t* BG_GetShellshockParms(int index);
// Saving shock files is not supported: writes nothing and reports success.
bool BG_SaveShellShockDvars(const char* name);
