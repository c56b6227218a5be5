// Effects bolted to an entity's bones: what the entity events, the HUD, the effects and the destructibles
// share with explosions, pickups and hints (cg_event.h).
#pragma once

struct FxEffectDef;

// Whether the animated object of entity dobjHandle has the bone (a script string), filling boneIndex;
// false when the entity has no animated object.
bool CG_GetBoneIndex(int localClientNum, int dobjHandle, unsigned int boneName, unsigned char* boneIndex);
// A one-shot effect on the bone, or at the entity's origin when the bone is missing.
void CG_PlayBoltedEffect(int localClientNum, const FxEffectDef* fxDef, int dobjHandle, unsigned int boneName);
// A tracked effect following the bone; its handle, 0 (and nothing played) when the bone is missing.
unsigned int CG_PlayPhysicsBoltedFX(int localClientNum, const FxEffectDef* fx, int dobjHandle,
                                    unsigned int boneName);
// Forgets that a bad effect-on-tag string was reported, so one is reported once per level.
void CG_ResetEffectOnTagWarning();
