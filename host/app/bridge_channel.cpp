/*
 * Joins one web view's pages to the bridge. The constructor injects the bundled bridge script into
 * each top-level document at document start and registers the "tavrin" message handler that
 * expects replies. Each message passes through onMessage, which turns any exception into an error
 * reply, and then handle. handle checks the view's address with isAppUri, parses the call as a
 * JSON object with "op" and optional "args", serves the drag request itself and forwards every
 * other call to Bridge::call. That answer may come much later: PendingReply keeps the reply and
 * its script context alive, and answer sends at most one reply.
 */
#include "app/bridge_channel.h"

#include "app/guarded.h"
#include "app/navigation_rules.h"

#include <memory>
#include <string>
#include <utility>

namespace tavrin::app {

namespace {

constexpr const char* kHandlerName = "tavrin";
constexpr const char* kScriptResource = "/com/korvix/Tavrin/app/bridge.js";
constexpr const char* kStartDragOp = "startWindowDrag";

using bridge::Json;
using bridge::Outcome;

void installScript(WebKitUserContentManager* contentManager) {
    g_autoptr(GBytes) source = g_resources_lookup_data(kScriptResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // g_error aborts the program, so no view is ever left running without the script.
    if (!source) g_error("the page bridge script is missing from the executable");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(source, &size));
    // The resource bytes need not end in a NUL, while webkit_user_script_new takes a C string.
    const std::string text(data, size);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager, script);
}

// Keeps what an answer needs until the bridge responds, possibly much later.
struct PendingReply {
    std::shared_ptr<WebKitScriptMessageReply> reply;
    std::shared_ptr<JSCContext> context;
    // Set by the first answer, so any later answer for the same call is dropped.
    bool answered = false;
};

// Takes a reference that the shared_ptr drops with its last copy, so the reply outlives the signal
// handler.
std::shared_ptr<WebKitScriptMessageReply> holdReply(WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_ref(reply);
    return {reply, [](WebKitScriptMessageReply* r) { webkit_script_message_reply_unref(r); }};
}

void fail(WebKitScriptMessageReply* reply, const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
}

void answer(PendingReply& pending, const Outcome& outcome) {
    if (pending.answered) return;
    pending.answered = true;
    if (!outcome.ok) {
        fail(pending.reply.get(), outcome.error);
        return;
    }
    // Invalid UTF-8 from a file or a server is replaced rather than lost.
    const std::string json = outcome.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto value = adopt(jsc_value_new_from_json(pending.context.get(), json.c_str()));
    // A null value still sends an error, so the call does not go unanswered.
    if (!value) {
        fail(pending.reply.get(), "the answer could not be passed to the page");
        return;
    }
    webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

}  // namespace

BridgeChannel::BridgeChannel(WebKitWebView* view, bridge::Caller caller, bridge::Bridge& bridge,
                             std::function<void()> startDrag)
    : view_(view),
      contentManager_(retain(webkit_web_view_get_user_content_manager(view))),
      caller_(std::move(caller)),
      bridge_(bridge),
      startDrag_(std::move(startDrag)) {
    installScript(contentManager_.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_.get(), kHandlerName,
                                                                           nullptr);
    // The "::tavrin" detail must match kHandlerName, or no message reaches onMessage.
    connection_ = connectSignal(contentManager_.get(), "script-message-with-reply-received::tavrin", onMessage, this);
}

BridgeChannel::~BridgeChannel() {
    // The signal is cut first, so no message arrives once the handler is gone.
    connection_.disconnect();
    webkit_user_content_manager_unregister_script_message_handler(contentManager_.get(), kHandlerName);
}

gboolean BridgeChannel::onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) {
    try {
        static_cast<BridgeChannel*>(self)->handle(message, reply);
    } catch (const std::exception& error) {
        fail(reply, std::string("internal error: ") + error.what());
    } catch (...) {
        fail(reply, "internal error");
    }
    // TRUE tells WebKit the reply is handled here; every path either answers or keeps the reply
    // for later.
    return TRUE;
}

void BridgeChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Only the program's own pages may use the bridge.
    const char* uri = webkit_web_view_get_uri(view_);
    // The address is null before the view has loaded anything.
    if (!uri || !isAppUri(uri)) {
        fail(reply, "the bridge answers only Tavrin's own pages");
        return;
    }

    GCharPtr text(jsc_value_to_json(message, 0));
    // Parsing without exceptions yields a discarded value on bad JSON, and a null text gives null;
    // neither is an object, so both count as malformed, as does an array such as [1].
    const Json call = text ? Json::parse(text.get(), nullptr, false) : Json();
    if (!call.is_object() || !call.contains("op") || !call["op"].is_string()) {
        fail(reply, "malformed bridge call");
        return;
    }
    const std::string op = call["op"].get<std::string>();
    // Missing or non-array args become empty: {"op":"x","args":5} is called with [].
    const Json args = call.contains("args") && call["args"].is_array() ? call["args"] : Json::array();

    // The drag is started here, without the bridge, and answered with null at once.
    if (op == kStartDragOp) {
        startDrag_();
        webkit_script_message_reply_return_value(reply, adopt(jsc_value_new_null(jsc_value_get_context(message))).get());
        return;
    }

    auto pending = std::make_shared<PendingReply>(
        PendingReply{holdReply(reply), shareRef(jsc_value_get_context(message)), false});
    bridge_.call(caller_, op, args, [pending](Outcome outcome) {
        // The callback may run after onMessage has returned and outside its try, so answering is
        // guarded on its own.
        runGuarded("answering a page call", [&] { answer(*pending, outcome); });
    });
}

}  // namespace tavrin::app
