// Level-script builtins that mark areas AI actors avoid, remove them by name, and clear the corpses.
#pragma once

void GScr_BadPlaceDelete();
void GScr_BadPlaceCylinder();
void GScr_BadPlaceArc();
void GScr_BadPlaceBrush();
void GScr_ClearAllCorpses();
