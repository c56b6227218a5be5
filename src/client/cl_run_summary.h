// What the local client saw over a run, summed up in one line when a headless run ends.
#pragma once

struct clRunCounts_t
{
    int snapshots;        // snapshots read from the server
    int predictionMisses; // replays of a command that ended elsewhere than the earlier prediction
    int eventsPlayed;     // entity and player events handed to their handlers
    int saves;            // client bodies written into a save
};

extern clRunCounts_t cl_runCounts;

// "client summary: ..." with the counts, then "renderer and sound summary: ..." with the frames flipped, the
// FIFO waits that timed out, the FIFO's, the render work's and the busy channels' high-water marks, the
// voices stolen and the stream refills, on the standard output; then the physics', the ragdolls', the
// props', the vehicles', the destructibles' and the server's saves' lines.
void CL_PrintRunSummary();
