// The level's data for the client game: what it draws of actors, corpses and vehicles, under each
// entity's special index.
#pragma once

// Fills level.specialIndex and the cgData_ arrays from the actors, the actor corpses and the script
// vehicles, and refreshes the aim targets.
void G_SendClientMessages();
