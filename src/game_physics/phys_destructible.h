// What the server game's animated objects ask of destructibles.
#pragma once

struct gentity_s;
struct DObjModel_s;

// Appends the models of the entity's destructible pieces to the model list; the new count.
unsigned int DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned int count);
// A hit on the entity's destructible pieces; the damage left for the entity itself, 0 when none is left.
int DestructibleDamage(gentity_s* targ, gentity_s* attacker, const float* dir, const float* point, int damage,
                       int mod, unsigned int modelIndex, unsigned int partName);
// A blast on the entity's destructible pieces; the damage the entity itself takes.
float DestructibleRadiusDamage(gentity_s* ent, const float* origin, float innerDamage, float outerDamage,
                               float radius, int mod, gentity_s* attacker);

struct Destructible;
constexpr int MAX_DESTRUCTIBLES = 256;
// A destructible's 1-based number (0 for null), and the destructible of a number.
int Destructible_GetDestructibleIndex(const Destructible* destructible);
Destructible* Destructible_GetDestructibleByIndex(int index);

// Disables the pieces of every destructible whose enable label is the canonical string, or enables every
// piece again.
void DisableDestructiblePiece(int label);
void EnableAllDestructiblePieces();
// Damages one piece of the destructible entity; the damage left for the entity itself.
float DestructibleDamage(gentity_s* self, const float* dir, const float* point, float damage, int mod,
                         int pieceIndex);
// Explosive radius damage to the destructible's pieces, falling off from inner to outer; the damage left
// for the entity itself.
float DestructibleRadiusDamage(gentity_s* self, const float* point, float damageInner, float damageOuter,
                               float radius, int mod, gentity_s* attacker);
