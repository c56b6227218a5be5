// The library's matrix: four rows of four floats, used with row vectors (point × matrix).
#pragma once

struct Mat43
{
    float x[4];
    float y[4];
    float z[4];
    float w[4];
};
