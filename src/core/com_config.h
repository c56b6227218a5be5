// Configuration writing, the world record and engine glue.
#pragma once

void Com_WriteConfiguration(int localClientNum);
void Com_WriteConfig_f();
void Com_WriteDefaults_f();
void Com_ShutdownWorld();
