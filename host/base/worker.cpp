#include "base/worker.h"

#include <exception>
#include <utility>

#include <gio/gio.h>

#include "base/glib_handles.h"

namespace tavrin {
namespace {

struct Job {
    std::function<void()> work;
    std::function<void()> done;
};

void deleteJob(gpointer data) { delete static_cast<Job*>(data); }

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    try {
        job->work();
    } catch (...) {
        g_warning("work on a worker thread threw");
    }
    g_task_return_boolean(task, TRUE);
}

void finishJob(GObject*, GAsyncResult* result, gpointer) {
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
    // `done` may hold what must be released on the calling thread (a page's
    // reply); it is let go of here, never wherever the task happens to be finalised.
    std::function<void()> done = std::move(job->done);
    job->done = nullptr;
    try {
        done();
    } catch (...) {
        g_warning("the end of work on a worker thread threw");
    }
}

}  // namespace

void runInBackground(std::function<void()> work, std::function<void()> done) {
    auto* job = new Job{std::move(work), std::move(done)};
    GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, finishJob, nullptr));
    g_task_set_task_data(task.get(), job, deleteJob);
    g_task_run_in_thread(task.get(), runJob);
}

}  // namespace tavrin
