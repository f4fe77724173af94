#include "bridge/on_worker.h"

#include <memory>

#include <glib.h>
#include <utility>

#include "base/json_text.h"
#include "base/worker.h"

namespace tavrin::bridge {

Outcome guarded(const std::function<Outcome()>& work) noexcept {
    try {
        return work();
    } catch (...) {
        return Outcome::failure(internalErrorText());
    }
}

void runOnWorker(std::function<Outcome()> work, Respond respond) {
    auto outcome = std::make_shared<Outcome>();
    runInBackground(
        [work = std::move(work), outcome] {
            *outcome = guarded(work);
            if (outcome->ok && !outcome->text) {
                try {
                    outcome->text = answerText(outcome->value);
                } catch (...) {
                    // Left to the UI thread, which reports the failure to the page.
                }
            }
        },
        [respond = std::move(respond), outcome] {
            try {
                respond(std::move(*outcome));
            } catch (...) {
                // The responder belongs to the shell; nothing sensible is left to tell the page.
                g_warning("a bridge responder threw");
            }
        });
}

}  // namespace tavrin::bridge
