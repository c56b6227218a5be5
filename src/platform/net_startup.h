// Network start-up glue and the online-service stubs.
#pragma once

void zqInit();
void Live_Init();
void Content_Init();
void WII_InitSigninState();
bool Live_IsSystemUiActive();
