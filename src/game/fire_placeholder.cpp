// The weapon code's call to set a script model, with the least behaviour until it is built: a model is
// set by name.
#include "game/fire_placeholder.h"

#include "game/g_model.h"
#include "game/g_scr_entity.h"

FirePlaceholderRecord g_firePlaceholder;

void SetModelInternal(gentity_s* ent, const char* modelName)
{
    G_SetModel(ent, modelName);
}
