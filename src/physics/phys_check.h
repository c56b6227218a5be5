// The owner's mistakes the library refuses in every build: a check that fails names the call and stops
// the program, since the library has no error channel of its own.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void phys_check_failed(const char* call, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", call, what);
    std::fflush(stderr);
    std::abort();
}

#define PHYS_CHECK(cond, call, what)                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            phys_check_failed(call, what);                                                                             \
    } while (0)
