// The renderer's 2-D services: the writers of the 2-D render commands, the text metrics, and the draw log,
// which reads the queued records back as one stable text line each for tests and for a run's file.
#pragma once

#include "render/r_font.h"

#include <string>

struct Font_s;
struct Material;

void R_BeginClientCmdList2D();
void R_BeginSharedCmdList();
void R_AddCmdEndOfList();
void R_AddCmdProjectionSet2D();
void R_AddCmdClearScreen(int whichToClear, const float* color, float depth, unsigned char stencil);
void R_AddCmdSetViewportValues(int x, int y, int width, int height);

void R_AddCmdDrawStretchPicFlipST(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                  const float* color, Material* material);
void R_AddCmdDrawStretchPicRotateXY(float x, float y, float w, float h, float s0, float t0, float s1,
                                    float t1, float angle, const float* color, Material* material);
void R_AddCmdDrawStretchPicRotateST(float x, float y, float w, float h, float centerS, float centerT,
                                    float radiusST, float scaleFinalS, float scaleFinalT, float angle,
                                    const float* color, Material* material);
// A textured quad by its four corners (x, y each), its texture spanning the whole image.
void R_AddCmdDrawQuadPic(const float (*verts)[2], const float* color, Material* material);
enum GfxProjectionTypes : int;
void R_AddCmdProjectionSet(GfxProjectionTypes projection);

void R_AddCmdDrawText(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                      float yScale, float rotation, const float* color, int style);
void R_AddCmdDrawTextWithCursor(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                float yScale, float rotation, const float* color, int style, int cursorPos,
                                char cursor);
// A subtitle's text with its glow; a movie's subtitle is marked as one.
void R_AddCmdDrawTextSubtitle(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                              float yScale, float rotation, const float* color, int style,
                              const float* glowColor, bool cinematic);
void R_AddCmdDrawTextWithEffects(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                 float yScale, float rotation, const float* color, int style,
                                 const float* glowColor, Material* fxMaterial, Material* fxMaterialGlow,
                                 int fxBirthTime, int fxLetterTime, int fxDecayStartTime,
                                 int fxDecayDuration);

// Console text: charCount bytes of a circular buffer of poolSize bytes (a power of two) from firstChar.
void R_AddCmdDrawConsoleText(const char* textPool, int poolSize, int firstChar, int charCount, Font_s* font,
                             float x, float y, float xScale, float yScale, const float* color, int style);
void R_AddCmdDrawConsoleTextTypewriterFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                         Font_s* font, float x, float y, float xScale, float yScale,
                                         const float* color, int style, int fxBirthTime, int fxLetterTime,
                                         int fxDecayStartTime, int fxDecayDuration);
void R_AddCmdDrawConsoleTextSubtitle(const char* textPool, int poolSize, int firstChar, int charCount,
                                     Font_s* font, float x, float y, float xScale, float yScale,
                                     const float* color, int style, const float* glowColor);
void R_AddCmdDrawConsoleTextPulseFX(const char* textPool, int poolSize, int firstChar, int charCount,
                                    Font_s* font, float x, float y, float xScale, float yScale,
                                    const float* color, int style, const float* glowColor, int fxBirthTime,
                                    int fxLetterTime, int fxDecayStartTime, int fxDecayDuration,
                                    Material* fxMaterial, Material* fxMaterialGlow);

// The name a material was registered with ("(none)" for none).
const char* R_MaterialName(const Material* material);

// The draw log. The queued records are read when their frame is issued, or when R_DrawLog is asked first.
// Lines are kept in memory until taken; with a file set, each line is also written there.
const std::string& R_DrawLog();
// Forgets the lines taken so far, and the records queued and not yet read outside a frame's end.
void R_ClearDrawLog();
// Whether lines are kept in memory for R_DrawLog (they are unless turned off); the file takes them alike.
void R_KeepDrawLogInMemory(bool keep);
// Opens the file the draw log is written to; false when it cannot be opened (or, for null, closes it).
bool R_SetDrawLogFile(const char* path);
// Writes the view of a frame's 3-D scene, and a line of its code meshes after it, into the draw log's file
// (not into the in-memory log).
struct refdef_s;
void R_LogSceneView(const refdef_s* refdef);
// Bracket each of the effects' drawing steps, so that the scene line's follower counts the models and
// lights the effects added (the counts start again with each frame).
void R_DrawLogEffectsDrawBegin();
void R_DrawLogEffectsDrawEnd();
// Whether the draw log goes to a file, and a line of the caller's own written into the file alone.
bool R_DrawLogFileOpen();
void R_LogFileLine(const char* line);

// What the frame code tells the log: a list begun where the next record goes, the end of what a frame
// queued (its counters are cleared before it is issued), the frame issued, the halves switched.
void R_DrawLogMarkList(const char* kind);
void R_DrawLogQueuedEnd(int end);
struct GfxBackEndData;
void R_DrawLogIssue(const GfxBackEndData* data);
void R_DrawLogToggle();
void R_DrawLogBeginFrame();
