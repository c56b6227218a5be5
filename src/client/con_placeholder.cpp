// The console's and message windows' services to the client loop, with the least behaviour until the
// console is built: it is never open, and its windows keep no timed lines.
#include "client/client.h"

void Con_ClearNotify(int localClientNum) {}

void Con_TimeJumped(int localClientNum, int serverTime) {}

void Con_TimeNudged(int localClientNum, int serverTimeNudge) {}
