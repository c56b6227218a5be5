#include "effects/flame_local.h"

#include <gtest/gtest.h>
