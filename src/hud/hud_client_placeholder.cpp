// The HUD's part of the client save and its compass markers, with the least behaviour until the HUD is
// built: no marker is shown, so there is nothing to clear.
#include "hud/hud_client.h"

void CG_ResetCompassActorMarkers(int localClientNum, int time) {}
