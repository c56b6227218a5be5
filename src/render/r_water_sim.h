// The renderer's water surface simulation as the client game disturbs it.
#pragma once

void R_WaterSimulationSetHeight(const float* origin, float radius, float depth, float lerpRate);
