// Flags waving on the processor: every time a flag surface is drawn, a copy of its vertex definition
// whose positions are moved along their normals by three travelling sine waves, with positions and
// normals as floats.
#pragma once

struct GfxCmdBufContext;
struct GfxVertexPool;
struct GfxWiiSurface;
struct vrxComponent;
struct vrxVtxDef;

// The first of the surface's vertex pools whose data begins at the component's array; null for none (and
// for a component without an array).
GfxVertexPool* GetPoolForComponent(GfxWiiSurface* surf, vrxComponent* component);

// The definition the back end draws the flag surface with this frame, from the render-work ring: the
// surface's own, with positions displaced by the waves at the source state's game time, and positions and
// normals as three floats each. Colours, texture coordinates and the display list stay shared with the
// surface. A surface that cannot be animated (without indexed position, normal, colour 0 and texture
// coordinate 0 components, without pools holding their arrays, or whose display list fetches a vertex
// outside them or runs past its end) gets back its own definition and is drawn still.
vrxVtxDef* CreateSimpleFlagVtxDef(GfxWiiSurface* origSurf, GfxCmdBufContext* context);
