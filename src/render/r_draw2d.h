// The renderer's 2-D services: the queued 2-D commands and the text metrics. Until the renderer draws,
// every command is appended to a draw log, one stable text line per command, which tests read and a
// run may write to a file.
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
// A textured quad with its four corners and texture coordinates given (x, y, s, t per corner).
void R_AddCmdDrawQuadPic(const float (*verts)[2], const float (*st)[2], const float* color,
                         Material* material);

void R_AddCmdDrawText(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                      float yScale, float rotation, const float* color, int style);
void R_AddCmdDrawTextWithCursor(const char* text, int maxChars, Font_s* font, float x, float y, float xScale,
                                float yScale, float rotation, const float* color, int style, int cursorPos,
                                char cursor);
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

// The draw log. Lines are kept in memory until taken; with a file set, each line is also written there.
const std::string& R_DrawLog();
void R_ClearDrawLog();
// Whether lines are kept in memory for R_DrawLog (they are unless turned off); the file takes them alike.
void R_KeepDrawLogInMemory(bool keep);
// Opens the file the draw log is written to; false when it cannot be opened.
bool R_SetDrawLogFile(const char* path);
// Writes the view of a frame's 3-D scene into the draw log's file (not into the in-memory log).
struct refdef_s;
void R_LogSceneView(const refdef_s* refdef);
// Whether the draw log goes to a file, and a line of the caller's own written into the file alone.
bool R_DrawLogFileOpen();
void R_LogFileLine(const char* line);
