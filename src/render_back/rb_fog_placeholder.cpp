// Least behaviour until the view's fog is built: fog is never set up for a view, nor suppressed for an
// object.
#include "render_back/rb_fog.h"

unsigned char g_fogSet;
unsigned char g_fogObjectDisable;
