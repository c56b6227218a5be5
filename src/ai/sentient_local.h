// Sentients: what the AI knows of every combatant whatever its kind (every actor and every player has
// one), the saved sentient globals and the threat-bias groups.
#pragma once

#include "game/g_local.h"

struct pathnode_t;

constexpr int TEAM_NUM_TEAMS = 5;
constexpr int MAX_THREAT_BIAS_GROUPS = 16;
// threatTable entry: actors of the column's group ignore sentients of the row's group.
constexpr int THREAT_BIAS_IGNORE = -2147483647 - 1;
constexpr int MAX_MELEE_ATTACKER_SPOTS = 4;

// One of the game's 33 sentient records (g_sentients); its number is its slot.
struct sentient_s
{
    gentity_s* ent; // the actor or player
    team_t eTeam;
    int iThreatBias;
    int iThreatBiasGroupIndex; // 0 = the default group
    uint8_t bIgnoreMe;         // actors do not take it for an enemy
    uint8_t bIgnoreAll;        // its actor ignores all enemies
    bool originChanged;        // refresh the nearest-node cache at the next dirty check
    float oldOrigin[3];
    float maxVisibleDist; // others cannot see it beyond this
    int iEnemyNotifyTime; // ms; level time from which a change of enemy is broadcast; 0 = none pending
    int attackerCount;    // sentients whose current enemy it is
    gentity_s* lastAttacker;
    EntHandle syncedMeleeEnt;
    EntHandle targetEnt; // the current enemy
    EntHandle scriptTargetEnt;
    float entityTargetThreat;                        // 1.0: the script enemy is always the enemy
    int meleeAttackerSpot[MAX_MELEE_ATTACKER_SPOTS]; // entity numbers; 0 = free
    float attackerAccuracy;
    bool ignoreRandomBulletDamage;
    bool turretInvulnerability;
    pathnode_t* pClaimedNode;
    pathnode_t* pPrevClaimedNode;
    pathnode_t* pActualChainPos;
    int iActualChainPosTime;
    pathnode_t* pNearestNode;
    uint8_t bNearestNodeValid;
    uint8_t bNearestNodeBad; // the cached node is only the closest candidate, not a reachable one
    float vNearestNodeCheckPos[3];
    bool inuse;
    int banNodeTime; // ms
    bool bInMeleeCharge;
};

// The game's sentient pool; a sentient's number is its slot.
extern sentient_s g_sentients[MAX_SENTIENTS];

// A sentient's attackerCount as its readers take it: a loaded one is whatever the save held, while a sound
// count, each sentient counted at most once, lies from 0 to MAX_SENTIENTS.
inline int Sentient_AttackerCount(const sentient_s* sentient)
{
    const int count = sentient->attackerCount;
    return count < 0 ? 0 : count > MAX_SENTIENTS ? MAX_SENTIENTS : count;
}

// Saved and restored as one block and cleared at level start; nothing else reads it.
struct SentientGlobals
{
    int lastTime;
    int lastSample;
    float playerTrail[2][3];
    int sampleTime[2];
};

// The threat-bias groups (one instance, g_threatBias).
struct threat_bias_t
{
    uint16_t groupName[MAX_THREAT_BIAS_GROUPS]; // script strings; entry 0 is the nameless default group
    // [a][b]: added to the threat a sentient of group a poses to an actor of group b
    int threatTable[MAX_THREAT_BIAS_GROUPS][MAX_THREAT_BIAS_GROUPS];
    int threatGroupCount; // 1 after initialisation
};
