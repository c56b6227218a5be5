// The client's destructible blast with the least behaviour until it is built: the blast is recorded and
// no piece takes damage.
#include "game_physics/phys_destructible_client.h"

#include "core/call_trace.h"

