// Placeholder until sentients and path nodes are built: they declare no script fields, so none is ever
// set or read, and with no path nodes no script value is a node.
#include "ai/ai_scr_fields.h"

#include "script/scr_error.h"

void GScr_AddFieldsForSentient() {}

void Scr_SetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst) {}

void Scr_GetSentientField(sentient_s* sentient, int offset, scriptInstance_t inst) {}

void Scr_SetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst) {}

void Scr_GetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst) {}

pathnode_t* Scr_GetPathnode(unsigned int index, scriptInstance_t inst)
{
    Scr_ParamError(index, "not a pathnode", inst);
    return nullptr;
}

void Scr_AddPathnode(pathnode_t* node, scriptInstance_t inst) {}
