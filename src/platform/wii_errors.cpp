// System error screens, reset and the home-button menu. Once per main-loop iteration (and inside long
// waits) WiiHandleErrors freezes the game behind the loader's message while a system error is up, checks
// the disc and resumes everything when it clears, turns a reset into a restart, and runs the home-button
// menu.
#include "platform/wii_errors.h"

#include "client/client.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "database/database.h"
#include "host/dvd/dvd.h"
#include "host/kpad/kpad.h"
#include "host/loader/loader.h"
#include "host/loader/wii_simple_draw.h"
#include "host/sc/sc.h"
#include "host/vi/vi.h"
#include "host/wpad/wpad.h"
#include "platform/gpad.h"
#include "platform/input.h"
#include "platform/kes/kes.h"
#include "platform/sys_main.h"
#include "platform/sys_services.h"
#include "render/render.h"
#include "render_back/render_back.h"
#include "sound/sound.h"
#include "vrx/vrx.h"

#include <cstring>

namespace
{
// Set while WiiHandleErrors runs past its re-entry check, so a call made from inside one of its
// own waits returns early.
bool bInHandleErrors;
// The error seen by the previous pass. WiiHandleErrors compares it with gCurrentError: 0 before
// and nonzero now means an error has just come up, the reverse means it has just cleared.
int last_error;
bool old_reset;
bool old_resetTaken; // old_reset holds the first call's copy
bool wasSoundPaused;
// Volatile because the drive's callback writes it while CheckDiscAfterError polls it in a loop.
volatile bool sDiskErrorCheckDone;
// -1 means no answer yet; WiiReset polls for any other value.
volatile int32_t sCheckDiskReturn = -1;
// Keeps HomeButtonMenu::Update from starting again while the menu loop it called is still running.
bool s_hbmUpdating;
bool s_hbmWasSoundPaused;

// Any result ends the wait, a failed seek included; the drive's state is read separately
// afterwards.
void DiskErrorCheckCallback(int32_t result, DVDFileInfo* fileInfo)
{
    sDiskErrorCheckDone = true;
}

void CheckDiskCallback(int32_t result, DVDCommandBlock* block)
{
    sCheckDiskReturn = result;
}

// A range test, so it holds only while the NAND codes stay consecutive between these two
// enumerators.
bool IsNandError(int error)
{
    return error >= WII_NAND_CORRUPT && error <= WII_NAND_UNKNOWN;
}

void StopRemoteRumbles()
{
    GPad_StopRumbles(0);
    GPad_StopRumbles(1);
}

void ClearScreen()
{
    WiiSimpleDraw::BeginFrame();
    WiiSimpleDraw::DrawFullscreenQuad(WiiSimpleDraw::clrBlack);
    WiiSimpleDraw::EndFrame();
}

// Seeks the disc's banner file and waits until the drive answers or a new error comes up.
void CheckDiscAfterError()
{
    // Cleared before the seek is issued, since the callback may run at any moment after that.
    sDiskErrorCheckDone = false;
    DVDFileInfo file;
    if (!DVDOpen("/opening.bnr", &file))
        return;
    if (DVDSeekAsyncPrio(&file, 0, DiskErrorCheckCallback, 0))
    {
        // The second condition ends the wait when another error is raised while the seek is still
        // pending.
        while (!sDiskErrorCheckDone && gCurrentError == 0)
            Sys_Sleep(10);
    }
    // A seek still queued is taken back before the file record goes away.
    if (!sDiskErrorCheckDone)
        DVDCancelAsync(&file.cb, nullptr);
    DVDClose(&file);
}

// Gives the opacity at time e: a ramp up, a plateau at 1, a ramp down, then 0. With total 1.5 and
// both fades 0.25, e = 0.125 gives 0.5, e = 1 gives 1 and e = 1.375 gives 0.5. A fade-in of 0 is
// not divided by, because e < 0 fails for any elapsed time from 0 up.
float FadeValue(float e, float total, float fadeIn, float fadeOut)
{
    if (e > total)
        return 0.0f;
    if (e < fadeIn)
        return e / fadeIn;
    if (e > total - fadeOut)
        return (total - e) / fadeOut;
    return 1.0f;
}

// Allocator handed to Kes_ReadFile. It notes the size asked for, which is how
// HomeButtonMenu::ReadDvdFile later learns how big the block is.
void* ReadDvdFileAlloc(int size)
{
    HomeButtonMenu::lastReadDvdFileAllocSize = static_cast<uint32_t>(size);
    return WiiSimpleDraw::Alloc(static_cast<unsigned long>(size));
}

void UnmuteMovie()
{
    if (R_Cinematic_IsStarted())
        R_Cinematic_EnableSound(true);
}

void MuteMovie()
{
    if (R_Cinematic_IsStarted())
        R_Cinematic_EnableSound(false);
}
} // namespace

