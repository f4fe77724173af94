#include "embed/bridge_channel.h"

#include "embed/bridge_script.h"

#include "base/guarded.h"
#include "base/json_text.h"
#include "embed/js_value_json.h"
#include "embed/navigation_rules.h"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::embed {

namespace {

constexpr const char* kHandlerName = "tavrin";
constexpr const char* kScriptResource = "/com/korvix/Tavrin/embed/bridge.js";
constexpr const char* kStartDragOp = "startWindowDrag";

using bridge::Json;
using bridge::Outcome;

// A secret known only to the bridge script of this view's top-level page. Every
// frame can post to the message handler, sandboxed ones included; only the
// script injected into the top frame (and the frames that call through it) can
// name the token, so calls without it are refused.
std::string newToken() {
    std::array<unsigned char, 16> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        g_error("no random bytes for the bridge token");
    }
    std::string token;
    for (unsigned char byte : bytes) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02x", byte);
        token += hex.data();
    }
    return token;
}

void installScript(WebKitUserContentManager* contentManager, const std::string& token,
                   const std::vector<std::string>& operations) {
    g_autoptr(GBytes) source = g_resources_lookup_data(kScriptResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!source) g_error("the page bridge script is missing from the executable");
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(source, &size));
    const auto text = bridgeScript(std::string_view(data, size), token, operations);
    if (!text) g_error("the page bridge script has no place for its token or its operations");
    g_autoptr(WebKitUserScript) script = webkit_user_script_new(text->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager, script);
}

// An answer is made in the JavaScript context its call came in, which belongs to
// the engine. Keeping it for a reply that comes later once made the context's
// virtual machine die inside the reply's disposal, taking the program with it:
// the reply was let go of after the context, from within the engine's own call.
// So the reply goes first, and the context is let go of on a later turn of the
// main loop, outside any engine call.
gboolean releaseContext(gpointer context) {
    g_object_unref(context);
    return G_SOURCE_REMOVE;
}

std::shared_ptr<JSCContext> holdContext(JSCContext* context) {
    g_object_ref(context);
    return {context, [](JSCContext* held) { g_idle_add(releaseContext, held); }};
}

// Keeps what an answer needs until the bridge responds, possibly much later,
// always on the UI thread. Members go in reverse order: the reply before the context.
struct PendingReply {
    std::shared_ptr<JSCContext> context;
    std::shared_ptr<WebKitScriptMessageReply> reply;
    bool answered = false;
};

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
    // The answer reaches the page as the JSON text the host wrote, parsed there by
    // the bridge script: records keep the order the host built them in, and a
    // large answer is one string for the engine to carry rather than a tree.
    // Work done on a worker thread has its text written there already.
    const std::string json = outcome.text ? *outcome.text : answerText(outcome.value);
    auto value = adopt(jsc_value_new_string(pending.context.get(), json.c_str()));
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
      startDrag_(std::move(startDrag)),
      token_(newToken()) {
    installScript(contentManager_.get(), token_, bridge_.operationNames());
    webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_.get(), kHandlerName,
                                                                           nullptr);
    connection_ = connectSignal(contentManager_.get(), "script-message-with-reply-received::tavrin", onMessage, this);
}

BridgeChannel::~BridgeChannel() {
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
    return TRUE;
}

void BridgeChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Only the program's own pages may use the bridge.
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri || !isAppUri(uri)) {
        fail(reply, "the bridge answers only Tavrin's own pages");
        return;
    }

    // Read from the value itself: writing a long article out as JSON text and
    // parsing it back cost more than the rest of a copy.
    auto reading = readJsValue(message, kMaxJsonNesting);
    if (reading.tooDeep) {
        fail(reply, "the call is nested more than " + std::to_string(kMaxJsonNesting) + " levels deep");
        return;
    }
    Json call = reading.json ? std::move(*reading.json) : Json();
    if (!call.is_object() || !call.contains("op") || !call["op"].is_string()) {
        fail(reply, "malformed bridge call");
        return;
    }
    if (!call.contains("token") || call["token"] != token_) {
        fail(reply, "the bridge answers only Tavrin's own top-level page");
        return;
    }
    const std::string op = call["op"].get<std::string>();
    const Json args = call.contains("args") && call["args"].is_array() ? std::move(call["args"]) : Json::array();

    if (op == kStartDragOp) {
        startDrag_();
        webkit_script_message_reply_return_value(
            reply, adopt(jsc_value_new_string(jsc_value_get_context(message), "null")).get());
        return;
    }

    auto pending = std::make_shared<PendingReply>(
        PendingReply{holdContext(jsc_value_get_context(message)), holdReply(reply), false});
    bridge_.call(caller_, op, args, [pending](Outcome outcome) {
        runGuarded("answering a page call", [&] { answer(*pending, outcome); });
    });
}

}  // namespace tavrin::embed
