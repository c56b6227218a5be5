// The FIFO log the host's `--fifo-log` writes: at every flip, the flip's retrace and the hash of each
// frame the GPU closed since the flip before, and every fault the decoder recorded, so that two runs can
// be compared frame for frame and a run shown to have decoded all it was given.
#pragma once

#include <cstdint>

// Opens (truncates) the log; false when the file cannot be made.
bool GXHostOpenFifoLog(const char* path);
// Writes, after the line of flip `flip` (1 the first) at retrace `retrace`:
//   flip <flip> retrace <retrace>[ loading]
//   fifo <frame> <hash as 16 hex digits>     one for each frame closed since the flip before, the pipe
//                                            read on first through what needs none of the module's code
//                                            (GXHostSettleFrames)
//   fault <text>                             one for each fault recorded since the flip before: a command
//                                            the decoder could not carry out, or one the pipe read but
//                                            does not carry out whole (named with its register, listed
//                                            once)
// `loading` marks a flip the render thread made by itself while the main thread was busy. A pipe reset
// (which starts its frames again from 0) writes "reset" and then the frames since it; frames closed so
// many that the pipe no longer keeps their hashes are written as "fifo <frame> lost".
void GXHostLogFifoAtFlip(uint32_t flip, uint32_t retrace, bool loading);
// Writes "faults <count>" with the faults recorded over the whole run, and closes the log.
void GXHostCloseFifoLog();
