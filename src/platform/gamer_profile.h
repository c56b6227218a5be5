// Profile settings: the per-controller record that input and sound read every frame, and the player's
// own console variables, reset, loaded from and written to the active player profile.
#pragma once

constexpr int GAMER_PROFILE_CONTROLLERS = 2;
constexpr int GAMER_PROFILE_BLOB_SIZE = 8192;

struct GamerSettingState
{
    bool isProfileLoggedIn;
    bool invertPitch;
    float viewSensitivity;
    float snd_volume;
    unsigned char localBlobBuffer[GAMER_PROFILE_BLOB_SIZE];
};

enum profileWriteState_t
{
    PROFILE_NO_WRITE = 0,
    PROFILE_WRITE_IF_CHANGED = 1,
};

extern GamerSettingState gamerSettings[GAMER_PROFILE_CONTROLLERS];

GamerSettingState* GamerProfile_GetProfileSettings(int controllerIndex);
bool GamerProfile_IsProfileLoggedIn(int controllerIndex);
bool GamerProfile_WasErrorOnRead(int controllerIndex);
void GamerProfile_ResetDvarsFromList(const char** names);
void GamerProfile_ResetCommonDvars();
void GamerProfile_ResetXProfileDvars();
void GamerProfile_ResetSPDvars();
void DebugReportProfileDVars(const char* title);
void GamerProfile_ExecControllerBindings(int controllerIndex);
void GamerProfile_UpdateDvarsFromProfile(int controllerIndex);
void GamerProfile_UpdateProfileFromDvars(int controllerIndex, profileWriteState_t writeState);
void GamerProfile_ResetProfileDvars(int controllerIndex);
void GamerProfile_InitAllProfiles();
void GamerProfile_LogInProfile(int controllerIndex);
void GamerProfile_LogOutProfile(int controllerIndex);
