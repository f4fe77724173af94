#include "bridge/worker.h"

#include <exception>
#include <utility>

#include <gio/gio.h>

#include "bridge/glib_handles.h"
#include "bridge/json_text.h"

namespace tavrin::bridge {
namespace {

struct Job {
    std::function<Outcome()> work;
    Respond respond;
    Outcome outcome;
};

void deleteJob(gpointer data) { delete static_cast<Job*>(data); }

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    job->outcome = guarded(job->work);
    if (job->outcome.ok && !job->outcome.text) {
        try {
            job->outcome.text = answerText(job->outcome.value);
        } catch (...) {
            // Left to the UI thread, which reports the failure to the page.
        }
    }
    g_task_return_boolean(task, TRUE);
}

void finishJob(GObject*, GAsyncResult* result, gpointer) {
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
    // The responder may hold the page's reply; it is let go of here, on the
    // calling thread, never wherever the task happens to be finalised.
    Respond respond = std::move(job->respond);
    job->respond = nullptr;
    try {
        respond(std::move(job->outcome));
    } catch (...) {
        // The responder belongs to the shell; nothing sensible is left to tell the page.
        g_warning("a bridge responder threw");
    }
}

}  // namespace

Outcome guarded(const std::function<Outcome()>& work) noexcept {
    try {
        return work();
    } catch (const std::exception& error) {
        return Outcome::failure(std::string("internal error: ") + error.what());
    } catch (...) {
        return Outcome::failure("internal error");
    }
}

void runOnWorker(std::function<Outcome()> work, Respond respond) {
    auto* job = new Job{std::move(work), std::move(respond), {}};
    GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, finishJob, nullptr));
    g_task_set_task_data(task.get(), job, deleteJob);
    g_task_run_in_thread(task.get(), runJob);
}

}  // namespace tavrin::bridge