// ---- faders ----------------------------------------------------------------------------------------

void Fader::Start(float total, float fadeIn, float fadeOut)
{
    timer = OSGetTime();
    totalTime = total;
    fadeInTime = fadeIn;
    fadeOutTime = fadeOut;
    elapsed = 0.0f;
}

void Fader::Tick()
{
    // The subtraction is done on whole ticks and the division in double; turning the raw clock
    // into a float first would lose the small differences a fade depends on.
    elapsed =
        static_cast<float>(static_cast<double>(OSGetTime() - timer) / static_cast<double>(OS_TIMER_CLOCK));
}

float Fader::GetFadeValue() const
{
    return FadeValue(elapsed, totalTime, fadeInTime, fadeOutTime);
}

// Starts the timer and the sound fade together, so picture and sound go down over the same
// stretch.
void SoundFader::Start(float total, float fadeIn, float fadeOut)
{
    Fader::Start(total, fadeIn, fadeOut);
    SND_FadeOut();
}

// Drives the sound system by hand as well as the timer, because the fade loop in WiiReset does not
// return to the main loop between frames.
void SoundFader::Tick()
{
    SND_PlayFXSounds();
    SND_UpdateLoopingSounds();
    SND_Update();
    Fader::Tick();
}

// ---- the loader's drawing class: the module's part -------------------------------------------------

int WiiSimpleDraw::nested;
unsigned long WiiSimpleDraw::allocTotalBytes;
bool WiiSimpleDraw::pmemAllocInited;
const char* WiiSimpleDraw::pmemAllocName;

// Hands out 32-byte aligned blocks that are not freed one by one. The running total includes the
// current request, so the block that brings it up to WII_SIMPLE_DRAW_RENDER_WORK already comes
// from the PMem phase, and so do all later ones until the outermost Init sets the total back to 0.
void* WiiSimpleDraw::Alloc(unsigned long size)
{
    allocTotalBytes += size;
    // The ring refuses a block that would lie over work the pipe has not read; it then comes from the
    // drawing's own phase, as every block does once the ring's share is spent.
    if (allocTotalBytes < WII_SIMPLE_DRAW_RENDER_WORK)
    {
        if (void* block = vrxRenderAllocNoStall(size, 32))
            return block;
    }
    if (!pmemAllocInited)
    {
        // The first fallback block opens the phase. A phase already open at this end of PMem is
        // closed first and its name kept, so that Done can reopen it.
        pmemAllocName = PMem_GetAllocName(1);
        if (pmemAllocName)
            PMem_EndAlloc(pmemAllocName, 1);
        PMem_BeginAlloc("WiiSimpleDraw", 1, TRACK_MISC);
        pmemAllocInited = true;
    }
    return PMem_AllocNamed(static_cast<unsigned>(size), 32, 1, 1, "Alloc", TRACK_KX);
}

