// What the server game asks of destructibles: their records, model lists, damage and labels.
#pragma once

#include "game_physics/destructible.h"

constexpr int MAX_DESTRUCTIBLES = DESTRUCTIBLE_TABLE_SIZE;
