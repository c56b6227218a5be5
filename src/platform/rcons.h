// The remote debug console.
//
// Placeholder until the remote debug console is built.
#pragma once

void RConsSendText();
