// Tracers: which bullets become tracers, and the streak drawn for a live one.
#pragma once

struct refdef_s;

// Whether a bullet of that shooter, reported by the server or drawn by the trajectory effects, becomes a
// tracer; the viewed player's own bullets use their own chance.
bool ShouldSpawnTracer(int localClientNum, int sourceEntityNum);
// Widens the two ends of a tracer with their distance from the eye, so that far tracers stay visible.
void ScaleTracer(const float* start, const float* finish, const float* viewOrg, float* startWidth,
                 float* finishWidth);
void CG_DrawTracer(const float* start, const float* finish, const refdef_s* refdef);
