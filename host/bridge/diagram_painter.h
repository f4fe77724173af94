// Drawing a diagram, as the bridge sees it: a painter takes a request and answers once,
// on the UI thread. The drawing itself runs elsewhere (embed/offscreen_diagram_painter.h
// draws in a web process of its own), so the bridge stays free of WebKit and a drawing
// that runs away costs the pages nothing.
#pragma once

#include <functional>
#include <string>

#include "base/json_text.h"

namespace tavrin::bridge {

using tavrin::Json;

struct DiagramDrawing {
    enum class Ended { Answered, TimedOut, Failed };
    Ended ended = Ended::Failed;
    Json answer;          // Answered: the drawing page's answer ({svg} | {error, line} | {refused})
    std::string problem;  // Failed: why
};

class DiagramPainter {
public:
    virtual ~DiagramPainter() = default;
    // `request` is {source, id, theme, themeVariables}; `done` is called exactly once, on
    // the UI thread, possibly after the painter is gone from the bridge's hands.
    virtual void draw(Json request, std::function<void(DiagramDrawing)> done) = 0;
};

}  // namespace tavrin::bridge
