// Queries on a console vertex definition, read from its attribute format words and descriptor in the
// pipe's own register layout; the processor-side vertex work of the front end (flags) walks display lists
// with them.
#pragma once

struct vrxVtxDef;

// The attribute's component-type field (its number format: for positions and coordinates 0 unsigned 8-bit
// to 4 float, for colours 0 RGB565 to 5 RGBA8); -1 for an attribute without one.
int R_WiiGetComponentType(const vrxVtxDef* vtxDef, int attr);
// The attribute's descriptor field (0 none, 1 direct, 2 8-bit index, 3 16-bit index); -1 for an
// attribute without a descriptor field (the matrix indices, the normal with binormal and tangent).
int R_WiiGetComponentAttrType(const vrxVtxDef* vtxDef, int attr);
// The attribute's fraction bits (positions and texture coordinates); 0 for the others.
unsigned int R_WiiGetComponentFrac(const vrxVtxDef* vtxDef, int attr);
// Bytes of one vertex record of the display list: per component, 1 for an 8-bit index, else 2.
int R_WiiGetIndexStride(const vrxVtxDef* vtxDef);
// Where the attribute's index lies in a vertex record (the sizes of the components before it, in
// component order); -1 when no component has the attribute.
int R_WiiGetComponentIndexOffset(const vrxVtxDef* vtxDef, int attr);
