// Marks around the stretches of the frame that must take nothing from the heap (the back end's frame,
// the flip, the sound update, the audio frame), so that a test can count what each takes on the thread
// that runs it. Without test hooks the marks are nothing.
#pragma once

enum ComHeapScope
{
    COM_HEAP_SCOPE_BACKEND_FRAME,
    COM_HEAP_SCOPE_FLIP,
    COM_HEAP_SCOPE_SOUND_UPDATE,
    COM_HEAP_SCOPE_AUDIO_FRAME,
    COM_HEAP_SCOPE_COUNT
};

#ifdef BRANDVELL_TEST_HOOKS
// Called on the running thread as it enters (enter true) and leaves a marked stretch, an error unwinding
// it included; the stretches nest (the flip runs inside the back end's frame). Null: no test counts.
extern void (*com_heapScopeHook)(ComHeapScope scope, bool enter);

class ComHeapScopeMark
{
  public:
    explicit ComHeapScopeMark(ComHeapScope scope) : scope_(scope)
    {
        if (com_heapScopeHook)
            com_heapScopeHook(scope_, true);
    }
    ~ComHeapScopeMark()
    {
        if (com_heapScopeHook)
            com_heapScopeHook(scope_, false);
    }
    ComHeapScopeMark(const ComHeapScopeMark&) = delete;
    ComHeapScopeMark& operator=(const ComHeapScopeMark&) = delete;

  private:
    ComHeapScope scope_;
};

#define COM_HEAP_SCOPE_CONCAT2(a, b) a##b
#define COM_HEAP_SCOPE_CONCAT(a, b) COM_HEAP_SCOPE_CONCAT2(a, b)
#define COM_HEAP_SCOPE(scope) const ComHeapScopeMark COM_HEAP_SCOPE_CONCAT(comHeapScope_, __LINE__)(scope)
#else
#define COM_HEAP_SCOPE(scope) ((void)0)
#endif
