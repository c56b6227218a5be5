// What the AI stand-ins of the entity script methods were asked, as counts.
#pragma once

struct LibdAiPlaceholder
{
    int disconnects;
    int connects;
};
extern LibdAiPlaceholder g_libdAi;
