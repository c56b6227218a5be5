// What the asset database asks of the renderer back end.
#pragma once

// Shown before a corrupt-fast-file error; an empty operation on this platform.
void R_ShowDirtyDiscError();
