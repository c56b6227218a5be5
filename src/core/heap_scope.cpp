// The hook of the marked stretches that must take nothing from the heap.
#include "core/heap_scope.h"

#ifdef BRANDVELL_TEST_HOOKS
void (*com_heapScopeHook)(ComHeapScope scope, bool enter);
#endif
