// The 2D convex hull (a quickhull with in-place partitioning) that simplifies clipped portal outlines.
#pragma once

// The index arrays of the hull and of the working order hold this many entries.
constexpr int HULL_MAX_POINTS = 64;

// points (count 2..64) are translated in place so that the first is at the origin and stay so; hull
// receives up to count points, clockwise with x to the right and y up, starting at the lowest point.
// Returns the number of hull points, 0 for a degenerate set (all points within 0.001 of one line).
int Com_ConvexHull(float (*points)[2], int count, float (*hull)[2]);

void Com_InitialHull(const float (*points)[2], unsigned int* order, int count, unsigned int* hull);
int Com_GrowInitialHull(const float (*points)[2], unsigned int* order, int count, unsigned int* hull);
int Com_RecursivelyGrowHull(const float (*points)[2], unsigned int* order, int count, int edgeStart,
                            int edgeEnd, unsigned int* hull, int hullCount);
int Com_AddPointToHull(unsigned int pointIndex, int insertAt, unsigned int* hull, int hullCount);
void Com_SwapHullPoints(unsigned int* order, int i, int j);
void Com_TranslatePoints(float (*points)[2], int count, const float* offset);
