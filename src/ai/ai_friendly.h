// What the server game asks of the AI's friendly chains.
#pragma once

// The actor's place among the friendlies that follow the player; -1 when it has none.
int G_GetActorFriendlyIndex(int entnum);
