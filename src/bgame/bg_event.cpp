// The player state's ring of predictable events: the last four events the move issued, each with its
// parameter, numbered by an 8-bit sequence.
#include "bgame/bg_local.h"

void BG_AddPredictableEventToPlayerstate(int newEvent, unsigned int eventParm, playerState_s* ps)
{
    if (!newEvent)
        return;
    int slot = ps->eventSequence & (MAX_PS_EVENTS - 1);
    ps->events[slot] = newEvent & 0xFF;
    ps->eventParms[slot] = eventParm & 0xFFFF;
    ps->eventSequence = (ps->eventSequence + 1) & 0xFF;
}

void PM_AddEvent(playerState_s* ps, int newEvent)
{
    BG_AddPredictableEventToPlayerstate(newEvent, 0, ps);
}
