// Development overlays late in the 2-D pass, chosen by the debug display state: frame rate and memory,
// the view position, the streaming library's requests, or the sound channels in use.
#pragma once

struct ScreenPlacement;
struct snd_overlay_info_t;

constexpr int CG_DEBUG_STATE_COUNT = 5; // 0 off, 1 statistics, 2 view position, 3 streaming, 4 sound
constexpr int CG_FPS_SAMPLES = 16;
constexpr int CG_SOUND_OVERLAY_MAX = 56;

void CG_DrawFPS();
void CG_DrawSoundOverlay(const ScreenPlacement* scrPlace);

// Three-way comparisons of two channel records (qsort form): negative when the first is listed first. An
// active channel comes before an inactive one and inactive ones are equal, so every order is total.
int CG_CompareSndIsActive(const snd_overlay_info_t* a, const snd_overlay_info_t* b);
int CG_CompareSndInfoPriority(const void* a, const void* b);
int CG_CompareSndInfoChannel(const void* a, const void* b);
int CG_CompareSndInfoAlias(const void* a, const void* b);
int CG_CompareSndInfoDryLevel(const void* a, const void* b);
int CG_CompareSndInfoEntity(const void* a, const void* b);
int CG_CompareSndInfoDistance(const void* a, const void* b);
