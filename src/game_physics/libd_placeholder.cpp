// What the damage builtins ask of destructibles, with the least behaviour until they are built: no piece
// takes damage and all of it is left for the entity itself. The last request is kept for the builtins'
// tests.
#include "game_physics/libd_placeholder.h"
#include "game_physics/phys_destructible.h"

LibdDestructiblePlaceholder g_libdDestructible;

float DestructibleDamage(gentity_s* self, const float* dir, const float* point, float damage, int mod,
                         int pieceIndex)
{
    LibdDestructiblePlaceholder& r = g_libdDestructible;
    r.pieceCount++;
    for (int i = 0; i < 3; ++i)
    {
        r.dir[i] = dir[i];
        r.point[i] = point[i];
    }
    r.damage = damage;
    r.mod = mod;
    r.pieceIndex = pieceIndex;
    return damage;
}

float DestructibleRadiusDamage(gentity_s* self, const float* point, float damageInner, float damageOuter,
                               float radius, int mod, gentity_s* attacker)
{
    LibdDestructiblePlaceholder& r = g_libdDestructible;
    r.radiusCount++;
    for (int i = 0; i < 3; ++i)
        r.point[i] = point[i];
    r.damage = damageInner;
    r.outer = damageOuter;
    r.radius = radius;
    r.mod = mod;
    r.attacker = attacker;
    return damageInner;
}
