// Placeholder until actors and sentients are built: they declare no script fields, so none is ever set
// or read.
#include "ai/ai_scr_fields.h"

#include "script/scr_error.h"

void GScr_AddFieldsForActor() {}

void GScr_AddFieldsForSentient() {}

void Scr_SetActorField(actor_s* actor, int offset, scriptInstance_t inst) {}

void Scr_GetActorField(actor_s* actor, int offset, scriptInstance_t inst) {}

void Scr_SetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst) {}

void Scr_GetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst) {}
