// What the actor's suppression tells the scripts and its moves.
#pragma once

#include "ai/ai_suppression.h"
