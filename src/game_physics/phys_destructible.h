// What the server game's animated objects ask of destructibles.
#pragma once

struct gentity_s;
struct DObjModel_s;

// Appends the models of the entity's destructible pieces to the model list; the new count.
unsigned int DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned int count);

struct Destructible;
constexpr int MAX_DESTRUCTIBLES = 256;
// A destructible's 1-based number (0 for null), and the destructible of a number.
int Destructible_GetDestructibleIndex(const Destructible* destructible);
Destructible* Destructible_GetDestructibleByIndex(int index);
