// Inverse kinematics for the first-person view model: the IK bones, layers and arm joints, the one IK
// state, and the update that skeleton evaluation calls. Matrices are 4x4 row-vector form: rows 0-2 the
// axes, row 3 the translation.
#pragma once

#include <cstdint>

// Declares the data and functions of the IK pass. Bones and layers are plain numbers that index
// fixed-size arrays, IKSystem holds the bone tables and joints, and IKState holds the matrices,
// blends and bone maps for an entity and its model. Most functions take an IKState pointer and
// share their results through its fields, so the order of calls matters. Enumerators and the
// tables sized by their counts have to change together.
enum IKBoneNames : int32_t
{
    // Lies outside every table, so a bone number that may hold it must be tested before it is used
    // as an index.
    IKBONE_NONE = -1,
    IKBONE_ORIGIN = 0,
    // Shares the value of the origin, so a loop from here up to IKBONE_COUNT covers all nine
    // bones.
    IKBONE_FIRST = 0,
    IKBONE_TORSO = 1,
    IKBONE_LUPPERARM = 2,
    IKBONE_LFOREARM = 3,
    IKBONE_LHAND = 4,
    IKBONE_RUPPERARM = 5,
    IKBONE_RFOREARM = 6,
    IKBONE_RHAND = 7,
    IKBONE_RWEAPON = 8,
    IKBONE_COUNT = 9,
};

// These values index ikLayerLerpTimes, lerpInfo and lastFrameMS. A new layer needs a number below
// IKLAYER_COUNT, a higher count and its own lerp time.
enum IKLayerNames : int32_t
{
    IKLAYER_PELVIS_TEST = 0,
    IKLAYER_TERRAIN_MAPPING = 1,
    IKLAYER_HAND_TEST = 2,
    IKLAYER_LEFT_HAND_ON_GUN = 3,
    IKLAYER_RIGHT_HAND_ON_GUN = 4,
    IKLAYER_PLAYER_PITCH = 5,
    IKLAYER_WII_HANDS = 6,
    IKLAYER_VEHICLE_GUNNER_OFFSET = 7,
    IKLAYER_TURRET_FIRING = 8,
    IKLAYER_CROUCH_ACTIVE = 9,
    IKLAYER_PLAYER_CONTROLLERS = 10,
    IKLAYER_COUNT = 11,
};

// One entry per bone in enum order, so renumbering the bones means reordering this table.
extern const IKBoneNames IKBoneParents[IKBONE_COUNT];
extern const float ikLayerLerpTimes[IKLAYER_COUNT];

struct IKJointBones
{
    IKBoneNames childBone;
    IKBoneNames jointBone;
    IKBoneNames parentBone;
    IKBoneNames baseBone;
};

struct IKJointVars
{
    bool bValid;
    float UpperLength;
    float UpperIKc;
    float UpperIKInvc;
    float LowerLength;
    float LowerIKc;
    float LowerIKInvc;
};

// Each layer has its own entry in IKState, so one can blend in while another blends out.
struct ikLerpInfo_t
{
    int lastUpdateTime;
    float lerp;
    bool goalState;
};

struct IKSystem
{
    bool bInitialized;
    char* boneStrings[IKBONE_COUNT];
    IKBoneNames ikBoneParents[IKBONE_COUNT];
    IKJointBones joints[2];
    int clientIndex;
    float viewOffset[3];
};

// An array type: it cannot be assigned with =, and as a parameter it becomes a pointer to rows of
// four floats.
typedef float IKMat[4][4];

