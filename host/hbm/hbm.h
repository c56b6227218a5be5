// The home-button menu library: created over the layout, sound-effect, message and configuration files the
// game reads for it, then run a frame at a time until the player picks a button.
#pragma once

#include <cstdint>

struct KPADStatus;

struct HBMKPadData
{
    KPADStatus* kpad; // the channel's newest pointer-remote status, or null
    float pos[2];
    uint32_t use_devtype;
};

struct HBMControllerData
{
    HBMKPadData wiiCon[4];
};

typedef int (*HBMSoundCallback)(int event, int num);

struct HBMDataInfo
{
    void* layoutBuf;
    void* spkSeBuf;
    void* msgBuf;
    void* configBuf;
    uint32_t configBufSize;
    void* mem;
    uint32_t memSize;
    void* pAllocator;
    HBMSoundCallback sound_callback;
    int backFlag;
    int region;
    int cursor;
    float adjust[2];
    float frameDelta;
};

// Buttons of the menu: 0 back to the game, 1 the system menu, 2 reset.
enum
{
    HBM_SELECT_NULL = -1,
    HBM_SELECT_HOMEBTN = 0,
    HBM_SELECT_BTN1 = 1,
    HBM_SELECT_BTN2 = 2,
};

void HBMCreate(const HBMDataInfo* info);
void HBMDelete();
void HBMInit();
// Advances the menu by one frame; a negative value while nothing is chosen yet.
int HBMCalc(const HBMControllerData* controllers);
void HBMDraw();
int HBMGetSelectBtnNum();
void HBMSetAdjustFlag(bool wide);
void HBMStartBlackOut();
void HBMCreateSound(void* soundData, void* memBuf, uint32_t memSize);
void HBMDeleteSound();
void HBMUpdateSound();
