// What the test programs need of the registry's texts when they start the server's script strings anew.
#pragma once

#ifdef BRANDVELL_TEST_HOOKS
// Test programs start the server's script strings afresh between tests while the registry lives on, which
// no run of the module does. restart() starts them; the registry's texts are carried over into the new
// table, or its records would point at strings the new table hands out again to other holders, and the
// next change of a dvar would release one of theirs.
void Dvar_RestartStringsForTest(void (*restart)());
#endif
