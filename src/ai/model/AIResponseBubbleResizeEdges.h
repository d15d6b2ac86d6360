#pragma once

#include <QFlags>

// The window edges a live resize moves.
enum class AIResponseBubbleResizeEdge { left = 1, right = 2, top = 4, bottom = 8 };
Q_DECLARE_FLAGS(AIResponseBubbleResizeEdges, AIResponseBubbleResizeEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(AIResponseBubbleResizeEdges)

inline bool movesSideEdge(AIResponseBubbleResizeEdges edges)
{
    return edges.testAnyFlags(AIResponseBubbleResizeEdge::left | AIResponseBubbleResizeEdge::right);
}
