// Placeholder until the AI's friendly chains are built: there is no chain node, so attaching a sentient
// to one changes nothing.
#include "ai/ai_friendly.h"

void Path_AttachSentientToChainNode(sentient_s* sentient, unsigned short targetname) {}