// Calls nest: only the outermost one switches to GX and resets the allocation state, and each
// needs its own Done.
void WiiSimpleDraw::Init()
{
    if (nested == 0)
    {
        allocTotalBytes = 0;
        SetAllocator(Alloc);
        Wii_SwitchToGX();
        InitFont();
        pmemAllocInited = false;
        pmemAllocName = nullptr;
    }
    ++nested;
}

void WiiSimpleDraw::Done()
{
    // An extra Done is harmless here, and WiiReset relies on that when it calls Done twice.
    if (nested <= 0)
        return;
    if (--nested > 0)
        return;
    // Runs for the outermost Done only. Everything Alloc took from the phase is gone after this,
    // so users of such blocks must be shut down first. The earlier phase is resumed once this one
    // has been ended and freed.
    if (pmemAllocInited)
    {
        PMem_EndAlloc("WiiSimpleDraw", 1);
        PMem_Free("WiiSimpleDraw", 1);
        if (pmemAllocName)
            PMem_ResumeAlloc(pmemAllocName, 1, TRACK_MISC);
        pmemAllocInited = false;
    }
    Wii_SwitchFromGX();
}

// ---- error screens and reset -----------------------------------------------------------------------

void SuspendThreadsForExceptions()
{
    for (unsigned slot = THREAD_CONTEXT_SERVER; slot <= THREAD_CONTEXT_TEXTURE_STREAM; ++slot)
        Sys_SuspendThread(slot);
    // THREAD_CONTEXT_BACKEND gets its own suspend call 33 ms after the loop, which leaves time for
    // work handed over by the threads just stopped.
    Sys_Sleep(33);
    Sys_SuspendThread(THREAD_CONTEXT_BACKEND);
}

void ResumeThreadsForExceptions()
{
    Sys_ResumeOtherThreads();
}

// Draws one frame of the message; WiiHandleErrors calls it on each pass while the error lasts. It
// needs the drawing opened by WiiSimpleDraw::Init, and its menu suspension is balanced before it
// returns.
void WiiDisplayError()
{
    if (gCurrentError == 0)
        return;
    HBM_Suspend();
    StopRemoteRumbles();
    WiiSimpleDraw::BeginFrame();
    WiiSimpleDraw::DrawFullscreenQuad(WiiSimpleDraw::clrBlack);
    WiiSysMessage(static_cast<int>(gCurrentError));
    WiiSimpleDraw::EndFrame();
    HBM_Resume();
}

// Takes the retrace callback away first, so that it cannot fire into services that are being shut
// down below it.
void WiiShutdown()
{
    VISetPostRetraceCallback(nullptr);
    Kes_Shutdown();
    if (gResetFadeSound)
        SND_Shutdown();
    GPad_ShutdownAll();
    // Video settings take effect at a retrace after VIFlush, so without the wait the program could
    // move on with the last picture still showing.
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
}

// Does not come back to its caller: it ends in a power-off, the system menu or a restart. That is
// why callers put nothing after it for the case where it runs.
void WiiReset(bool ipl, bool fadeout)
{
    if (fadeout)
    {
        // Captures the picture now on screen, which the fade below draws again at falling opacity.
        WiiSimpleDraw::Init();
        WiiSimpleDraw::CaptureFrameBuffer();
    }
    // Must be set before the request, or a quick answer from the callback would be overwritten and
    // the wait would not end.
    sCheckDiskReturn = -1;
    DVDCommandBlock block{};
    if (DVDCheckDiskAsync(&block, CheckDiskCallback))
    {
        while (sCheckDiskReturn == -1)
            Sys_Sleep(1);
    }
    // Only an answer of 0 counts as a bad disc. If the check could not be queued the value is
    // still -1 and the restart goes ahead.
    bool discBad = sCheckDiskReturn == 0;
    Sys_CancelOtherThreads();
    StopRemoteRumbles();
    if (fadeout)
    {
        SoundFader fader;
        // With a total and a fade-out of 0.5 and no fade-in, the opacity starts at 1, is 0.5 after
        // a quarter of a second and reaches 0 at half a second.
        fader.Start(0.5f, 0.0f, 0.5f);
        while (fader.elapsed <= 0.5f)
        {
            WiiSimpleDraw::BeginFrame();
            WiiSimpleDraw::DrawCapturedFrame(fader.GetFadeValue());
            WiiSimpleDraw::EndFrame();
            fader.Tick();
        }
        // Two calls cover both ways in. Coming from a cleared error the nesting is 2, one from
        // WiiHandleErrors and one from above; for a plain reset it is 1 and the second call does
        // nothing.
        WiiSimpleDraw::Done();
        WiiSimpleDraw::Done();
    }
    WiiShutdown();
    // The order sets the priority: power-off wins over the menu, and the menu over a restart. A
    // bad disc leads to the menu too, since a restart needs a readable disc.
    if (gPowerOff)
        OSShutdownSystem();
    if (ipl || discBad)
        OSReturnToMenu();
    OSRestart(0);
}

