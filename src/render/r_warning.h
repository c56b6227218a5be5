// The renderer's soft-failure reports: a full per-frame table drops the extra work and says so by number,
// once per frame. The report is kept quiet in this build; the numbers are what the callers pass.
#pragma once

enum GfxWarningType : int
{
    R_WARN_SCENE_SLOTS_FULL = 1, // scene objects, models or brushes at their limit setting
    R_WARN_GFX_ENTITIES_FULL = 2,
    R_WARN_MODEL_SURF_BUFFER_FULL = 7, // the frame's model surface records
    R_WARN_CHILD_PLANES_FULL = 8,      // the portal walk's planes for cells behind portals
    R_WARN_PARTICLE_CLOUDS_FULL = 9,
    R_WARN_ADDED_LIGHTS_FULL = 10,
    R_WARN_DRAW_SURF_ARRAY_FULL = 12, // the frame's merged draw-surface array cannot take a list
    R_WARN_CODE_MESH_LIMIT = 13,
    R_WARN_DRAW_SURF_STAGE_FULL = 15, // a world or static-model stage list is full
    R_WARN_FX_DRAW_SURF_STAGE_FULL = 16,
    R_WARN_FX_UNKNOWN_TECHNIQUE = 17,
    R_WARN_PRIM_DRAW_SURF_BUFFER_FULL = 19,
    R_WARN_CODE_MESH_INDICES = 26,
    R_WARN_CODE_MESH_VERTS = 27,
    R_WARN_CODE_MESH_ARGS = 28,
    R_WARN_CODE_MESH_RENDER_WORK = 35,  // no render work for a batch's vertex definition or display list
    R_WARN_FOLIAGE_MODEL_RANGE = 40,    // a burning static model past the foliage tables' 16,384
    R_WARN_SMODEL_SURF_TABLE_FULL = 41, // the frame's table of the surfaces static-model records name
};

void R_WarnOncePerFrame(GfxWarningType type, ...);

#ifdef BRANDVELL_TEST_HOOKS
// When set, sees every report (the arguments after the type are not passed on).
extern void (*r_warningHook)(GfxWarningType type);
#endif
