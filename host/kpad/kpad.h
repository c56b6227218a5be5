// The processed-sample library of the remotes as the module sees it: up to 16 samples a read, newest
// first, with buttons, pointer, horizon, acceleration and the extension's sticks, and the smoothing
// parameters the game sets.
#pragma once

#include <cstdint>

struct KPADVec2
{
    float x, y;
};

struct KPADVec3
{
    float x, y, z;
};

// Device types of a sample.
constexpr uint8_t KPAD_DEV_CORE = 0;    // the remote alone
constexpr uint8_t KPAD_DEV_NUNCHUK = 1; // the remote with a nunchuk
constexpr uint8_t KPAD_DEV_CLASSIC = 2; // the classic controller
constexpr uint8_t KPAD_DEV_NOT_FOUND = 253;

constexpr int KPAD_MAX_READ_BUFS = 16;
// The remotes report 200 samples a second.
constexpr int KPAD_SAMPLE_PERIOD_MS = 5;

struct KPADStatus
{
    uint32_t hold;    // held buttons
    uint32_t trig;    // newly pressed since the sample before
    uint32_t release; // newly released since the sample before
    KPADVec3 acc;     // the remote's acceleration in g
    KPADVec2 pos;     // the pointer, x right and y down, about -1..1
    KPADVec2 horizon; // y is the sine of the remote's roll
    uint8_t dev_type;
    int8_t dpd_valid_fg; // 1 or 2 while the pointer sees the sensor bar
    union
    {
        struct
        {
            KPADVec2 stick;
            KPADVec3 acc;
        } fs; // nunchuk
        struct
        {
            KPADVec2 lstick;
            KPADVec2 rstick;
        } cl; // classic controller
    } ex_status;
};

void KPADInit();
void KPADReset();
// Fills up to `length` samples taken since the previous read, newest first; returns how many.
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length);

void KPADSetPosParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
void KPADSetPosPlayMode(int32_t chan, int32_t mode);
void KPADSetHoriPlayMode(int32_t chan, int32_t mode);
void KPADSetDistPlayMode(int32_t chan, int32_t mode);
void KPADSetAccPlayMode(int32_t chan, int32_t mode);
void KPADEnableAimingMode(int32_t chan);
void KPADDisableAimingMode(int32_t chan);
