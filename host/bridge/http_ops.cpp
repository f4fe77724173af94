// httpFetch: the request is read at once, sent from a worker thread.
#include <utility>

#include "bridge/fetch_request.h"
#include "bridge/on_worker.h"
#include "bridge/operations.h"

namespace tavrin::bridge {

void registerHttpOperations(Registry& operations, const ServicesPtr& services) {
    // readFetchRequest checks the arguments itself, body and headers included.
    operations.add("httpFetch", nullptr, [services](const Caller&, const Json& args, Respond respond) {
        auto request = readFetchRequest(args);
        if (auto* problem = std::get_if<std::string>(&request)) {
            respond(Outcome::failure(*problem));
            return;
        }
        runOnWorker(
            [request = std::get<net::FetchRequest>(std::move(request)),
             limits = net::FetchLimits{services->config.httpTimeout, services->config.httpDeadline,
                                       services->config.httpMaxBytes, services->config.allowLoopbackPictures}] {
                return toOutcome(net::performFetch(request, limits));
            },
            std::move(respond));
    });
}

}  // namespace tavrin::bridge
