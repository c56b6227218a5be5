// The renderer back end's entry points that the engine core reaches.
#pragma once

extern void (*gWiiPostRetraceCallback)(unsigned int retraceCount);

void InitWiiTechniques();
