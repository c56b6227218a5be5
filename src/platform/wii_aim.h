// Pointer aiming: the dead zone, lookspring, terrain bias and fixed aiming models that turn the view
// from the pointer, the control presets, and the small queries about the pointer controls.
#pragma once

struct dvar_s;

bool Wii_NotUsingUseReload();
bool Wii_ForcedToUseGestures();
bool Wii_UsingTwistPlus();
bool Wii_ReloadOnNunchuk();
