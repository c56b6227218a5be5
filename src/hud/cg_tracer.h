// Drawing a tracer streak between two points.
#pragma once

struct refdef_s;

void CG_DrawTracer(const float* start, const float* finish, const refdef_s* refdef);
