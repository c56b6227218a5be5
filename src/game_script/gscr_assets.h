// Builtins that answer questions about loaded assets: weapon models, animation lengths and notetracks,
// and the local player's key bindings.
#pragma once

void GScr_GetWeaponModel();
void GScr_GetWeaponClipModel();
void GScr_GetAnimLength();
void GScr_GetAnimFrameCount();
void GScr_AnimHasNotetrack();
void GScr_GetNotetrackTimes();
void GScr_GetBrushModelCenter();
void GScr_GetKeyBinding();
void GScr_GetCommandFromKey();
