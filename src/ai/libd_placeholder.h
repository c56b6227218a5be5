// What the AI stand-ins of the turret and entity script methods were asked, as counts.
#pragma once

struct LibdAiPlaceholder
{
    int shots;
};
extern LibdAiPlaceholder g_libdAi;
