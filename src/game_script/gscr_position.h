// Entity methods that tell where an entity is and looks, where its tags are, and a player's stance.
#pragma once

struct cached_tag_mat_t;
struct gentity_s;
struct scr_entref_t;

// Whether the cache now holds the world matrix of the entity's tag, posing the skeleton only when the
// cache holds another entity, tag or frame; with showScriptError a missing tag or model is an error.
int GScr_UpdateTagInternal(gentity_s* ent, unsigned int tagName, cached_tag_mat_t* cachedTag,
                           int showScriptError);

void GScr_GetOrigin(scr_entref_t entref);
void GScr_GetCentroid(scr_entref_t entref);
void GScr_GetShootAtPos(scr_entref_t entref);
void GScr_GetEye(scr_entref_t entref);
void GScr_GetEyeApprox(scr_entref_t entref);
void GScr_GetDebugEye(scr_entref_t entref);
void GScr_GetTagOrigin(scr_entref_t entref);
void GScr_GetTagAngles(scr_entref_t entref);
void GScr_GetStance(scr_entref_t entref);
void GScr_SetStance(scr_entref_t entref);
