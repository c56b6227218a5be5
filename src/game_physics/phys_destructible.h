// What the server game's animated objects ask of destructibles.
#pragma once

struct gentity_s;
struct DObjModel_s;

// Appends the models of the entity's destructible pieces to the model list; the new count.
unsigned int DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned int count);
// Damages one piece of the destructible entity; the damage left for the entity itself.
float DestructibleDamage(gentity_s* self, const float* dir, const float* point, float damage, int mod,
                         int pieceIndex);
// Explosive radius damage to the destructible's pieces, falling off from inner to outer; the damage left
// for the entity itself.
float DestructibleRadiusDamage(gentity_s* self, const float* point, float damageInner, float damageOuter,
                               float radius, int mod, gentity_s* attacker);
