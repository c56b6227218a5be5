// The fog flags the techniques read: fog set up for the view, suppressed for what is drawn, or
// suppressed by an additive blend (which the state layer writes).
#pragma once

extern unsigned char g_fogSet;
extern unsigned char g_fogObjectDisable;
extern unsigned char g_fogBlendDisable;
