// The sun's screen effects: the flare, and the blind and glare amounts that fade in and out.
#pragma once

void RB_DrawSunPostEffects(int localClientNum, float sunVisibilityAdjust);
// Does nothing on this console.
void RB_DrawSun(int localClientNum);
