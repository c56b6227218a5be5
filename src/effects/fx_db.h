// What the asset database asks of the effects system around asset changes.
#pragma once

void DB_RestartEffects_Begin();
void DB_RestartEffects_Finish();
