// The effect compiler: effect source text (the format is described at the head of fx_compiler.cpp) into
// the native effect definition records the fast-file writer stores and the loader gives back.
#pragma once

#include "effects/fx_types.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A fault in the source: what() is "<file>:<line>: <message>".
class FxCompileError : public std::runtime_error
{
  public:
    FxCompileError(const std::string& file, int line, const std::string& message);
    int Line() const { return m_line; }
    const std::string& Message() const { return m_message; }

  private:
    int m_line;
    std::string m_message;
};

struct FxCompileOptions
{
    // The material or model of a name, or null when there is none (the source is then in error). Without
    // a finder, naming one is an error.
    std::function<Material*(const char* name)> findMaterial;
    std::function<XModel*(const char* name)> findModel;
    // Whether an alias list of the name exists; without a finder any name is taken.
    std::function<bool(const char* name)> findSound;
    // The effect of a name that this one may name (a runner's visual, an impact, death or emitted effect),
    // or null when there is none; without a finder, naming one is an error. The definition holds it as a
    // loaded one does, and is stored with its name, by which the loader finds it again.
    std::function<const FxEffectDef*(const char* name)> findEffect;
};

// The definition the compiler made and every record and text it points to; they stay where they are for
// as long as this lives.
struct FxCompiled
{
    FxEffectDef* def = nullptr;

    // ---- storage ----
    FxEffectDef effect{};
    std::deque<std::string> strings;
    std::vector<FxElemDef> elems;
    std::deque<std::vector<FxElemVelStateSample>> velSamples;
    std::deque<std::vector<FxElemVisStateSample>> visSamples;
    std::deque<std::vector<FxElemVisuals>> visualArrays;
    std::deque<std::vector<FxElemMarkVisuals>> markArrays;
    std::deque<FxTrailDef> trails;
    std::deque<std::vector<FxTrailVertex>> trailVerts;
    std::deque<std::vector<uint16_t>> trailInds;
};

// Compiles the source of one effect, which takes the asset name effectName. Raises FxCompileError on the
// first fault.
void FxCompiler_Compile(const std::string& fileName, const std::string& text, const char* effectName,
                        const FxCompileOptions& options, FxCompiled* out);
std::unique_ptr<FxCompiled> FxCompiler_Compile(const std::string& fileName, const std::string& text,
                                               const char* effectName, const FxCompileOptions& options = {});
