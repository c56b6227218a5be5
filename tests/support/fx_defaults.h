// The fallback effect for suites that start the client game, the fire or the weapons without loading the
// disc's start-up zone: every effect name they register resolves to it, as a missing name does in game.
#pragma once

// Adds "misc/missing_fx", an effect without elements, to the database unless a zone has loaded one.
void FxDefaults_Add();
