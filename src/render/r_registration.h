// The end of the renderer's asset registration for a level, which the client calls once the client game
// has started.
#pragma once

void R_EndRegistration();
