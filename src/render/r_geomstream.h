// The geometry streamer's defragmentation control that the save buffers reach.
#pragma once

// True once the suspension is done (no defragmentation group in progress).
bool R_GeomStreamSuspendDefrag(bool finishNow);
bool R_GeomStreamIsDefragSuspended();
void R_GeomStreamResumeDefrag();
