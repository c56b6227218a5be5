// The system error screens and the home-button menu as the engine's long waits reach them.
#pragma once

// Keeps the system error screens and the home-button menu alive inside a long wait.
void WiiHandleErrors();
// Brackets work that the home-button menu must not interrupt; the pair nests.
void HBM_Suspend();
void HBM_Resume();
