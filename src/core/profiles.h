// Player profiles.
#pragma once

void Com_InitPlayerProfiles(int localClientNum);
