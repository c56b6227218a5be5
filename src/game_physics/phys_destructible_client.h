// What the client game asks of the client's destructibles: their save-stable numbers and the blast on
// their pieces.
#pragma once

struct Destructible;
struct centity_s;

// A client destructible's table slot + 1 (1 .. 256, 0 for null), and the record of such a number
// (unchecked: callers bound it).
int CG_GetDestructibleIndex(const Destructible* destructible);
Destructible* CG_GetDestructibleByIndex(int index);
// Explosive damage on the pieces of the entity's destructible, falling off from inner to outer.
float CG_DestructibleRadiusDamage(centity_s* cent, const float* origin, float damageInner, float damageOuter,
                                 float radius, int meansOfDeath);
// Whether the destructible exists only on the client (the server knows nothing of it).
bool CG_DestructibleIsClientOnly(const Destructible* destructible);
