// The command line's export run, as its page sees it: the job, a line for the
// terminal, and the end of the run with its exit status. Only a run started from
// the command line has a job; a window's page gets null and cannot end anything.
#include <iostream>
#include <utility>

#include "bridge/args.h"
#include "bridge/export_job.h"
#include "bridge/operations.h"

namespace tavrin::bridge {

Json exportJobJson(const ExportJob& job) {
    Json files = Json::array();
    for (const auto& file : job.files) files.push_back({{"input", file.input}, {"output", file.output}});
    return {{"format", job.format}, {"theme", job.theme}, {"platform", job.platform}, {"files", std::move(files)}};
}

void registerExportOperations(Registry& operations, const ServicesPtr& services) {
    operations.add("exportJob", nullptr, [services](const Caller&, const Json&, Respond respond) {
        const auto& job = services->config.exportJob;
        respond(job ? Outcome::success(exportJobJson(*job)) : Outcome::success(nullptr));
    });
    operations.add("exportLine", positional("exportLine", {{"stream", ArgType::String}, {"text", ArgType::String}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       if (!services->config.exportJob) {
                           respond(Outcome::failure("exportLine: no export run is in progress"));
                           return;
                       }
                       const auto stream = args[0].get<std::string>();
                       auto& out = stream == "error" ? std::cerr : std::cout;
                       out << args[1].get<std::string>() << std::endl;
                       respond(Outcome::success());
                   });
    operations.add("finishExport", positional("finishExport", {{"status", ArgType::Any}}),
                   [services](const Caller&, const Json& args, Respond respond) {
                       const auto& job = services->config.exportJob;
                       if (!job) {
                           respond(Outcome::failure("finishExport: no export run is in progress"));
                           return;
                       }
                       const int status = args[0].is_number_integer() ? args[0].get<int>() : 1;
                       respond(Outcome::success());
                       if (job->finished) job->finished(status);
                   });
}

}  // namespace tavrin::bridge
