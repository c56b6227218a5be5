// Owned by its helper; filled in by this issue.
#include "effects/fx_draw.h"
