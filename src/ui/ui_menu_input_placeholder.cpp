// What text editing gives the runtime, with the least behaviour until it is built: no field is being
// edited.
#include "ui/ui_runtime.h"

itemDef_s* g_editItem;
bool g_editingField;
