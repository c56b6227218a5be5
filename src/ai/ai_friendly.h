// What the server game asks of the AI's friendly chains.
#pragma once

// The actor's place among the friendlies that follow the player; -1 when it has none.
int G_GetActorFriendlyIndex(int entnum);

struct sentient_s;
// Puts the sentient on the friendly-chain node of the target name (a friendly-chain trigger's target).
void Path_AttachSentientToChainNode(sentient_s* sentient, unsigned short targetname);
