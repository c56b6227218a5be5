// Switching destructible pieces, with the least behaviour until destructibles are built: the level has
// no destructible pieces to switch.
#include "game_physics/phys_destructible.h"

void DisableDestructiblePiece(int label) {}
void EnableAllDestructiblePieces() {}
