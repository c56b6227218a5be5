// Path records and the path search over the node graph.
#pragma once

#include "ai/path.h"
#include "ai/path_search.h"
