// What the asset database asks of the vehicles after a debug zone reload.
#pragma once

void G_ReloadScrVehicleInfo();
