// The connection's service that the console uses, with the least behaviour until it is built: a reliable
// command is only kept.
#include "client/cl_console.h"

#include "client/cl_scrplace.h"
#include "core/q_shared.h"
#include "render/r_draw2d.h"
#include "render/r_font.h"

#ifdef BRANDVELL_TEST_HOOKS
char cl_lastReliableCommandForTest[1024];
#endif

