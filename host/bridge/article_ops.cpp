// loadArticle and keepArticle: the writer's article in the data directory.
#include <utility>

#include "bridge/args.h"
#include "bridge/article_file.h"
#include "bridge/operations.h"
#include "bridge/worker.h"

namespace tavrin::bridge {

void registerArticleOperations(Registry& operations, const ServicesPtr& services) {
    auto article = services->article;
    operations.add("loadArticle", positional("loadArticle", {}), [article](const Caller&, const Json&, Respond respond) {
        runOnWorker(
            [article] {
                auto text = article->read();
                return text ? Outcome::success(std::move(*text)) : Outcome::success();
            },
            std::move(respond));
    });
    operations.add("keepArticle", positional("keepArticle", {{"text", ArgType::String}}),
                   [article](const Caller&, const Json& args, Respond respond) {
                       const auto ticket = article->reserve();
                       runOnWorker(
                           [article, ticket, text = args[0].get<std::string>()] {
                               std::string problem = article->write(ticket, text);
                               return problem.empty() ? Outcome::success() : Outcome::failure(problem);
                           },
                           std::move(respond));
                   });
}

}  // namespace tavrin::bridge
