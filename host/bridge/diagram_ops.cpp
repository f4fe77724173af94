// drawDiagram: a diagram drawn out of the page's process (bridge/diagram_painter.h),
// within a time budget; a source whose drawing ran past it is not drawn again, at this
// start or a later one, until it changes (bridge/diagram_timeouts.h).
#include <regex>
#include <string>
#include <utility>

#include <glib.h>

#include "bridge/args.h"
#include "bridge/diagram_painter.h"
#include "bridge/diagram_timeouts.h"
#include "bridge/operations.h"

namespace tavrin::bridge {
namespace {

// The page refuses longer sources itself; this only keeps a page's mistake bounded.
constexpr std::size_t kMaxSourceBytes = 256 * 1024;
// At most this many theme variables are passed on; later ones are dropped, not refused.
constexpr std::size_t kMaxThemeVariables = 32;
// A theme value longer than this is dropped alone rather than refusing the request.
constexpr std::size_t kMaxThemeValueBytes = 200;

// The request as the drawing page takes it, or a rejection text in `problem`.
Json drawingRequest(const Json& record, std::string& problem) {
    // Gives a pointer to the field's text, or null when the key is missing or not a string, so
    // each check below tests one pointer.
    const auto text = [&](const char* key) -> const std::string* {
        const auto found = record.find(key);
        return found != record.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* source = text("source");
    const std::string* id = text("id");
    const std::string* theme = text("theme");
    // An id starts with a letter and has at most 64 characters; regex_match needs the whole text
    // to match, so "a b" fails. Static, so the pattern is built once.
    static const std::regex idPattern("[A-Za-z][A-Za-z0-9_-]{0,63}");
    // The checks run in order, so only the first problem found is reported.
    if (!source || source->size() > kMaxSourceBytes) {
        problem = "invalid args `request` for drawDiagram: `source` must be a text of at most 256 KB";
    } else if (!id || !std::regex_match(*id, idPattern)) {
        problem = "invalid args `request` for drawDiagram: `id` must be a name of letters, digits, - and _";
    } else if (!theme || (*theme != "base" && *theme != "neutral")) {
        problem = "invalid args `request` for drawDiagram: `theme` must be \"base\" or \"neutral\"";
    }
    if (!problem.empty()) return nullptr;
    Json variables = Json::object();
    const auto given = record.find("themeVariables");
    // themeVariables is optional: a non-object is ignored, and only string values within the size
    // limit are kept until 32 are kept.
    if (given != record.end() && given->is_object()) {
        for (const auto& [name, value] : given->items()) {
            if (variables.size() >= kMaxThemeVariables) break;
            if (value.is_string() && value.get_ref<const std::string&>().size() <= kMaxThemeValueBytes) {
                variables[name] = value;
            }
        }
    }
    // Only these four fields reach the painter; any other field in the record is left out.
    return {{"source", *source}, {"id", *id}, {"theme", *theme}, {"themeVariables", std::move(variables)}};
}

// The answer for a drawing that has just run past its budget; a source already remembered also
// gets remembered: true.
const Json kTimedOut = {{"timedOut", true}};

}  // namespace

void registerDiagramOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("drawDiagram", positional("drawDiagram", {{"request", ArgType::Record}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       std::string problem;
                       Json request = drawingRequest(args[0], problem);
                       if (!problem.empty()) {
                           respond(Outcome::failure(problem));
                           return;
                       }
                       // The timeout check comes before the painter check, so a remembered source
                       // answers at once even in a window with no painter.
                       auto timeouts = services->diagramTimeouts;
                       std::string source = request["source"].get<std::string>();
                       if (timeouts->timedOut(source)) {
                           respond(Outcome::success({{"timedOut", true}, {"remembered", true}}));
                           return;
                       }
                       auto painter = services->diagrams;
                       if (!painter) {
                           respond(Outcome::failure("diagrams cannot be drawn in this window"));
                           return;
                       }
                       // request is moved into the painter, which is why source was copied out
                       // first; the copy goes into the callback to be remembered.
                       painter->draw(std::move(request), [timeouts, source = std::move(source),
                                                          respond](DiagramDrawing drawing) {
                           switch (drawing.ended) {
                           case DiagramDrawing::Ended::Answered:
                               respond(Outcome::success(std::move(drawing.answer)));
                               return;
                           case DiagramDrawing::Ended::TimedOut:
                               // A failure to keep the timeout is only logged; the page still
                               // learns that the drawing timed out.
                               if (auto failed = timeouts->remember(source); !failed.empty()) {
                                   g_warning("%s", failed.c_str());
                               }
                               respond(Outcome::success(kTimedOut));
                               return;
                           // Failed answers with the painter's reason as a failure, while a
                           // timeout is a success carrying timedOut.
                           case DiagramDrawing::Ended::Failed:
                               respond(Outcome::failure(drawing.problem));
                               return;
                           }
                       });
                   });
}

}  // namespace tavrin::bridge
