// The sector walks the client and server halves share: one descent per query, told which tree to walk
// and which rules of its side apply at each entity.
#pragma once

#include "effects/fx_dynent.h"

// The per-entity step of a box walk: the entity's definition, the placement it is tested at (with its
// bounding radius) and the trace to shorten.
using DynEntClipMoveTest = void (*)(const DynEntityDef* def, const DynEntityPose* pose,
                                    const moveclip_t* clip, trace_t* results);

// The client's walks test only active, visible props at their client pose, culled by their bounding
// sphere; the server's test every linked prop at its spawn pose.
void DynEnt_PointTraceWalk(DynEntityCollType collType, const pointtrace_t* clip, unsigned int sectorIndex,
                           const float* p1, const float* p2, trace_t* results);
void DynEnt_ClipMoveWalk(DynEntityCollType collType, const moveclip_t* clip, unsigned int sectorIndex,
                         const float* p1, const float* p2, trace_t* results, DynEntClipMoveTest test);
void DynEnt_AreaWalk(DynEntityCollType collType, unsigned int sectorIndex, DynEntityAreaParms* parms);
// A whole box trace through one tree from its root, for the traces the gate lets through (weapon fire,
// or a type that clips movement).
void DynEnt_ClipMoveTraceFromRoot(DynEntityCollType collType, const moveclip_t* clip, trace_t* results,
                                  DynEntClipMoveTest test);
// A whole area query of one tree; the number of ids written.
uint16_t DynEnt_AreaQuery(DynEntityCollType collType, const float* mins, const float* maxs, int contentMask,
                          uint16_t maxCount, uint16_t* list);

// The placement a server prop is tested at: its spawn pose with the radius of its local bounds.
void DynEnt_GetServerPose(const DynEntityDef* def, DynEntityPose* pose);

// The mask of weapon-fire traces: the only box traces that walk the props' trees.
constexpr int DYNENT_FIRE_TRACE_MASK = 0x0280E833;
