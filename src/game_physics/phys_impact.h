// The impact sounds and effects of physics contacts: their sound table, console variables, the per-pass
// playing of impacts and each object's periodic range check.
#pragma once

struct dvar_s;
struct PhysObjUserData;

// Read by creation to start an object's impact timers past their windows.
extern const dvar_s* phys_impact_silence_window;
extern const dvar_s* phys_reeval_frequency;

void Phys_InitSoundAliases();
// Registers the impact effects' console variables; once.
void Phys_EffectsInit();
void Phys_EffectsProcess();
void Phys_ReEvalPriority(PhysObjUserData& object);
