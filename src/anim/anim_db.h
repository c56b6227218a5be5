// What the asset database asks of the animation system around asset changes.
#pragma once

void DB_SaveDObjs();
void DB_LoadDObjs();
