// A record of calls into traced entry points, so that tests can check the order in which start-up and
// the frame reach the other subsystems. Empty outside test builds. A function traces its call beside
// its work; a body that only traces is a stand-in.
#pragma once

#ifdef BRANDVELL_TEST_HOOKS
// A client-game shutdown alone records one call per entity slot (1,024) and more.
constexpr int CALL_TRACE_MAX = 4096;
extern const char* com_callTrace[CALL_TRACE_MAX];
extern int com_callTraceCount;
void Com_TraceCall(const char* name);
void Com_ClearCallTrace();
// The call's arguments as text, kept beside its name (empty for calls traced without them).
extern char com_callTraceArgs[CALL_TRACE_MAX][160];
void Com_TraceCallArgs(const char* name, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
#define COM_TRACE_CALL() Com_TraceCall(__func__)
#define COM_TRACE_CALL_ARGS(...) Com_TraceCallArgs(__func__, __VA_ARGS__)
#else
#define COM_TRACE_CALL() ((void)0)
#define COM_TRACE_CALL_ARGS(...) ((void)0)
#endif
