// Marks around the stretches of a frame that a benchmark times apart and a test counts the heap use of
// (they must take nothing from it): the back end's frame (its flip inside it), the flip, the sound update
// and the audio frame; and the server frame (a woken step of the server's thread, or of the main thread's
// without sv_smp), the main loop's client half (the physics step, the back end's frame and the sound update
// inside it) and the physics step. Each mark calls the hook on the thread that runs the stretch as it enters
// it and as it leaves it, an error unwinding it included; the stretches nest. Without test hooks the marks
// are nothing.
#pragma once

enum ComFrameStretch
{
    COM_FRAME_STRETCH_BACKEND_FRAME,
    COM_FRAME_STRETCH_FLIP,
    COM_FRAME_STRETCH_SOUND_UPDATE,
    COM_FRAME_STRETCH_AUDIO_FRAME,
    COM_FRAME_STRETCH_SERVER_FRAME,
    COM_FRAME_STRETCH_CLIENT_FRAME,
    COM_FRAME_STRETCH_PHYSICS_STEP,
    COM_FRAME_STRETCH_COUNT
};

#ifdef BRANDVELL_TEST_HOOKS
// Null: nothing is told.
inline void (*com_frameStretchHook)(ComFrameStretch stretch, bool enter) = nullptr;

class ComFrameStretchMark
{
  public:
    explicit ComFrameStretchMark(ComFrameStretch stretch) : stretch_(stretch)
    {
        if (com_frameStretchHook)
            com_frameStretchHook(stretch_, true);
    }
    ~ComFrameStretchMark()
    {
        if (com_frameStretchHook)
            com_frameStretchHook(stretch_, false);
    }
    ComFrameStretchMark(const ComFrameStretchMark&) = delete;
    ComFrameStretchMark& operator=(const ComFrameStretchMark&) = delete;

  private:
    ComFrameStretch stretch_;
};

#define COM_FRAME_STRETCH_CONCAT2(a, b) a##b
#define COM_FRAME_STRETCH_CONCAT(a, b) COM_FRAME_STRETCH_CONCAT2(a, b)
#define COM_FRAME_STRETCH(stretch)                                                                          \
    const ComFrameStretchMark COM_FRAME_STRETCH_CONCAT(comFrameStretchMark_, __LINE__)(stretch)
#else
#define COM_FRAME_STRETCH(stretch) ((void)0)
#endif