// Works on changes between passes: a new error suspends the threads, pauses sound and opens the
// drawing; a lasting one just redraws its message; a cleared one checks the disc and undoes the
// setup in the last block.
void WiiHandleErrors()
{
    // The screens, the menu and the thread suspension are the main thread's: a wait on another thread
    // that called in would suspend itself and never come back.
    if (!Sys_IsMainThread())
        return;
    if (!old_resetTaken)
    {
        old_reset = gOKToReset;
        old_resetTaken = true;
    }
    // Runs before the re-entry check, so the menu is also updated on nested calls; it has a guard
    // of its own.
    HBM_Update();
    if (bInHandleErrors)
        return;
    bInHandleErrors = true;
    // The destructor clears the flag on each of the returns below; a return that left it set would
    // shut error handling off for good.
    struct Guard
    {
        ~Guard() { bInHandleErrors = false; }
    } guard;

    if (gCurrentError == WII_RESET)
    {
        // While gOKToReset is false the request is left in gCurrentError, so a later pass can take
        // it up.
        if (gOKToReset)
            WiiReset(false, true);
        last_error = gCurrentError;
        return;
    }
    // The test on last_error makes the setup run once per error. A second run would pause the
    // sound again and record it as already paused, and it would stay silent afterwards.
    if (gCurrentError != 0 && last_error == 0)
    {
        SuspendThreadsForExceptions();
        MuteMovie();
        wasSoundPaused = SND_PauseAllSounds() != 0;
        if (gCurrentError >= WII_DISC_FATAL && gCurrentError <= WII_NAND_NOSPACE)
        {
            old_reset = gOKToReset;
            gOKToReset = false;
        }
        WiiSimpleDraw::Init();
    }
    WiiDisplayError();
    if (gCurrentError == 0 && last_error != 0)
    {
        CheckDiscAfterError();
        if (gCurrentError == WII_RESET)
            WiiReset(false, true);
        // The drive's present state replaces the error value, except for a NAND error that came up
        // during the check, which the drive status knows nothing about and would wipe out.
        if (!IsNandError(gCurrentError))
            gCurrentError = DVDStatusToError(DVDGetDriveStatus());
        // Something is still wrong, so the threads stay suspended, the sound paused and the
        // drawing open. As last_error stays nonzero, the next pass shows the new message without
        // repeating the setup.
        if (gCurrentError != 0)
        {
            last_error = gCurrentError;
            return;
        }
        ClearScreen();
        // Balances the Init made when the error came up; it has to run before the threads go on,
        // as it switches back from GX.
        WiiSimpleDraw::Done();
        if (last_error == WII_DISC_FATAL)
            gOKToReset = old_reset;
        if (gCurrentError == WII_RESET && gOKToReset)
            WiiReset(false, true);
        UnmuteMovie();
        // Sound that was paused before the error stays paused.
        if (!wasSoundPaused)
            SND_UnpauseAllSounds();
        ResumeThreadsForExceptions();
    }
    last_error = gCurrentError;
}

