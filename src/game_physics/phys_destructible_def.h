// The destructible definition as the spawners read it, and its loading by name.
#pragma once

struct XModel;
struct DestructiblePiece;

struct DestructibleDef
{
    const char* name;
    XModel* baseModel; // may be null
    int numPieces;     // at most 32
    DestructiblePiece* pieces;
    int clientOnly; // non-zero: only clients build it
};

// The definition of that name, loaded when needed; null for an empty name or none.
DestructibleDef* DestructibleDefPrecache(const char* name);
