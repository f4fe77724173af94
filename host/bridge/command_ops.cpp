// invokeCommand: the host commands the pages call by name with a record of named
// arguments. The clipboard commands run on the UI thread; the database commands
// on worker threads.
#include <utility>

#include "bridge/args.h"
#include "bridge/on_worker.h"
#include "bridge/operations.h"
#include "db/database_registry.h"

namespace tavrin::bridge {
namespace {

// The clipboard writers give an empty text on success and the problem otherwise; this maps that to
// the page's outcome.
Outcome fromClipboard(const std::string& problem) {
    return problem.empty() ? Outcome::success() : Outcome::failure(problem);
}

void addClipboardCommands(Registry& commands, const ServicesPtr& services) {
    commands.add("write_html_to_clipboard", named("write_html_to_clipboard", {{"text", ArgType::String}}),
                 [services](const Caller&, const Json& record, Respond respond) {
                     respond(fromClipboard(services->desktop.writeHtmlToClipboard(record["text"].get<std::string>())));
                 });
    commands.add("write_text_to_clipboard", named("write_text_to_clipboard", {{"text", ArgType::String}}),
                 [services](const Caller&, const Json& record, Respond respond) {
                     respond(fromClipboard(services->desktop.writeTextToClipboard(record["text"].get<std::string>())));
                 });
    commands.add("read_text_from_clipboard", named("read_text_from_clipboard", {}),
                 [services](const Caller&, const Json&, Respond respond) {
                     // The read answers asynchronously: respond is moved into the desktop's
                     // callback, and a missing text is a success with null rather than a failure.
                     services->desktop.readClipboardText([respond = std::move(respond)](std::optional<std::string> text) {
                         respond(text ? Outcome::success(*text) : Outcome::success(nullptr));
                     });
                 });
}

// The databases handle is captured by value into each handler and each worker job.
void addDatabaseCommands(Registry& commands, const ServicesPtr& services) {
    auto databases = services->databases;
    commands.add("openDatabase", named("openDatabase", {{"db", ArgType::String}}),
                 [databases](const Caller&, const Json& record, Respond respond) {
                     runOnWorker(
                         [databases, db = record["db"].get<std::string>()] {
                             // open gives something only on failure; success answers with the
                             // database name.
                             if (auto failed = databases->open(db)) return Outcome::failure(failed->text);
                             return Outcome::success(db);
                         },
                         std::move(respond));
                 });

    // Statements come with an optional list of values ("values" absent or null binds nothing).
    auto statementArgs = [](const char* command) {
        // The third field, values, is marked not required (false), so a statement may leave it
        // out.
        return named(command,
                     {{"db", ArgType::String}, {"query", ArgType::String}, {"values", ArgType::List, false}});
    };
    auto valuesOf = [](const Json& record) {
        // Anything but an array, including a null or missing key, binds nothing: the job gets an
        // empty list.
        return record.contains("values") && record["values"].is_array() ? record["values"] : Json::array();
    };
    commands.add("executeStatement", statementArgs("executeStatement"),
                 [databases, valuesOf](const Caller&, const Json& record, Respond respond) {
                     runOnWorker(
                         [databases, db = record["db"].get<std::string>(), query = record["query"].get<std::string>(),
                          values = valuesOf(record)] { return toOutcome(databases->execute(db, query, values)); },
                         std::move(respond));
                 });
    // Same arguments and same worker path as executeStatement; only the registry call differs.
    commands.add("selectRows", statementArgs("selectRows"),
                 [databases, valuesOf](const Caller&, const Json& record, Respond respond) {
                     runOnWorker(
                         [databases, db = record["db"].get<std::string>(), query = record["query"].get<std::string>(),
                          values = valuesOf(record)] { return toOutcome(databases->select(db, query, values)); },
                         std::move(respond));
                 });
}

}  // namespace

void registerCommands(Registry& operations, const ServicesPtr& services) {
    // A nested registry with its own not-found text, so an unknown name such as foo answers
    // "command foo not found".
    auto commands =
        std::make_shared<Registry>([](const std::string& name) { return "command " + name + " not found"; });
    addClipboardCommands(*commands, services);
    addDatabaseCommands(*commands, services);

    // The outer operation takes the command name and an optional argument value, and hands both to
    // the nested registry, whose entries carry each command's named argument list.
    operations.add("invokeCommand",
                   positional("invokeCommand", {{"command", ArgType::String}, {"args", ArgType::Any, false}}),
                   [commands](const Caller& caller, const Json& args, Respond respond) {
                       // commands is held by this lambda through a shared pointer, so the nested
                       // registry lives as long as the operation does.
                       commands->dispatch(caller, args[0].get<std::string>(), argAt(args, 1), std::move(respond));
                   });
}

}  // namespace tavrin::bridge
