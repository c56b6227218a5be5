// Network start-up glue, the online-service stubs and the remote debug console.
#pragma once

void zqInit();
void Live_Init();
void Content_Init();
void WII_InitSigninState();
bool Live_IsSystemUiActive();
void RConsSendText();
