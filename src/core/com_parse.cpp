// Parser sessions.
//
// Placeholder until the parser sessions are built: no session is ever open.
#include "core/com_parse.h"

void Com_ResetParseSessions()
{
}
