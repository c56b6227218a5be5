// What the destructible stand-ins of the damage builtins were last asked.
#pragma once

struct gentity_s;

struct LibdDestructiblePlaceholder
{
    int pieceCount;  // DestructibleDamage calls
    int radiusCount; // DestructibleRadiusDamage calls
    float dir[3];
    float point[3];
    float damage; // the piece damage, or the inner radius damage
    float outer;
    float radius;
    int mod;
    int pieceIndex;
    gentity_s* attacker;
};
extern LibdDestructiblePlaceholder g_libdDestructible;
