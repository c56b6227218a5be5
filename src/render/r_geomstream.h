// The geometry streamer's defragmentation control that the save buffers reach, and the block it lends
// to the map entity text.
#pragma once

// True once the suspension is done (no defragmentation group in progress).
bool R_GeomStreamSuspendDefrag(bool finishNow);
bool R_GeomStreamIsDefragSuspended();
void R_GeomStreamResumeDefrag();

// Whether the world-geometry streamer holds its stream buffer, from which a block can be lent out (the
// map entity text is placed there then); its release.
bool R_GeomStreamExternalAllocAvailable();
void R_GeomStreamExternalDealloc();

// Once per rendered frame, from the main view's origin and the front end's frame count: the texture
// streamer's update, then the geometry streamers'.
void R_StreamUpdate(const float* viewPos, unsigned int frame);
void R_GeomStreamUpdate(const float* viewPos, unsigned int frame);