// Copies the dvar to a global, and WiiLoadPersistentState copies it back on any invocation but the
// first. Both do nothing if the dvar is not registered.
void WiiSavePersistentState()
{
    if (const dvar_s* status = Dvar_FindVar("wii_nandStatus"))
        gNANDStatus = status->current.integer;
}

void WiiLoadPersistentState()
{
    if (IsFirstInvocation())
        return;
    if (const dvar_s* status = Dvar_FindVar("wii_nandStatus"))
        Dvar_SetInt(status, gNANDStatus);
}

// ---- the home-button menu --------------------------------------------------------------------------

bool HomeButtonMenu::inited;
// A count, not a flag: above 0, a home press shows the not-available icon instead of opening the
// menu.
int HomeButtonMenu::suspended;
bool HomeButtonMenu::displayingUnavailable;
HBMDataInfo HomeButtonMenu::hbmInfo;
HBMControllerData HomeButtonMenu::hbmConData;
void* HomeButtonMenu::soundArchive;
Fader HomeButtonMenu::hbmFader;
KPADStatus HomeButtonMenu::sKpads[HBM_KPAD_CHANNELS][HBM_KPAD_READS];
float HomeButtonMenu::kpadParamPosRadius;
float HomeButtonMenu::kpadParamPosSensitivity;
float HomeButtonMenu::kpadParamHoriRadius;
float HomeButtonMenu::kpadParamHoriSensitivity;
float HomeButtonMenu::kpadParamDistRadius;
float HomeButtonMenu::kpadParamDistSensitivity;
float HomeButtonMenu::kpadParamAccRadius;
float HomeButtonMenu::kpadParamAccSensitivity;
uint32_t HomeButtonMenu::lastReadDvdFileAllocSize;

namespace
{
bool s_mapLoadSuspended = false; // the map load's one suspension is held
} // namespace

void HBM_Suspend()
{
    ++HomeButtonMenu::suspended;
}

// Each resume must match an earlier HBM_Suspend; one too many stops the game with an error, since
// a negative count would cancel out somebody else's later suspension.
void HBM_Resume()
{
    if (--HomeButtonMenu::suspended < 0)
        Sys_Error("HomeButtonMenu::suspended < 0");
}

// Can be called repeatedly: two calls here followed by one HBM_ResumeAfterMapLoad take the count
// 0, 1, 1, 0.
void HBM_SuspendForMapLoad()
{
    if (s_mapLoadSuspended)
        return;
    s_mapLoadSuspended = true;
    HBM_Suspend();
}

void HBM_ResumeAfterMapLoad()
{
    if (!s_mapLoadSuspended)
        return;
    s_mapLoadSuspended = false;
    HBM_Resume();
}

void HBM_Update()
{
    HomeButtonMenu::Update();
}

void HBM_DrawUnavailable()
{
    HomeButtonMenu::DrawUnavailable();
}

// The returned block belongs to WiiSimpleDraw's allocator and lasts no longer than the current
// drawing session. size receives what Kes_ReadFile last asked the allocator for.
void* HomeButtonMenu::ReadDvdFile(const char* path, unsigned long* size)
{
    // A missing file leaves the menu uninitialised instead of ending the game.
    if (DVDConvertPathToEntrynum(path) < 0)
        return nullptr;
    void* data = Kes_ReadFile(path, ReadDvdFileAlloc);
    if (size)
        *size = lastReadDvdFileAllocSize;
    return data;
}

