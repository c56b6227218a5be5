// Parser sessions.
#pragma once

void Com_InitParse();
void Com_ResetParseSessions();
