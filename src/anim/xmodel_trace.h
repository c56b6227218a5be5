// Model queries that the collision model asks of a model asset.
#pragma once

struct XModel;
struct trace_t;

int XModelGetContents(const XModel* model);
// Traces a model-space segment against the model's collision records; the bone of the nearest hit, or -1.
int XModelTraceLine(const XModel* model, trace_t* trace, const float* start, const float* end,
                    int contentmask);