// Loads the menu's files and creates the menu. inited is cleared first, so the early return leaves
// it false, and Loop checks it before using anything made here.
void HomeButtonMenu::Init()
{
    inited = false;
    for (HBMKPadData& con : hbmConData.wiiCon)
    {
        con.pos[0] = con.pos[1] = 0.0f;
        con.use_devtype = 0;
    }
    static const char* const layouts[] = {"/homeBtn.arc",     "/homeBtn_ENG.arc", "/homeBtn_GER.arc",
                                          "/homeBtn_FRA.arc", "/homeBtn_SPA.arc", "/homeBtn_ITA.arc",
                                          "/homeBtn_NED.arc"};
    int language = SCGetLanguage();
    // Keeps the index inside the seven layouts: language 6 picks the last one, while 7 or a
    // negative value falls back to entry 0.
    int region = language >= 0 && language < 7 ? language : 0;
    const char* dir = "hbm/HomeButton2";
    char path[128];
    auto read = [&](const char* name, unsigned long* size)
    {
        snprintf(path, sizeof(path), "%s%s", dir, name);
        return ReadDvdFile(path, size);
    };
    memset(&hbmInfo, 0, sizeof(hbmInfo));
    hbmInfo.region = region;
    unsigned long configSize = 0;
    hbmInfo.layoutBuf = read(layouts[region], nullptr);
    hbmInfo.spkSeBuf = read("/SpeakerSe.arc", nullptr);
    hbmInfo.msgBuf = read(DB_IsZoneLoaded("ui") ? "/home_nosave.csv" : "/home.csv", nullptr);
    hbmInfo.configBuf = read("/config.txt", &configSize);
    hbmInfo.configBufSize = static_cast<uint32_t>(configSize);
    // Checked before the work memory is taken and before HBMCreate, so there is nothing to undo
    // here.
    if (!hbmInfo.layoutBuf || !hbmInfo.spkSeBuf || !hbmInfo.msgBuf || !hbmInfo.configBuf)
        return;
    hbmInfo.sound_callback = nullptr;
    hbmInfo.backFlag = 0;
    hbmInfo.cursor = 0;
    hbmInfo.adjust[0] = 1.3684211f;
    hbmInfo.adjust[1] = 1.0f;
    hbmInfo.frameDelta = 1.0f;
    hbmInfo.mem = WiiSimpleDraw::Alloc(HBM_MEM_SIZE);
    hbmInfo.memSize = HBM_MEM_SIZE;
    hbmInfo.pAllocator = nullptr;
    HBMCreate(&hbmInfo);
    soundArchive = read("/HomeButtonSe.arc", nullptr);
    // The menu already exists by now, so a missing sound archive has to be answered with
    // HBMDelete.
    inited = soundArchive != nullptr;
    if (!inited)
        HBMDelete();
}

// Handles one pass: it either ages the not-available icon or looks for a home press. With an error
// up it does neither, which leaves the screen to the error message.
void HomeButtonMenu::Update()
{
    if (gCurrentError != 0 || s_hbmUpdating)
        return;
    if (!IsUsingRelModules())
        return;
    s_hbmUpdating = true;
    struct Guard
    {
        ~Guard() { s_hbmUpdating = false; }
    } guard;
    // While the icon shows, its timer is all that moves; the home button is not looked at until
    // the 1.5 seconds have passed.
    if (displayingUnavailable)
    {
        hbmFader.Tick();
        if (hbmFader.elapsed > hbmFader.totalTime)
            displayingUnavailable = false;
        return;
    }
    // Before the pads are started (early start-up, or a program without controllers) there is no press.
    if (!IN_GamepadsStarted() || !GPad_UpdateHomeButton())
        return;
    const dvar_s* processing = Dvar_FindVar("wii_nandProcessing");
    if (suspended > 0 || (processing && processing->current.enabled))
    {
        displayingUnavailable = true;
        hbmFader.Start(1.5f, 0.25f, 0.25f);
    }
    else
    {
        Loop();
        // Keys that were down when the menu opened may have been let go inside it, so their state
        // is dropped.
        Key_ClearStates(0);
    }
    // Reached by both branches, so one press is answered once.
    GPad_ClearHomeButton();
}

