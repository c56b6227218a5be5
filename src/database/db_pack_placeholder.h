// The pack-file entry points under the name that the stream-file tests still include; they are declared
// in database.h.
#pragma once

#include "database/database.h"
