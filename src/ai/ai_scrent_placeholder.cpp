// Placeholder until actors and path nodes are built: they declare no script fields, so none is ever set
// or read, and with no path nodes no script value is a node.
#include "ai/ai_scr_fields.h"

#include "script/scr_error.h"
