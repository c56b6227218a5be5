// The physics profile timers: one per library timer and the frame timer around each run, stamped with
// the platform's clock; the engine core moves them on and reports them every frame.
#include "game_physics/game_physics.h"
#include "game_physics/phys_world.h"

#include "host/os/os.h"

#include <utility>

cdl_proftimer phys_proftimers[PHYS_PROFTIMER_COUNT];
static_assert(PHYS_PROFTIMER_COUNT == num_phys_proftimers + 1, "one timer per library timer and the frame's");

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

void proftimer_start(phys_proftimer_e e)
{
    if (e < 0 || e >= num_phys_proftimers)
        return;
    phys_proftimers[e].stamp = OSGetTime();
    ++phys_proftimers[e].calls;
}

void proftimer_stop(phys_proftimer_e e)
{
    if (e < 0 || e >= num_phys_proftimers)
        return;
    phys_proftimers[e].value += OSGetTime() - phys_proftimers[e].stamp;
}
