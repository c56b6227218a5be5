// The game physics entry points, with the least behaviour until game physics is built: there are no
// destructibles, ragdolls or articulated bodies to advance. The profile timers' frame advance is the
// real one, since the frame runs it over every timer.
#include "game_physics/game_physics.h"

#include "core/call_trace.h"

#include <utility>

cdl_proftimer phys_proftimers[PHYS_PROFTIMER_COUNT];

// Captures stop after this many frames.
constexpr uint64_t PROFTIMER_CAPTURE_FRAMES = 180;

void cdl_proftimer_frame(cdl_proftimer* timer)
{
    timer->calls = 0;
    timer->avr = (9 * timer->avr + timer->value) / 10;
    if (timer->capture)
    {
        timer->tot += timer->value;
        timer->mx[0] = timer->value;
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            for (int i = 0; i < 4; ++i)
            {
                if (timer->mx[i] > timer->mx[i + 1])
                {
                    std::swap(timer->mx[i], timer->mx[i + 1]);
                    swapped = true;
                }
            }
        }
        if (++timer->capture_count == PROFTIMER_CAPTURE_FRAMES)
            timer->capture = false;
    }
    timer->value = 0;
}

void CG_UpdateDestructibles(int msec)
{
    COM_TRACE_CALL();
}

void Ragdoll_Update(int msec)
{
    COM_TRACE_CALL();
}

void XDoll_Update(int msec)
{
    COM_TRACE_CALL();
}
