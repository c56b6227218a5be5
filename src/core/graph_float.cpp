// Float graphs: piecewise-linear curves read from small identified text files.
#include "core/graph_float.h"

#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/info_string.h"
#include "core/q_math.h"

#include <cstdlib>
#include <cstring>

// Reads a curve from text into a fixed array of knots and evaluates it on request. Loading clears
// the struct, then the parser takes a declared count and x y pairs up to a closing brace or the
// end of the text. The scale multiplies the result of a lookup, so the knots keep the file's
// values.
void GraphFloat_Load(GraphFloat* graph, const char* fileName, float scale)
{
    memset(graph, 0, sizeof(*graph));
    const char* text = Com_LoadInfoString(fileName, "graph", "GRAPH_FLOAT_FILE", nullptr);
    GraphFloat_ParseBuffer(graph, text, fileName);
    graph->scale = scale;
}

void GraphFloat_ParseBuffer(GraphFloat* graph, const char* buffer, const char* fileName)
{
    I_strncpyz(graph->name, fileName, sizeof(graph->name));
    Com_BeginParseSession(fileName);
    // An error unwinds with the session open; the error clean-up closes every session of the thread.
    const int declared = atoi(Com_Parse(&buffer));
    int count = 0;
    for (;;)
    {
        const char* token = Com_Parse(&buffer);
        if (!token[0] || token[0] == '}')
            break;
        // Checked before the store: 32 knots fit, and a 33rd pair is an error.
        if (count == GRAPH_FLOAT_MAX_KNOTS)
            Com_Error(ERR_DROP,
                      PLAIN_TEXT "GraphFloat_ParseBuffer: File [%s] has too many knots.  Max is [%d]\n",
                      fileName, GRAPH_FLOAT_MAX_KNOTS);
        graph->knots[count][0] = static_cast<float>(atof(token));
        token = Com_Parse(&buffer);
        graph->knots[count][1] = static_cast<float>(atof(token));
        ++count;
    }
    graph->knotCount = count;
    Com_EndParseSession();
    // The declared count is only a check: a file that says 3 but holds 2 pairs ends here, with its
    // session already closed.
    if (count != declared)
        Com_Error(ERR_DROP, PLAIN_TEXT "GraphFloat_ParseBuffer: Error parsing graph file [%s]", fileName);
}

float GraphFloat_GetValue(const GraphFloat* graph, float fraction)
{
    return GraphGetValueFromFraction(graph->knotCount, graph->knots, fraction) * graph->scale;
}
