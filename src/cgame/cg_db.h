// What the asset database asks of the client game after a debug zone reload.
#pragma once

void CG_VisionSetMyChanges();
