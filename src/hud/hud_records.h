// The HUD's records inside the client game state: objectives and battle markers, vehicle HUD targets,
// damage indicators, script HUD element sounds, and the client's per-weapon view-model record.
#pragma once

#include "bgame/bg_public.h" // objectiveState_t, MAX_OBJECTIVES

struct DObj_s;
struct XModel;
struct XAnimTree_s;
struct gitem_s;

constexpr int CG_MAX_OBJECTIVE_POSITIONS = 8;

struct objectiveInfo_t
{
    objectiveState_t state;
    float origin[CG_MAX_OBJECTIVE_POSITIONS][3];
    int centNum[CG_MAX_OBJECTIVE_POSITIONS]; // -1 = none
    char string[1024];
    int ringTime; // -1 = none
    int ringToggle;
    int icon; // 0 = the default checkbox
};

enum markerState_t
{
    MRKST_EMPTY = 0,
    MRKST_ACTIVE_ENTITY = 1,
    MRKST_ACTIVE_VECTOR = 2,
};

constexpr int CG_MAX_MARKERS = 8;

struct markerInfo_t
{
    markerState_t state;
    char shader[1024];
    float scale;
    int entityNum;
    float vector[3];
};

constexpr int CG_MAX_TARGETS = 32;

struct targetInfo_t
{
    int entNum; // 1023 = none
    float offset[3];
    int materialIndex;          // -1 = the owner draw's material
    int offscreenMaterialIndex; // -1 = the normal marker even when clamped
    int flags;
};

struct viewDamage_t
{
    int time;
    int duration;
    float yaw;
};

constexpr int CG_MAX_HUDELEM_SOUNDS = 32;

struct hudElemSoundInfo_t
{
    int lastPlayedTime;
};

// The client's record of one weapon number: its first-person view model and translated names.
struct weaponInfo_s
{
    DObj_s* viewModelDObj;
    XModel* handModel;
    XModel* gogglesModel;
    XModel* rocketModel;
    XModel* knifeModel;
    unsigned char weapModelIdx;
    unsigned int partBits[4];
    int iPrevAnim; // -1 forces a re-evaluation
    int hasAnimTree;
    XAnimTree_s* tree;
    int registered;
    gitem_s* item;
    const char* translatedDisplayName;
    const char* translatedModename;
    const char* translatedAIOverlayDescription;
};

constexpr int CG_MAX_WEAPON_INFOS = 128;
