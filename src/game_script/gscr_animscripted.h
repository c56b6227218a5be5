// The script methods that start and stop a scripted animation: one animation played from a given
// origin and angles, the entity moving by its root motion. A living actor first enters its scripted
// animation state, and its animation script decides when the animation starts.
#pragma once

struct gentity_s;
struct scr_entref_t;

// "animscripted" (bDelayForActor 1), and the actor's own start of the animation (0).
void ScrCmd_animscriptedInternal(scr_entref_t entref, int bDelayForActor);
void Scr_AnimRelative(scr_entref_t entref);
void G_StopAnimScripted(gentity_s* ent);

void GScr_AnimScripted(scr_entref_t entref);
void GScr_AnimRelative(scr_entref_t entref);
void GScr_StopAnimScripted(scr_entref_t entref);
