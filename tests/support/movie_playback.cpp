#include "support/movie_playback.h"

#include "core/pmem.h"
#include "core/threads.h"
#include "host/dvd/dvd.h"
#include "host/movie/movie_control.h"
#include "host/os/os_control.h"
#include "render/r_cinematic.h"

MoviePlayback::MoviePlayback(DiscFlashFolders& folders) : folders_(folders)
{
    PMem_Init();
    DVDInit();
    folders_.MountDisc();
    MovieHostResetForTest();
    MovieHostRecordCalls(true);
    OSHostSetVirtualClock(true);
    R_Cinematic_Init();
}

MoviePlayback::~MoviePlayback()
{
    // The thread goes with the playback: fixtures that do not reset the host would otherwise leave it
    // answering the next test's hand-offs beside that test's own.
    if (OSThread* thread = threadId[THREAD_CONTEXT_CINEMATIC])
    {
        OSCancelThread(thread);
        threadId[THREAD_CONTEXT_CINEMATIC] = nullptr;
    }
    R_Cinematic_ResetForTest();
    OSHostSetVirtualClock(false);
    MovieHostResetForTest();
}

void MoviePlayback::WriteMovie(const std::string& name, const MovieDescription& description)
{
    folders_.WriteDiscFile("video/" + name + ".bik", MovieBuild(description));
    folders_.MountDisc();
}

void MoviePlayback::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        R_Cinematic_UpdateFrame();
        // The rest of a frame of 60 a second.
        Sys_Sleep(16);
    }
}

bool MoviePlayback::Play(const char* name, unsigned int flags)
{
    R_Cinematic_StartPlayback(name, flags, 1.0f);
    for (int i = 0; i < 60; ++i)
    {
        Step();
        if (R_Cinematic_IsStarted())
            return true;
    }
    return false;
}
