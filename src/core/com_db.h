// What the asset database asks of the engine core's world record.
#pragma once

// The com world's remove hook: fatal while the world is in use.
void Com_UnloadWorld();
