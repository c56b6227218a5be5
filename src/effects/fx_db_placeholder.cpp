// The effects system's entry points that the asset database reaches, with the least behaviour until
// effects are built: no effect runs, so none needs restarting.
#include "effects/fx_db.h"

void DB_RestartEffects_Begin() {}

void DB_RestartEffects_Finish() {}
