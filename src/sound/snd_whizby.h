// Bullet whizby sounds: the paths the weapon view reports in a frame, the one of them each update plays
// (a crack where it enters the hearing sphere, a whizby travelling through it), and the travelling whizbys.
#pragma once

#include "sound/snd_ent_handle.h"

struct snd_alias_t;
struct snd_alias_list_t;

// One reported bullet path.
struct snd_whizby_notify_t
{
    SndEntHandle ent; // played on; its local-client bit names the listener
    int shooter;      // entity number
    float start[3];   // world units
    float end[3];
    snd_alias_list_t* underwaterList;
    snd_alias_list_t* whizbyList;
    snd_alias_list_t* crackList;
};

// One travelling whizby; free while playbackId is -1.
struct snd_whizby
{
    const snd_alias_t* alias;
    float start[3]; // the part of the path inside the hearing sphere, in the bullet's direction
    float end[3];
    float t; // seconds since it started
    int playbackId;
    int shooter;
};

constexpr int SND_MAX_WHIZBY_NOTIFIES = 64;
constexpr int SND_MAX_WHIZBYS = 8;
constexpr float SND_WHIZBY_RADIUS_MARGIN = 5.0f; // the hearing radius is the alias's distMax less this
constexpr float SND_WHIZBY_MIN_SPACING = 0.01f;  // seconds between two new whizbys
constexpr float SND_WHIZBY_MAX_TRACK = 1.0f;     // seconds a whizby is moved

extern snd_whizby_notify_t snd_whizby_notifies[SND_MAX_WHIZBY_NOTIFIES];
extern unsigned int snd_whizby_notify_index; // notifies queued since the last update
extern snd_whizby g_snd_whizbys[SND_MAX_WHIZBYS];

// Queues one path; a full queue drops it with a warning.
void Snd_WhizbyNotify(SndEntHandle ent, int shooter, const float* start, const float* end,
                      snd_alias_list_t* underwaterList, snd_alias_list_t* whizbyList,
                      snd_alias_list_t* crackList);
// Starts the crack and the whizby of one path, when it crosses its listener's hearing sphere and a slot
// may take it.
void Snd_WhizbyNotifyProcess(SndEntHandle ent, int shooter, const float* start, const float* end,
                             snd_alias_list_t* underwaterList, snd_alias_list_t* whizbyList,
                             snd_alias_list_t* crackList);
// Whether the segment p1..p2 crosses the sphere; start..end is the part inside, ordered from p1 to p2.
// A segment that only touches the sphere does not cross it.
bool Snd_WhizbyPath(const float* p1, const float* p2, const float* center, float radius, float* start,
                    float* end);
