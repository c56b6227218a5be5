// The sample disc's graphics defaults as a zone of their own, for the suites that draw: the fonts the
// disc's start-up zone carries, built from its source, without the rest of that zone.
#pragma once

// Empties the database and loads the zone, so R_RegisterFont finds the disc's fonts. Call it after any
// roll-back of physical memory in a fixture's set-up: the fonts live in the zone's memory.
void GfxDefaults_Load();
// Empties the database again (the zone's memory goes with it).
void GfxDefaults_Unload();
