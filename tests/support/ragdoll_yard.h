// Soldiers falling as ragdolls in the yard: the yard level's clip map with the game physics started on it,
// client entities each with an animated soldier skeleton (its limbs along their bones' local x, the right
// side's bones turned back as a mirrored skeleton has them), a ragdoll definition run through the config
// commands, the ragdolls started on the entities as the client game starts them, and then the client
// frame's order on a clock of its own: the physics run to the frame's time, then the ragdolls' update.
//
// The caller has the engine started as far as commands, variables and the hunk; the yard owns everything
// else it sets up and puts it away when it goes. One at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where a soldier stands: the entity's origin (its pelvis) and angles.
struct RagdollYardSoldier
{
    float origin[3];
    float angles[3];
};

class RagdollYard
{
  public:
    static constexpr int FRAME_MSEC = 33;
    static constexpr int FIRST_ENTITY = 100;
    // The pelvis stands this high above the soles: the lowest capsule's bottom is a unit above the ground.
    static constexpr float PELVIS_HEIGHT = 41.0f;

    // Sets the world up and runs the definition's config lines; the soldiers are placed, not yet started.
    RagdollYard(const std::vector<std::string>& configLines, const std::vector<RagdollYardSoldier>& soldiers);
    ~RagdollYard();
    RagdollYard(const RagdollYard&) = delete;
    RagdollYard& operator=(const RagdollYard&) = delete;

    // Starts a ragdoll on every soldier; false when one was refused.
    bool StartRagdolls();
    // One client frame: Step, then Update.
    void Frame();
    // The frame's first part: the skeletons' new frame, the clock on, the physics run to its time.
    void Step();
    // The frame's second part: the ragdolls' update.
    void Update();
    // Every bone's snapshot of every body, as bits, folded into the running hash.
    void HashSnapshots();
    // The final state of every body: its state and counters, both snapshot buffers, and the poses and
    // velocities of whatever physics objects it still has.
    void HashFinalStates();
    uint64_t Hash() const;

    int SoldierCount() const;
    int Handle(int soldier) const;
    int Entity(int soldier) const { return FIRST_ENTITY + soldier; }
    int TimeMsec() const;

    // The soldiers' standing places: on the yard's stairs and their platform, four rows of four, leaning
    // back, so that they fall down the stairs.
    static std::vector<RagdollYardSoldier> OnTheStairs();
    // The lines of data/sample/ragdoll.cfg as its text holds them.
    static std::vector<std::string> ConfigLines(const std::string& text);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The soldier skeleton's bones in model space, for a peer that builds the same bodies: the pelvis at the
// origin, x forward, z up.
struct RagdollYardBone
{
    const char* name;
    int parent; // -1: the root
    float pos[3];
    float quat[4]; // the bone's model-space orientation, x y z w
};
const std::vector<RagdollYardBone>& RagdollYard_Skeleton();
