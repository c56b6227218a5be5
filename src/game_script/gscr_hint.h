// Use hints that scripts put on triggers and actors, the pooled hint texts, and whether anyone watches an
// entity.
#pragma once

struct scr_entref_t;

// The slot 0..31 of the hint-string configuration strings that holds the text, filling the first empty
// slot with a new text: 1 and *piIndex the slot, or 0 and *piIndex -1 when every slot holds another text.
int G_GetHintStringIndex(int* piIndex, const char* pszString);

void GScr_SetCursorHint(scr_entref_t entref);
void GScr_SetHintString(scr_entref_t entref);
void GScr_UseTriggerRequireLookAt(scr_entref_t entref);
void GScr_IsBeingWatched(scr_entref_t entref);
