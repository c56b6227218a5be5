// The four action slots of the player state used from the console: a weapon, the alternate-mode toggle or
// night vision; on the remote one button serves slots 3 (tap) and 4 (hold).
#pragma once

struct cg_s;

bool ActionSlotUsageAllowed(cg_s* cgameGlob);
// The slot index 0..3 of the command's argument; prints the usage and fails on a bad one.
bool ActionParms(int* slotResult);
void CG_ActionSlotDown_f();
void CG_ActionSlotUp_f();
void CG_WiiActionSlotDown_f();
void CG_WiiActionSlotUp_f();
// Fires slot 4 once the remote's slot button has been held past the tap time; once a client frame.
void CG_UpdateWiiActionSlot(int localClientNum);
