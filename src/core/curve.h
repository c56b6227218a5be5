// Spline curves: a path through up to 100 world points that cameras, scripted planes, flame streams and
// level scripts travel along, evaluated at a parameter in [0, 1] or advanced at a speed, separately on
// the server and on the client.
#pragma once

#include <cstdint>

enum eCurveType : int32_t
{
    CURVE_RNS = 0,     // rounded: Hermite, node tangents along the bisected angle between neighbours
    CURVE_SNS = 1,     // smooth: rounded, then three smoothing passes
    CURVE_TNS = 2,     // timed: segment values are durations; movement advances by time
    CURVE_BSPLINE = 3, // cubic Bezier segments through every third node
};

struct nodeData
{
    float pos[3];
    float vel[3];    // tangent per unit of segment value (Hermite types only)
    float dist;      // value of the segment to the next node: length, or duration when timed
    float totalDist; // sum of dist of all earlier nodes
    bool bReached;   // the server has sent this node's notifies
};

constexpr int CURVE_MAX_NODES = 100;
constexpr int CURVE_NO_ENTITY = 1023;
constexpr int kNumSteps = 32; // samples per segment when a timed curve's length is measured
constexpr float CURVE_DEFAULT_SPEED = 12.0f;

// A curve as save games store it: 3,672 bytes, big-endian, padding included.
constexpr int CURVE_NODE_RECORD_SIZE = 36;
constexpr int CURVE_RECORD_SIZE = 3672;

// The sort order flag and reference point of the one Sort in progress.
struct CurveSortArgs
{
    bool nearestFirst;
    float point[3];
};
extern CurveSortArgs gCurveSortArgs;

class cCurve
{
  public:
    cCurve();
    ~cCurve();

    void Reset();
    void ResetCurve();
    void AddNode(const float* pos);
    void AddNode(const float* pos, float time);
    void Sort(const float* point, bool nearestFirst);
    void Build();
    void GetPosition(float t, float* out) const;
    void GetPos(float t, float* out) const;
    void GetCurClientPos(float* out) const;
    void GetCurServerPos(float* out) const;
    float GetLength() const;
    void Update(float dt);
    void ServerUpdate(float dt);
    void NotifyNodeReached(int index) const;
    void SetDraw(const float* color);
    void GetStartVelocity(int i, float* out) const;
    void GetEndVelocity(int i, float* out) const;
    static void GetPositionOnCubic(const float* p0, const float* t0, const float* p1, const float* t1,
                                   float u, float* out);
    static void GetPositionOnSpine(const float* p0, const float* p1, const float* p2, const float* p3,
                                   float u, float* out);

    // The stored record (CURVE_RECORD_SIZE bytes); ReadRecord refuses a record whose counts, type or
    // entity numbers are out of range and then leaves the curve unchanged.
    void WriteRecord(uint8_t* out) const;
    bool ReadRecord(const uint8_t* in);

    nodeData mNodes[CURVE_MAX_NODES];
    int mNotifyEntNum;
    int mCameraEntNum;
    bool mNotifyLevel;
    float mSpeed;
    int mNumNodes;
    bool mActive;
    eCurveType mCurveType;
    float mDistance;
    bool mDraw;
    float mDrawColor[4];
    bool mUseColor;
    bool mPaused;
    float mCurPos;
    float mCurServerPos;
    int mLastNode;
    int mIndex;

  private:
    void AppendNode(const float* pos, float segment);
    void BuildNonUniform();
    void BuildBSpline();
    void Smooth();
    void Constrain();
    void RebuildSegments();
};
