// The home-button menu stand-in: it checks that it is created before use and picks the button a test (or
// by default the return to the game) asked for.
#include "host/hbm/hbm.h"
#include "host/hbm/hbm_control.h"

#include "host/os/os.h"

namespace
{
// Plays the part of the menu from settings made ahead: HBMHostSelect leaves a button and a frame
// count, HBMCreate starts a run, and HBMCalc counts its frames until the button is due. The choice
// then stays put for HBMGetSelectBtnNum, even after HBMDelete, until the next creation or test
// reset. The statistics add up over runs.
HBMHostStats g_stats;
bool g_created;
int g_selectButton = HBM_SELECT_HOMEBTN;
int g_selectAfterFrames = 1;
int g_framesThisRun;
int g_chosen = HBM_SELECT_NULL;
} // namespace

void HBMHostSelect(int button, int frames)
{
    g_selectButton = button;
    // HBMCalc counts a frame before comparing, so 1 is the earliest frame that can choose.
    g_selectAfterFrames = frames < 1 ? 1 : frames;
}

const HBMHostStats& HBMHostGetStats()
{
    return g_stats;
}

void HBMHostResetForTest()
{
    g_stats = {};
    g_created = false;
    g_selectButton = HBM_SELECT_HOMEBTN;
    g_selectAfterFrames = 1;
    g_framesThisRun = 0;
    g_chosen = HBM_SELECT_NULL;
}

void HBMCreate(const HBMDataInfo* info)
{
    if (!info || !info->layoutBuf || !info->msgBuf || !info->configBuf || !info->mem)
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "HBMCreate: missing data");
    g_created = true;
    // Only the run's own state restarts; the button and delay set by HBMHostSelect hold for later
    // runs too.
    g_framesThisRun = 0;
    g_chosen = HBM_SELECT_NULL;
    g_stats.region = info->region;
    ++g_stats.creates;
}

void HBMDelete()
{
    g_created = false;
    ++g_stats.deletes;
}

void HBMInit()
{
    if (!g_created)
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "HBMInit before HBMCreate");
}

int HBMCalc(const HBMControllerData* controllers)
{
    if (!g_created)
        OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "HBMCalc before HBMCreate");
    ++g_stats.frames;
    g_stats.remotes = 0;
    for (const HBMKPadData& con : controllers->wiiCon)
        g_stats.remotes += con.kpad != nullptr;
    // Once a button is chosen the count stops. With a delay of 3, two calls return -1 and the
    // third the button.
    if (g_chosen == HBM_SELECT_NULL && ++g_framesThisRun >= g_selectAfterFrames)
        g_chosen = g_selectButton;
    return g_chosen;
}

void HBMDraw()
{
    ++g_stats.draws;
}

int HBMGetSelectBtnNum()
{
    return g_chosen;
}

void HBMSetAdjustFlag(bool wide)
{
    g_stats.wide = wide;
}

void HBMStartBlackOut()
{
    ++g_stats.blackOuts;
}

void HBMCreateSound(void* soundData, void* memBuf, uint32_t memSize)
{
    g_stats.soundLive = true;
}

void HBMDeleteSound()
{
    g_stats.soundLive = false;
}

void HBMUpdateSound() {}
