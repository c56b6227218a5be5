// What the effects' last update of a frame asks of the client game while the scene is built: the tracer
// beams of its moving local entities, then the frame's extra scene geometry and its code meshes.
#pragma once

void CG_AddSceneTracerBeams(int localClientNum);
void CG_GenerateSceneVerts(int localClientNum);
void CG_GenerateSceneCodeMeshes(int localClientNum);
// The water's drops on the screen; there are none in this game.
void CG_AddWaterScreenDrops(int localClientNum);
