// What the asset database asks of the renderer back end.
#pragma once

// Shown before a corrupt-fast-file error; an empty operation on this platform.
void R_ShowDirtyDiscError();

#include "database/xasset.h"

// One row of the technique table: a name pattern and the set-up functions it binds.
struct tech_ent
{
    const char* name;
    ObjectSetupFunc objSetup;
    MaterialSetupFunc matSetup; // null for none
};

constexpr int TECHNIQUE_TABLE_ROWS = 72;
// Searched in order; the first row whose pattern matches a technique's name binds it.
extern const tech_ent techniques[TECHNIQUE_TABLE_ROWS];
// The object set-up of a technique whose name matches no row.
extern const ObjectSetupFunc missingTechObjSetup;

// Load hooks of a technique: bind its material and object set-ups by its name.
void Load_MatSetupMaterialTechniqueWii(MaterialSetupFunc* pMatFunc, MaterialTechnique* technique);
void Load_ObjSetupMaterialTechniqueWii(ObjectSetupFunc* pObjFunc, MaterialTechnique* technique);
// The technique's name without its separate-alpha tokens ("sepa0" to "sepa3"), whose layer flags it
// sets; the text is temporary.
const char* FixupSepa(MaterialTechnique* technique);
bool PatternMatch(const char* name, const char* pattern);
// The first row (0 to 71) whose pattern the search name matches, -1 for none: the same answer as
// PatternMatch over the rows in order, in one pass over the name once the patterns are compiled.
int RB_FindTechniqueRow(const char* searchName);
// Compiles the table's patterns for RB_FindTechniqueRow; a static initialiser, run before any thread.
void RB_CompileTechniquePatterns();

// Load hook of a skin pool: its output pool is none until the renderer skins it.
void Load_DstPool(uint8_t* dst, GfxSkinPool* pool);
