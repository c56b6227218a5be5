// The library's static pipe state, the FIFO object's re-creation and the hand-over to the console library.
#pragma once

void vrxResetFifoObj();
void vrxResetStaticState();
void vrxEnterGX();
