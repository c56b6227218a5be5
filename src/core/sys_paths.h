// The two path operations of the console build: both are the resident loader's language root folder.
#pragma once

const char* Sys_Cwd();
const char* Sys_DefaultInstallPath();
