// Float graphs: piecewise-linear curves read from small identified text files.
#pragma once

constexpr int GRAPH_FLOAT_MAX_KNOTS = 32;

struct GraphFloat
{
    char name[64];
    float knots[GRAPH_FLOAT_MAX_KNOTS][2]; // x, y in increasing x
    int knotCount;
    float scale;
};

// A drop error when the raw file is missing, is no graph file or its knots do not match their count.
void GraphFloat_Load(GraphFloat* graph, const char* fileName, float scale);
void GraphFloat_ParseBuffer(GraphFloat* graph, const char* buffer, const char* fileName);
// The graph's value at the fraction times its scale; -1 times the scale off the graph.
float GraphFloat_GetValue(const GraphFloat* graph, float fraction);
