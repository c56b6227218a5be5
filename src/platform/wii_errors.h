// System error screens, reset and the home-button menu: the game stops behind the loader's message while
// a system error is up, a reset or power request leaves the game, and the home button opens the menu.
#pragma once

#include "host/hbm/hbm.h"
#include "host/kpad/kpad.h"
#include "host/os/os.h"

#include <cstdint>

enum WiiError
{
    WII_NO_ERROR = 0,
    WII_NO_DISC = 1,
    WII_WRONG_DISC = 2,
    WII_DISC_RETRY = 3,
    WII_DISC_FATAL = 4,
    WII_NAND_CORRUPT = 5,
    WII_NAND_NOSPACE = 6,
    WII_NAND_FAILED = 7,
    WII_NAND_UNKNOWN = 8,
    WII_RESET = 9,
};

// A timed 0-to-1-to-0 ramp.
class Fader
{
  public:
    Fader() = default;
    virtual ~Fader() = default;
    virtual void Start(float total, float fadeIn, float fadeOut);
    virtual void Tick();
    float GetFadeValue() const;

    float totalTime = -1.0f; // seconds; -1 when never started
    OSTime timer = 0;
    float elapsed = 0.0f;
    float fadeInTime = 0.0f;
    float fadeOutTime = 0.0f;
};

// A fader that fades the sound out with it and keeps sound running while it ticks.
class SoundFader : public Fader
{
  public:
    void Start(float total, float fadeIn, float fadeOut) override;
    void Tick() override;
};

constexpr int HBM_KPAD_CHANNELS = 4;
constexpr int HBM_KPAD_READS = 16;
constexpr uint32_t HBM_MEM_SIZE = 524288;
constexpr uint32_t HBM_SOUND_MEM_SIZE = 100096;
constexpr unsigned long WII_SIMPLE_DRAW_RENDER_WORK = 1992294; // bytes taken from the render-work ring

class HomeButtonMenu
{
  public:
    static void Init();
    static void Update();
    static void Loop();
    static void Draw(bool drawHBM);
    static void DrawUnavailable();
    static void* ReadDvdFile(const char* path, unsigned long* size);
    static void StoreKPADParams();
    static void RestoreKPADParams();

    static bool inited;
    static int suspended;
    static bool displayingUnavailable;
    static HBMDataInfo hbmInfo;
    static HBMControllerData hbmConData;
    static void* soundArchive;
    static Fader hbmFader;
    static KPADStatus sKpads[HBM_KPAD_CHANNELS][HBM_KPAD_READS];
    static float kpadParamPosRadius, kpadParamPosSensitivity;
    static float kpadParamHoriRadius, kpadParamHoriSensitivity;
    static float kpadParamDistRadius, kpadParamDistSensitivity;
    static float kpadParamAccRadius, kpadParamAccSensitivity;
    static uint32_t lastReadDvdFileAllocSize;
};

void WiiHandleErrors();
void WiiDisplayError();
[[noreturn]] void WiiReset(bool ipl, bool fadeout);
void WiiShutdown();
void SuspendThreadsForExceptions();
void ResumeThreadsForExceptions();
void WiiSavePersistentState();
void WiiLoadPersistentState();
void HBM_Suspend();
void HBM_Resume();
// A map load forbids the menu from the server's spawn until the client's downloads are complete, or until
// a shutdown cuts the load short: one suspension, however often either end comes (a shutdown after the
// downloads, a spawn over a load in progress).
void HBM_SuspendForMapLoad();
void HBM_ResumeAfterMapLoad();
void HBM_Update();
void HBM_DrawUnavailable();

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the error state of earlier calls, the menu's state and the drawing class's nesting.
void WiiErrors_ResetForTest();
#endif
