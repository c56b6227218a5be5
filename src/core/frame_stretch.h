// Marks around the stretches of a frame whose cost a benchmark reports apart: the back end's frame (its
// flip inside it), the flip, and the sound update. Each mark calls the hook on the thread that runs the
// stretch as it enters it and as it leaves it, an error unwinding it included. Without test hooks the
// marks are nothing.
#pragma once

enum ComFrameStretch
{
    COM_FRAME_STRETCH_BACKEND_FRAME,
    COM_FRAME_STRETCH_FLIP,
    COM_FRAME_STRETCH_SOUND_UPDATE,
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

#define COM_FRAME_STRETCH(stretch) const ComFrameStretchMark comFrameStretchMark(stretch)
#else
#define COM_FRAME_STRETCH(stretch) ((void)0)
#endif
