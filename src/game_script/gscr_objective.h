// The mission objectives and the battle-map markers that level scripts keep: each lives wholly in one
// config string (an info string) that the client game reads back to draw them.
#pragma once

#include "bgame/bg_public.h" // objectiveState_t

// The state number of the constant string; 1 when it names a state, else 0 (and *stateIndex 0).
int ObjectiveStateIndexFromString(int* stateIndex, unsigned int stateName);
// Announces the objective change to every client for the states that have a notice; 1 when one was sent.
int PrintObjectiveUpdate(unsigned int stateName, const char* text);

void Scr_Objective_Add();
void Scr_Objective_Delete();
void Scr_Objective_State();
void Scr_Objective_String();
void Scr_Objective_String_NoMessage();
void Scr_Objective_Icon();
void Scr_Objective_Position();
void Scr_Objective_AdditionalPosition();
void Scr_Objective_Current();
void Scr_Objective_AdditionalCurrent();
void Scr_Objective_Ring();
void Scr_BattleMap_AddMarker();
void Scr_BattleMap_RemoveMarker();
