// The flamethrower: its tuning table (a weapon asset carries one per view), the weapon state each side
// hands to its flame sources every frame, and the entry points of the two flame copies.
#pragma once

struct Material;
struct snd_alias_list_t;
struct gentity_s;

// A flamethrower's tuning, one per weapon and view. Times and lives are seconds unless said otherwise;
// the stored record is these floats in this order, then the name, the eight materials and the four
// alias lists.
struct flameTable
{
    // chunks
    float flameVar_streamChunkGravityStart;
    float flameVar_streamChunkGravityEnd;
    float flameVar_streamChunkMaxSize;
    float flameVar_streamChunkStartSize;
    float flameVar_streamChunkEndSize;
    float flameVar_streamChunkStartSizeRand;
    float flameVar_streamChunkEndSizeRand;
    float flameVar_streamChunkDistScalar;
    float flameVar_streamChunkDistSwayScale;
    float flameVar_streamChunkDistSwayVelMax;
    float flameVar_streamChunkSpeed;
    float flameVar_streamChunkDecel;
    float flameVar_streamChunkVelocityAddScale;
    float flameVar_streamChunkDuration;
    float flameVar_streamChunkDurationScaleMaxVel;
    float flameVar_streamChunkDurationVelScalar;
    float flameVar_streamChunkSizeSpeedScale;
    float flameVar_streamChunkSizeAgeScale;
    float flameVar_streamChunkSpawnFireIntervalStart;
    float flameVar_streamChunkSpawnFireIntervalEnd;
    float flameVar_streamChunkSpawnFireMinLifeFrac;
    float flameVar_streamChunkSpawnFireMaxLifeFrac;
    float flameVar_streamChunkFireMinLifeFrac;
    float flameVar_streamChunkFireMinLifeFracStart;
    float flameVar_streamChunkFireMinLifeFracEnd;
    float flameVar_streamChunkDripsMinLifeFrac;
    float flameVar_streamChunkDripsMinLifeFracStart;
    float flameVar_streamChunkDripsMinLifeFracEnd;
    float flameVar_streamChunkRotationRange;
    // sway
    float flameVar_streamSizeRandSinWave;
    float flameVar_streamSizeRandCosWave;
    // children
    float flameVar_streamDripsChunkInterval;
    float flameVar_streamDripsChunkMinFrac;
    float flameVar_streamDripsChunkRandFrac;
    float flameVar_streamSmokeChunkInterval;
    float flameVar_streamSmokeChunkMinFrac;
    float flameVar_streamSmokeChunkRandFrac;
    // culling
    float flameVar_streamChunkCullDistSizeFrac;
    float flameVar_streamChunkCullMinLife;
    float flameVar_streamChunkCullMaxLife;
    // fuel beam
    float flameVar_streamFuelSizeStart;
    float flameVar_streamFuelSizeEnd;
    float flameVar_streamFuelLength;
    float flameVar_streamFuelNumSegments;
    float flameVar_streamFuelAnimLoopTime;
    // flame beam
    float flameVar_streamFlameSizeStart;
    float flameVar_streamFlameSizeEnd;
    float flameVar_streamFlameLength;
    float flameVar_streamFlameNumSegments;
    float flameVar_streamFlameAnimLoopTime;
    // stream light
    float flameVar_streamPrimaryLightRadius;
    float flameVar_streamPrimaryLightRadiusFlutter;
    float flameVar_streamPrimaryLightR;
    float flameVar_streamPrimaryLightG;
    float flameVar_streamPrimaryLightB;
    float flameVar_streamPrimaryLightFlutterR;
    float flameVar_streamPrimaryLightFlutterG;
    float flameVar_streamPrimaryLightFlutterB;
    // fire
    float flameVar_fireLife;
    float flameVar_fireLifeRand;
    float flameVar_fireSpeedScale;
    float flameVar_fireSpeedScaleRand;
    float flameVar_fireVelocityAddZ;
    float flameVar_fireVelocityAddZRand;
    float flameVar_fireVelocityAddSideways;
    float flameVar_fireGravity;
    float flameVar_fireGravityEnd;
    float flameVar_fireMaxRotVel;
    float flameVar_fireFriction;
    float flameVar_fireEndSizeAdd;
    float flameVar_fireStartSizeScale;
    float flameVar_fireEndSizeScale;
    // drips
    float flameVar_dripsLife;
    float flameVar_dripsLifeRand;
    float flameVar_dripsSpeedScale;
    float flameVar_dripsSpeedScaleRand;
    float flameVar_dripsVelocityAddZ;
    float flameVar_dripsVelocityAddZRand;
    float flameVar_dripsVelocityAddSideways;
    float flameVar_dripsGravity;
    float flameVar_dripsGravityEnd;
    float flameVar_dripsMaxRotVel;
    float flameVar_dripsFriction;
    float flameVar_dripsEndSizeAdd;
    float flameVar_dripsStartSizeScale;
    float flameVar_dripsEndSizeScale;
    // smoke
    float flameVar_smokeLife;
    float flameVar_smokeLifeRand;
    float flameVar_smokeSpeedScale;
    float flameVar_smokeVelocityAddZ;
    float flameVar_smokeGravity;
    float flameVar_smokeGravityEnd;
    float flameVar_smokeMaxRotation;
    float flameVar_smokeMaxRotVel;
    float flameVar_smokeFriction;
    float flameVar_smokeEndSizeAdd;
    float flameVar_smokeStartSizeAdd;
    float flameVar_smokeOriginSizeOfsZScale;
    float flameVar_smokeOriginOfsZ;
    float flameVar_smokeFadein;
    float flameVar_smokeFadeout;
    float flameVar_smokeMaxAlpha;
    float flameVar_smokeBrightness;
    float flameVar_smokeOriginOffset;
    // collision
    float flameVar_collisionSpeedScale;
    float flameVar_collisionVolumeScale;

    const char* name; // the render record's key
    Material* fire;
    Material* smoke;
    Material* heat;
    Material* drips;
    Material* streamFuel;
    Material* streamFuel2;
    Material* streamFlame;  // text key "streamFlames"
    Material* streamFlame2; // text key "streamFlames2"
    snd_alias_list_t* flameOffLoopSound;
    snd_alias_list_t* flameIgniteSound;
    snd_alias_list_t* flameOnLoopSound;
    snd_alias_list_t* flameCooldownSound;
};

constexpr int FLAME_TABLE_FLOAT_COUNT = 106;
constexpr int FLAME_TABLE_STORED_SIZE = 476;
// The beams' point arrays hold this many; the loader refuses tables asking for more.
constexpr int FLAME_MAX_SEGMENTS = 128;

// The weapon state handed to a flame source each frame.
struct flameWeaponConfig_t
{
    bool bIsFiring;
    bool bFireWhileIdle;
    float origin[3];
    float angle[3];
    float strength;
    float thickness;
    float burnRate;
    float entityOrigin[3];
    flameTable* fTable;
    int damage;
    float damageDuration;
    float damageInterval;
};

// Updates (allocating when needed) the server flame source of the entity.
void SV_Flame_Update_Source(int entnum, flameWeaponConfig_t* config, int time);
