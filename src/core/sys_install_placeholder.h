// The install folder of the base library glue.
//
// Placeholder until the base library glue declares it: the disc's root.
#pragma once

const char* Sys_DefaultInstallPath();
