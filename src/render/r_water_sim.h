// The renderer's water surface simulation as the client game disturbs it.
#pragma once

void R_WaterSimulationSetHeight(const float* origin, float radius, float depth, float lerpRate);
// The water surface's height under a point; -32768 where no water is simulated.
float R_WaterSimulationGetHeight(const float* point);
// Whether a point is under the simulated water's surface; no water is simulated under the eye here.
bool R_WaterSimulationIsUnderWater(const float* point);
