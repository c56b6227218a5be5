// The client destructibles' services that the client script methods and the client-only entities call.
#pragma once

struct centity_s;
struct DestructibleDef;

// Marks the entity's animated object for rebuilding, which attaches its attached models at their tags.
void CG_DestructibleUpdateDObj(centity_s* cent);
// Builds the client-only destructible of the definition on the entity.
void CG_DestructibleClientOnlyCreate(centity_s* cent, DestructibleDef* def);
