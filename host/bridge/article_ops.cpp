// loadArticle and keepArticle: the writer's article in the data directory.
#include <optional>
#include <string>
#include <utility>

#include "bridge/args.h"
#include "bridge/article_file.h"
#include "bridge/on_worker.h"
#include "bridge/operations.h"

namespace tavrin::bridge {

namespace {

// Up to the last day of the year 9999: a page's Date.now(), never anything odd.
constexpr double latestArticleTime = 253402300799999.0;

// The change's time the page gives with a text: nullopt when it gives none, else a
// number of milliseconds since the epoch; anything else is refused with the reason.
std::optional<ArticleTime> articleTime(const Json& value, std::string& problem) {
    if (value.is_null()) return std::nullopt;
    const double time = value.is_number() ? value.get<double>() : -1.0;
    if (!(time >= 0.0 && time <= latestArticleTime)) {
        problem = "invalid args `time` for keepArticle: " + describeValue(value) +
                  ", expected milliseconds since 1970 up to the year 9999";
        return std::nullopt;
    }
    return static_cast<ArticleTime>(time);
}

Json keptArticleAnswer(const KeptArticle& kept) {
    Json answer = {{"text", kept.text}};
    answer["time"] = kept.time ? Json(*kept.time) : Json(nullptr);
    return answer;
}

}  // namespace

void registerArticleOperations(Registry& operations, const ServicesPtr& services) {
    auto article = services->article;
    operations.add("loadArticle", positional("loadArticle", {}), [article](const Caller&, const Json&, Respond respond) {
        runOnWorker(
            [article] {
                auto kept = article->read();
                return kept ? Outcome::success(keptArticleAnswer(*kept)) : Outcome::success();
            },
            std::move(respond));
    });
    operations.add("keepArticle",
                   positional("keepArticle", {{"text", ArgType::String}, {"time", ArgType::Any, false}}),
                   [article](const Caller&, const Json& args, Respond respond) {
                       std::string refusal;
                       const auto time = articleTime(argAt(args, 1), refusal);
                       if (!refusal.empty()) {
                           respond(Outcome::failure(refusal));
                           return;
                       }
                       const auto ticket = article->reserve();
                       runOnWorker(
                           [article, ticket, time, text = args[0].get<std::string>()] {
                               std::string problem = article->write(ticket, text, time);
                               return problem.empty() ? Outcome::success() : Outcome::failure(problem);
                           },
                           std::move(respond));
                   });
}

}  // namespace tavrin::bridge