struct IKState
{
    int inUse;
    int entityNum;
    unsigned char* model;
    int isIKModel;
    int timeMS;
    int frameUsed;
    uint8_t ikBoneToObjBone[12];
    // Entries are unsigned bytes, so IKBONE_NONE stored here would read back as 255, not -1.
    uint8_t objBoneToIKBone[128];
    int bJointVarsValid;
    IKJointVars jointVars[2];
    float footHeightFromGround;
    int animatedIKBonesBits;
    // Four words of 32 bits give 128 bits, one for each entry of objBoneToIKBone.
    int objBoneCalcBits[4];
    int modifiedIKBones;
    float footMats[2][4][4];
    float handMats[2][4][4];
    float leftHandFromRightHandMat[4][4];
    float entityXform[4][4];
    float lastLeftHandMat[4][4];
    float lastRightHandMat[4][4];
    // These five are pointers to matrices, not storage inside the state. In element i, [i][3] is
    // the translation row.
    IKMat* matArrayPreIK;
    IKMat* matArrayPostIK;
    IKMat* matArrayXforms;
    IKMat* matArrayCache;
    IKMat* matArrayCachePre;
    int cacheActive;
    float rootOffset[3];
    float rootQuat[4];
    float origin[3];
    float angles[3];
    float lastTerrainMappingFootOffsetZ[2];
    float lastTerrainMappingPelvisZ;
    float lastTerrainMappingOrigin[3];
    float lastTerrainMappingTraceZ[2];
    float lastTerrainMappingTraceFootPos[2][2];
    float leftHandLerp;
    float rightHandLerp;
    int terrainDisableTime;
    ikLerpInfo_t lerpInfo[IKLAYER_COUNT];
    int lastFrameMS[IKLAYER_COUNT];
    bool bHasActiveLayers;
    bool isServer;
    int localClientIndex;
};

extern IKSystem ikSystem;
extern IKState* ikStates;

// Static initialiser: takes the one IK state.
void IK_StaticInit();

int IK_InitSystem();
void IK_Shutdown();
IKState* IK_FindFreeIKState();
IKState* IK_CreateIKForEntity(int entityNum, unsigned char* model);
void IK_InitializeIKState(IKState* state);
IKState* IK_GetIKStateForEntity(int entityNum, unsigned char* model);
void IK_FreeIKState(IKState* state, int entityNum);
void IK_FreeEntity(int entityNum);
bool IK_IsCalcBone(const IKState* state, int ikBone);
void IK_UpdateTime(int localClientNum, int timeMS);
void IK_UpdateLayerLerps(IKState* state);
void IK_UpdateEntity(int entityNum, unsigned char* model, bool isLocalBones, int* calcBoneBits);

// The pass (ik_process.cpp) and its layers (ik_layers.cpp).
void IK_Process(IKState* state, bool isLocalBones);
bool IK_HasAnimatedBones(IKState* state);
void IK_GetJointVars(IKState* state);
void IK_GeneratePreIKMatrices(IKState* state, bool isLocalBones);
void IK_GenerateIKXformMatrices(IKState* state, bool isLocalBones);
void IK_ProcessLayers(IKState* ikState);
void IK_Layer_HandTest(IKState* ikState);
// childMat points to rows, and the compiler does not check that there are four. Unlike the joint
// arguments it is not const, so the function may change it.
void IK_Layer_ApplyHandIK(IKState* ikState, const IKJointBones* jointBones, const IKJointVars* jointVars,
                          float (*childMat)[4]);
void IK_Layer_Wii_Hands(IKState* ikState);

// The pointer-driven hands layer's memory, one for the whole run.
struct IKWiiHandsMemory
{
    bool widescreen;
    float screen_x, screen_y;
    bool wasProne, wasCrouched;
    bool inStanceTransition;
    int transTimeStart;
    // Only this member and r have initialisers; the others start at zero only in static storage or
    // when the object is made with empty braces.
    int transTimeMs = 250;
    float transTimer;
    bool fromProne, fromCrouch, fromStand;
    bool toProne, toCrouch, toStand;
    float r[3] = {0, 0, -35};
};
float IK_LerpParams(float a, float b, float t, bool zero);
IKWiiHandsMemory* IK_WiiHandsMemory();
#ifdef BRANDVELL_TEST_HOOKS
// Back to the start of the run; the wide-screen setting is read again on the next call.
void IK_WiiHandsResetForTest();
#endif
