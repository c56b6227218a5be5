// The client entities whose bounds touch a box.
#pragma once

// Up to maxCount entity numbers into list; their count.
int CG_AreaEntities(const float* mins, const float* maxs, int* list, int maxCount, int contentMask);
