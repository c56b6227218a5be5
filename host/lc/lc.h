// The processor's locked cache.
#pragma once

void LCEnable();
void LCDisable();
bool LCIsEnabled();
