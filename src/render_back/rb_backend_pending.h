// What the start-up calls of the video start-up until it is in: the least of it (see
// rb_backend_pending_placeholder.cpp).
#pragma once

void vrxInitRenderModeObj();
