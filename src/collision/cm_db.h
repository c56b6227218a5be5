// What the asset database asks of the collision model.
#pragma once

struct clipMap_t;

// The clip map's remove hook: fatal while the collision map is in use.
void CM_Unload();

// Called as a map's record loads, before it becomes the collision model's map: the sub-records its file
// stored in place of references into the map's arrays (planes, brush sides, corners and edges, brush lists,
// borders) lie apart from those arrays, and the map's check takes such a run only when it was noted here.
// Each call forgets what the last one noted.
void CM_NoteRecordsApart(const clipMap_t* map);