// Runs the whole menu inside one call, with the other threads suspended and the game's last
// picture as the background. It returns only if the player goes back to the game; the other
// choices leave through WiiReset.
void HomeButtonMenu::Loop()
{
    SuspendThreadsForExceptions();
    // Has to come before Init and the sound memory below, which both allocate through
    // WiiSimpleDraw.
    WiiSimpleDraw::Init();
    WiiSimpleDraw::CaptureFrameBuffer();
    StopRemoteRumbles();
    s_hbmWasSoundPaused = SND_PauseAllSounds() != 0;
    MuteMovie();

    Init();
    int hbmButton = 0;
    if (inited)
    {
        HBMCreateSound(soundArchive, WiiSimpleDraw::Alloc(HBM_SOUND_MEM_SIZE), HBM_SOUND_MEM_SIZE);
        HBMSetAdjustFlag(R_WiiIsWideScreen());
        HBMInit();
        StoreKPADParams();
        bool blackOutStarted = false;
        for (;;)
        {
            for (int chan = 0; chan < HBM_KPAD_CHANNELS; ++chan)
            {
                int32_t probe = WPADProbe(chan, nullptr);
                // With no new sample, the entry the menu reads is zeroed so that it does not act
                // on old buttons again.
                if (KPADRead(chan, sKpads[chan], HBM_KPAD_READS) <= 0)
                    memset(&sKpads[chan][0], 0, sizeof(sKpads[chan][0]));
                HBMKPadData& con = hbmConData.wiiCon[chan];
                con.use_devtype = 0;
                bool answers = probe == 0 || probe == -2 || probe == -3 || probe == -4 || probe == -7;
                // Any other probe result, such as -1 for no controller, gives the menu a null
                // record for that channel.
                con.kpad = answers ? &sKpads[chan][0] : nullptr;
            }
            // Starts the blackout once. The loop keeps running, so that the menu can finish it and
            // end through HBMCalc.
            if (!blackOutStarted && (gPowerOff || gCurrentError == WII_RESET))
            {
                HBMStartBlackOut();
                blackOutStarted = true;
            }
            int result = HBMCalc(&hbmConData);
            // A negative result means the menu is still open; from 0 up it is done.
            if (result >= 0)
            {
                OSReport("Select Btn:%d\n", result);
                OSReport("Reassigned:%d\n", 0);
                break;
            }
            HBMUpdateSound();
            Draw(true);
        }
        Draw(false);
        // Read before HBMDelete takes the menu down. Both deletes come before Done, which releases
        // the memory the menu works in.
        hbmButton = HBMGetSelectBtnNum();
        HBMDeleteSound();
        HBMDelete();
    }
    WiiSimpleDraw::Done();
    if (!inited)
    {
        // Without its files the menu cannot run: the press shows the not-available icon instead.
        displayingUnavailable = true;
        hbmFader.Start(1.5f, 0.25f, 0.25f);
    }
    // Button 1 goes to the system menu and a higher number restarts the game. No fade is asked
    // for, and the drawing is already closed here.
    if (hbmButton > 0)
        WiiReset(hbmButton == 1, false);
    if (!s_hbmWasSoundPaused)
        SND_UnpauseAllSounds();
    UnmuteMovie();
    RestoreKPADParams();
    ResumeThreadsForExceptions();
}

void HomeButtonMenu::Draw(bool drawHBM)
{
    WiiSimpleDraw::BeginFrame();
    WiiSimpleDraw::DrawCapturedFrame(1.0f);
    // Coordinates start at the centre of the screen. At 640 by 480, w is 320 and h is 240, so the
    // black bars cover y from -240 to -210 and from 210 to 240.
    float w = static_cast<float>(WiiSimpleDraw::GetScreenWidth()) * 0.5f;
    float h = static_cast<float>(WiiSimpleDraw::GetScreenHeight()) * 0.5f;
    WiiSimpleDraw::DrawQuad(-w, -h, w, 30.0f - h, WiiSimpleDraw::clrBlack);
    WiiSimpleDraw::DrawQuad(-w, h - 30.0f, w, h, WiiSimpleDraw::clrBlack);
    if (drawHBM)
        HBMDraw();
    WiiSimpleDraw::EndFrame();
}

