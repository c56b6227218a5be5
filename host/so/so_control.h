// Controls of the socket stand-in that the console does not have. Sockets are real host sockets bound to
// the loopback address only, and connections go only to loopback addresses.
#pragma once

#include <cstdint>

// The port a bind of the given port really takes: tests give 0 so that every run gets a free port.
void SOHostMapPort(uint16_t port, uint16_t hostPort);
// The host port the socket is bound to (0 when none).
uint16_t SOHostBoundPort(int s);
// The result the next SOStartup gives (0 by default); the link state the library reports; a number of
// NCDGetLinkStatus calls that answer busy first.
void SOHostSetStartupResult(int result);
void SOHostSetLinkUp(bool up);
void SOHostSetLinkBusyPolls(int count);
// The next accepted connection reports the remote address 0.0.0.0.
void SOHostReportZeroAcceptAddress();
// SOStartup calls so far.
int SOHostStartupCount();
// Test teardown: every socket closed, the library down, controls back to their defaults.
void SOHostResetForTest();
