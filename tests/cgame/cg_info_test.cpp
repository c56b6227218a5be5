#include "cg_snapshot_fixture.h"
