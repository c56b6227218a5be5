// The client game's frame and the per-frame services it calls directly.
#pragma once

void CG_UpdateViewOffset(int localClientNum);
void CG_UpdateThirdPerson(int localClientNum);
void CG_UpdateEntInfo(int localClientNum);
void CG_UpdateIKTiming(int localClientNum);
void DumpAnims(int localClientNum);
void CG_InitView(int localClientNum);
