// Flash-memory save storage.
#pragma once

void WiiCheckNAND();
