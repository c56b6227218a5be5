// Shellshock parameters: reading a shock file into the shock variables, turning those into a parameter
// record, and the slot table both game sides index.
#include "bgame/bg_shock.h"

#include "bgame/bg_dvars.h"
#include "bgame/bg_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/q_shared.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// Turns shock files into parameter records that are looked up by slot. A load runs in two steps:
// the text first goes into the bg_shock variables, then BG_SetShellShockParmsFromDvars copies
// their current values into a record. The variables are shared by all loads, so a record has to be
// filled before another file is read into them. The table has static storage and starts zeroed, so
// an unfilled slot affects neither sound, look nor movement, though its screen type reads as 0,
// the blurred one.
shellshock_parms_t bg_shellshockParms[BG_SHELLSHOCK_SLOTS];

// These names become the front of the list BG_LoadShellShockDvarsFromText builds, all marked as
// required. Bus volumes stay out because their number is known only at run time.
const char* const bgShockDvarNames[BG_SHOCK_FIXED_DVARS] = {
    "bg_shock_screenType",
    "bg_shock_screenBlurBlendTime",
    "bg_shock_screenBlurBlendFadeTime",
    "bg_shock_screenFlashWhiteFadeTime",
    "bg_shock_screenFlashShotFadeTime",
    "bg_shock_viewKickPeriod",
    "bg_shock_viewKickRadius",
    "bg_shock_viewKickFadeTime",
    "bg_shock_soundLoop",
    "bg_shock_soundLoopSilent",
    "bg_shock_soundEnd",
    "bg_shock_soundEndAbort",
    "bg_shock_sound",
    "bg_shock_soundFadeInTime",
    "bg_shock_soundFadeOutTime",
    "bg_shock_soundLoopFadeTime",
    "bg_shock_soundLoopEndDelay",
    "bg_shock_soundRoomType",
    "bg_shock_soundDryLevel",
    "bg_shock_soundWetLevel",
    "bg_shock_soundModEndDelay",
    "bg_shock_lookControl",
    "bg_shock_lookControl_maxpitchspeed",
    "bg_shock_lookControl_maxyawspeed",
    "bg_shock_lookControl_mousesensitivityscale",
    "bg_shock_lookControl_fadeTime",
    "bg_shock_movement",
};
static_assert(std::size(bgShockDvarNames) == BG_SHOCK_FIXED_DVARS);

namespace
{
constexpr int BG_SHOCK_PATH_LEN = 64; // 63 characters and the terminator
const char BG_DEFAULT_SHOCK_PATH[] = "shock/default.shock";

// The bus volume variables exist only for the buses the sound system had when they were registered; the
// first missing one ends them.
int BG_ShockBusCount()
{
    int count = 0;
    // The bound is tested before the pointer, so a full set of buses doesn't read past the array.
    while (count < BG_SHOCK_BUS_MAX && bg_shock_volume[count])
        ++count;
    return count;
}

// Rounds to the nearest millisecond. The floor matters for negative delays: -0.0126 s gives -12.6,
// then -12.1 after adding the half, and floors to -13, where a bare cast would give -12.
int BG_ShockSecondsToMsec(const dvar_s* dvar)
{
    return static_cast<int>(std::floor(1000.0f * dvar->current.value + 0.5f));
}

// The record's alias members hold 63 characters and a terminator; a longer value is cut there.
void BG_ShockCopyAlias(char (&dest)[BG_SHOCK_ALIAS_LEN], const dvar_s* dvar)
{
    // The parameter is a reference to an array, so sizeof gives the full 64 bytes and not the size
    // of a pointer.
    I_strncpyz(dest, dvar->current.string, sizeof(dest));
}
} // namespace

bool BG_LoadShellShockDvars(const char* name)
{
    // The folder and extension take 12 characters, which leaves 51 for the name.
    char path[BG_SHOCK_PATH_LEN];
    Com_sprintf(path, sizeof(path), "shock/%s.shock", name);
    const char* fileName = path;
    RawTextScope file{Com_LoadRawTextFile(path)};
    if (!file.text)
    {
        Com_PrintError(CON_CHANNEL_PLAYERWEAP, "couldn't open '%s'.\n", path);
        // The name handed to the parser must follow the text actually used, so it switches
        // together with the fallback.
        fileName = BG_DEFAULT_SHOCK_PATH;
        file.text = Com_LoadRawTextFile(BG_DEFAULT_SHOCK_PATH);
        if (!file.text)
        {
            Com_PrintError(CON_CHANNEL_PLAYERWEAP,
                           "couldn't open 'shock/default.shock'. This is a default shock file that you "
                           "should have.\n");
            // The parser hasn't run at this point, so the shock variables still hold whatever the
            // previous load left.
            return false;
        }
    }

    return BG_LoadShellShockDvarsFromText(file.text, fileName);
}

