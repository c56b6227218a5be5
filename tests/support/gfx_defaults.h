// The sample disc's graphics defaults as a zone of their own, for the suites that draw: the code images,
// the default technique set, material and light definition, the renderer's built-in, scorch and sidebar
// materials, the materials the client, HUD, console and menus register, and the fonts they ask for. The
// zone is the disc's own gfx_defaults.ff, which its start-up zone includes from the same source. The sound
// defaults (support/sound_defaults.h) come with it, as the start-up zone brings them.
#pragma once

// Empties the database and the renderer's materials and images, then loads the zone. Suites that draw call
// it at the end of their set-up, after any roll-back of physical memory: the zone's memory is a phase of
// its own above the fixture's. A material name no zone holds is the default material cloned under that
// name. The UI's cached materials and fonts are then taken from it, as the UI's start takes them.
void GfxDefaults_Load();
// Back to an empty database, the zone's phase given back, no renderer materials or images and nothing in
// the UI's cache; called at the start of the tear-down, before the fixture gives back its own memory.
void GfxDefaults_Unload();
// The same zone added to the database as it is (after a suite's own zones), unless it is loaded.
void GfxDefaults_Add();
