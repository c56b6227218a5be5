// The 3-D view of a frame and the closing pass that runs each view's own command list.
#pragma once

struct GfxViewInfo;

void RB_Draw3DInternal(const GfxViewInfo* viewInfo);
void RB_Draw3DCommon();
