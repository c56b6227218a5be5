// What the inverse-kinematics imports read of the client game.
#pragma once

struct centity_s;

// A profiling marker; empty.
void PIXBeginNamedEvent(int color, const char* name, ...);
// The network (0..1023) or client-only (1024..2047) entity of a local client; null for any other number.
centity_s* CG_EntityByNumber(int localClientNum, int number);
// The remote pointer's aim of the first local client as its input stores it, each in [-1, 1]; 0 before
// the client runs. The argument is not used.
float GetWiimoteAimX(int localClientNum);
float GetWiimoteAimY(int localClientNum);
