// The asset database's entry points that the engine core reaches.
#pragma once

void DB_Cleanup();
