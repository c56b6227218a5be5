// The static contents of visible cells with the least behaviour until the cells' box trees and cull
// groups are culled: no surface, static model, water cell or sky surface is found visible.
#include "render/r_dpvs.h"

void R_AddCellStaticSurfacesInFrustumCmd(void*) {}

void R_AddSkySurfacesDpvs(const DpvsPlane*, int) {}