bool BG_LoadShellShockDvarsFromText(const char* text, const char* fileName)
{
    // Sized for the largest bus count, but only the first 27 + busCount entries are filled and
    // passed on. With 5 buses that is 32.
    const char* names[BG_SHOCK_FIXED_DVARS + BG_SHOCK_BUS_MAX];
    bool isOptional[BG_SHOCK_FIXED_DVARS + BG_SHOCK_BUS_MAX];
    std::copy(std::begin(bgShockDvarNames), std::end(bgShockDvarNames), names);
    std::fill_n(isOptional, BG_SHOCK_FIXED_DVARS, false);
    const int busCount = BG_ShockBusCount();
    for (int bus = 0; bus < busCount; ++bus)
    {
        names[BG_SHOCK_FIXED_DVARS + bus] = bgShockChannelNames[bus];
        // The same bus index picks the name here and the variable in bg_shock_volume, so both
        // arrays must keep the same order.
        isOptional[BG_SHOCK_FIXED_DVARS + bus] = true;
    }
    return Com_LoadDvarsFromBufferOptional(names, isOptional, BG_SHOCK_FIXED_DVARS + busCount, text,
                                           fileName);
}

// Reads only the current values of the variables, so it must follow a successful load to reflect a
// file.
void BG_SetShellShockParmsFromDvars(shellshock_parms_t* parms)
{
    parms->screenBlend.blurredEffectTime = BG_ShockSecondsToMsec(bg_shock_screenBlurBlendTime);
    parms->screenBlend.blurredFadeTime = BG_ShockSecondsToMsec(bg_shock_screenBlurBlendFadeTime);
    parms->screenBlend.flashShotFadeTime = BG_ShockSecondsToMsec(bg_shock_screenFlashShotFadeTime);
    parms->screenBlend.flashWhiteFadeTime = BG_ShockSecondsToMsec(bg_shock_screenFlashWhiteFadeTime);
    parms->screenBlend.type = static_cast<ShockViewTypes>(bg_shock_screenType->current.integer);

    parms->view.fadeTime = BG_ShockSecondsToMsec(bg_shock_viewKickFadeTime);
    // The period is in seconds and the rate per millisecond: 0.5 s gives 0.001 / 0.5 = 0.002. The
    // lower bound on the period prevents a division by zero and caps the rate at 1.
    parms->view.kickRate = 0.001f / std::max(bg_shock_viewKickPeriod->current.value, 0.001f);
    parms->view.kickRadius = bg_shock_viewKickRadius->current.value;

    parms->sound.affect = bg_shock_sound->current.enabled;
    BG_ShockCopyAlias(parms->sound.loop, bg_shock_soundLoop);
    BG_ShockCopyAlias(parms->sound.loopSilent, bg_shock_soundLoopSilent);
    BG_ShockCopyAlias(parms->sound.end, bg_shock_soundEnd);
    BG_ShockCopyAlias(parms->sound.endAbort, bg_shock_soundEndAbort);
    parms->sound.fadeInTime = BG_ShockSecondsToMsec(bg_shock_soundFadeInTime);
    parms->sound.fadeOutTime = BG_ShockSecondsToMsec(bg_shock_soundFadeOutTime);
    parms->sound.loopFadeTime = BG_ShockSecondsToMsec(bg_shock_soundLoopFadeTime);
    parms->sound.loopEndDelay = BG_ShockSecondsToMsec(bg_shock_soundLoopEndDelay);
    parms->sound.modEndDelay = BG_ShockSecondsToMsec(bg_shock_soundModEndDelay);
    BG_ShockCopyAlias(parms->sound.roomtype, bg_shock_soundRoomType);
    parms->sound.drylevel = bg_shock_soundDryLevel->current.value;
    parms->sound.wetlevel = bg_shock_soundWetLevel->current.value;
    const int busCount = BG_ShockBusCount();
    // Entries from busCount upwards aren't written and keep what the record held before.
    for (int bus = 0; bus < busCount; ++bus)
        parms->sound.busVolume[bus] = std::clamp(bg_shock_volume[bus]->current.value, 0.0f, 1.0f);

    parms->lookControl.affect = bg_shock_lookControl->current.enabled;
    parms->lookControl.fadeTime = BG_ShockSecondsToMsec(bg_shock_lookControl_fadeTime);
    parms->lookControl.maxPitchSpeed = bg_shock_lookControl_maxpitchspeed->current.value;
    parms->lookControl.maxYawSpeed = bg_shock_lookControl_maxyawspeed->current.value;
    parms->lookControl.mouseSensitivity = bg_shock_lookControl_mousesensitivityscale->current.value;

    parms->movement.affect = bg_shock_movement->current.enabled;
}

shellshock_parms_t* BG_GetShellshockParms(int index)
{
    return &bg_shellshockParms[index];
}

bool BG_SaveShellShockDvars(const char* name)
{
    return true;
}

bool BG_ShellshockAffectsMovement(const playerState_s* ps)
{
    // The index comes back from saves and snapshots: one that names no slot is no shock.
    unsigned int index = (unsigned int)ps->shellshockIndex;
    // The cast to unsigned lets one comparison reject both ends: -1 becomes a huge number and
    // fails just as 16 does. The test must come first, because the slot lookup doesn't check its
    // index.
    return index < BG_SHELLSHOCK_SLOTS && BG_GetShellshockParms((int)index)->movement.affect;
}