void HomeButtonMenu::DrawUnavailable()
{
    if (!displayingUnavailable)
        return;
    Material* material = Material_RegisterHandle("hud_hbm_not_available", 7);
    // A wide screen stretches the 2D picture sideways, so the width is cut to 42 to keep the icon
    // square.
    float width = R_WiiIsWideScreen() ? 56.0f * 0.75f : 56.0f;
    // The alpha follows hbmFader, which Update ticks; drawing does not advance the fade.
    const float color[4] = {1.0f, 1.0f, 1.0f, hbmFader.GetFadeValue()};
    R_AddCmdDrawStretchPic(40.0f, 40.0f, width, 56.0f, 0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

// Channel 0's parameters are the ones the pad layer last set; the menu wants the raw pointer.
void HomeButtonMenu::StoreKPADParams()
{
    const KPAD_Params& current = PrevKPADParams[0];
    kpadParamPosRadius = current.posPlayRadius;
    kpadParamPosSensitivity = current.posSens;
    kpadParamHoriRadius = current.horzPlayRadius;
    kpadParamHoriSensitivity = current.horzSens;
    kpadParamDistRadius = current.distPlayRadius;
    kpadParamDistSensitivity = current.distSens;
    kpadParamAccRadius = current.accPlayRadius;
    kpadParamAccSensitivity = current.accSens;
    for (int chan = 0; chan < HBM_KPAD_CHANNELS; ++chan)
    {
        // A play radius of 0 and a sensitivity of 1 turn off KPAD's play zone and smoothing for
        // this value.
        KPADSetPosParam(chan, 0.0f, 1.0f);
        KPADSetHoriParam(chan, 0.0f, 1.0f);
        KPADSetDistParam(chan, 0.0f, 1.0f);
        KPADSetAccParam(chan, 0.0f, 1.0f);
    }
}

void HomeButtonMenu::RestoreKPADParams()
{
    for (int chan = 0; chan < HBM_KPAD_CHANNELS; ++chan)
    {
        KPADSetPosParam(chan, kpadParamPosRadius, kpadParamPosSensitivity);
        KPADSetHoriParam(chan, kpadParamHoriRadius, kpadParamHoriSensitivity);
        KPADSetDistParam(chan, kpadParamDistRadius, kpadParamDistSensitivity);
        KPADSetAccParam(chan, kpadParamAccRadius, kpadParamAccSensitivity);
    }
}

#ifdef BRANDVELL_TEST_HOOKS
// Puts the state back to its start-up values by plain assignment, without releasing anything, so a
// test should not call it with a drawing session or the menu open.
void WiiErrors_ResetForTest()
{
    bInHandleErrors = false;
    last_error = 0;
    old_reset = false;
    old_resetTaken = false;
    wasSoundPaused = false;
    sDiskErrorCheckDone = false;
    sCheckDiskReturn = -1;
    s_hbmUpdating = false;
    s_hbmWasSoundPaused = false;
    HomeButtonMenu::inited = false;
    HomeButtonMenu::suspended = 0;
    s_mapLoadSuspended = false;
    HomeButtonMenu::displayingUnavailable = false;
    HomeButtonMenu::hbmFader = Fader();
    HomeButtonMenu::soundArchive = nullptr;
    WiiSimpleDraw::nested = 0;
    WiiSimpleDraw::allocTotalBytes = 0;
    WiiSimpleDraw::pmemAllocInited = false;
    WiiSimpleDraw::pmemAllocName = nullptr;
}
#endif
