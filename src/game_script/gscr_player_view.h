// Level-script builtins that act on what a player sees and feels.
#pragma once

// Builtins that take an entity reference act on the entity it names, while the three without one
// raise events for a place or for all rumbles; parameters and errors pass through the script
// machine, not through these signatures.
struct scr_entref_t;

void GScr_ShellShock(scr_entref_t entref);
void GScr_StopShellShock(scr_entref_t entref);
void GScr_SetDepthOfField(scr_entref_t entref);
void GScr_SetViewModelDepthOfField(scr_entref_t entref);
void GScr_ViewKick(scr_entref_t entref);
void GScr_StartTanning(scr_entref_t entref);
void GScr_SetWetness(scr_entref_t entref);
void GScr_LockLightVis(scr_entref_t entref);
void GScr_UnlockLightVis(scr_entref_t entref);
void GScr_EnableAimAssist(scr_entref_t entref);
void GScr_DisableAimAssist(scr_entref_t entref);
void GScr_SetSoundBlend(scr_entref_t entref);
void GScr_PlayRumbleOnPosition();
void GScr_PlayRumbleLoopOnPosition();
void GScr_StopAllRumbles();
