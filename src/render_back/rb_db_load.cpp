// What the asset database calls of the back end while it loads: the notice before a corrupt fast file's
// error, and a skinning pool's output pool.
#include "render_back/rb_db.h"

// The console shows no screen of its own before the error.
void R_ShowDirtyDiscError() {}

void Load_DstPool(uint8_t* dst, GfxSkinPool*)
{
    // No output pool yet: the skinning gives it one.
    *dst = 255;
}
