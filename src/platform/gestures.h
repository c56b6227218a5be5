// Gestures and gesture bindings.
#pragma once

void CL_InitGestureCommands();
void CL_GestureEvent(int localClientNum, int gesture, int recognised, int time);
