// Pointer filtering: the tapered average, the inertial blend, the cross-fade after a drop-out, the fade
// to the centre, the light-gun calibration, and the fifteen presets of the filter's variables.
#pragma once

#include <cstdint>

struct GamePad;

struct WiiFilterPreset
{
    bool DPD_FilterEnabled;
    bool DPD_DualBandEnabled;
    float DPD_FilterStrength;
    float DPD_Smoothness;
    float DPD_TaperFalloff;
    int DPD_NumSamples;
    bool KPAD_Tightened;
    bool KPAD_AimModeEnabled;
    float KPAD_PointingScale;
    float KPAD_PosPlayRadius;
    float KPAD_PosSens;
};

enum WiiFilterPresetIndex
{
    FILTER_NONE = 0,
    FILTER_DEFAULT = 1,
    FILTER_MENU = 2,
    FILTER_ADS = 3,
    FILTER_PRECISION = 4,
    FILTER_SCOPE = 5,
    FILTER_HIGH_SENS = 6,
    FILTER_MED_SENS = 7,
    FILTER_LOW_SENS = 8,
    FILTER_60_FPS = 9,
    FILTER_30_FPS = 10,
    FILTER_20_FPS = 11,
    FILTER_ZAPPER = 12,
    FILTER_DYN_RES_HIP = 13,
    FILTER_DYN_RES_ADS = 14,
    NUM_FILTER_PRESETS = 15,
};

// OS ticks of the spans the filter uses.
constexpr uint64_t DPD_TRANSITION_TIME = 60750000;
constexpr uint64_t ANTI_SPIN_TIME = 72900000;
constexpr uint64_t ANTI_SPIN_TIME_SHORT = 12150000;

extern WiiFilterPreset g_WiiFilterPresets[NUM_FILTER_PRESETS];
extern float sx[2], sy[2], fx[2], fy[2];
extern int gRevolutionHasValidInput[2];
extern float g_WiiX, g_WiiY;
// The names of curWiiFilterPreset, null-terminated.
extern const char* g_wiiFilterPresetNames[];

void ProcessDPD(int port);
bool CheckForValidInput(int port);
void InitFilterPresets();
void Wii_SelectFilterPreset(WiiFilterPresetIndex index);
void Wii_DefaultFilterPreset();

void DPD_Filter(GamePad* pad, float& fltr_x, float& fltr_y, float& cd_x, float& cd_y, float& stateX,
                float& stateY, float& fx, float& fy);
void DPD_LowPassFilter(GamePad* pad, float& x, float& y);
void DPD_Preconditioning(float x, float y, float& outX, float& outY);
void DPD_InertialBlend(float& rx, float& ry, float& sx, float& sy);
void DPD_Postconditioning(float& fx, float& fy, float& sx, float& sy);
void DPD_ConditionRawSignal(GamePad* pad, float& sx, float& sy, float& fx, float& fy);
float DPD_Lerp(float t, float a, float b);
void DPD_ZapperCorrection(GamePad* pad);
void DPD_BuddyZapperCorrection(GamePad* pad);

#ifdef BRANDVELL_TEST_HOOKS
void DPD_ResetForTest();
#endif
