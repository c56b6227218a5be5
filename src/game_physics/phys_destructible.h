// What the server game's animated objects ask of destructibles.
#pragma once

struct gentity_s;
struct DObjModel_s;

// Appends the models of the entity's destructible pieces to the model list; the new count.
unsigned int DestructibleUpdate(gentity_s* ent, DObjModel_s* models, unsigned int count);
