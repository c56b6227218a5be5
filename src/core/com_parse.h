// Parser sessions.
#pragma once

void Com_ResetParseSessions();
