// The turret's release of its user, with the least behaviour until the AI's turrets are built: a
// turret's user leaves it by losing the turret bits and the locked view.
#include "ai/ai_sentient.h"

#include "ai/sentient_local.h"
#include "core/com_print.h"
#include "game/g_entity.h"
#include "game/g_local.h"

#include <cstring>
