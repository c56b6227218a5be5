// What the asset database asks of the collision model.
#pragma once

// The clip map's remove hook: fatal while the collision map is in use.
void CM_Unload();
