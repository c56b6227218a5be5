// The renderer back end's entry points that the asset database reaches, with their least behaviour until
// the back end is built.
#include "render_back/rb_db.h"

void R_ShowDirtyDiscError() {}
