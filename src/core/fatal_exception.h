// Fatal exceptions and the stack trace.
#pragma once

bool QuitOnError();
void RefreshQuitOnErrorCondition();
