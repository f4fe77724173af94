// The page side of the bridge in one web view: installs the `window.tavrin`
// script and carries each page call to the bridge and its answer back.
#pragma once

#include <webkit2/webkit2.h>

#include "base/gobject_ptr.h"
#include "bridge/bridge.h"

#include <functional>
#include <string>

namespace tavrin::embed {

class BridgeChannel {
public:
    // `startDrag` moves the window under the pointer; the drag-region script asks for it.
    BridgeChannel(WebKitWebView* view, bridge::Caller caller, bridge::Bridge& bridge,
                  std::function<void()> startDrag);
    ~BridgeChannel();
    BridgeChannel(const BridgeChannel&) = delete;
    BridgeChannel& operator=(const BridgeChannel&) = delete;

private:
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;  // owned by the window that owns this channel
    GObjectPtr<WebKitUserContentManager> contentManager_;
    bridge::Caller caller_;
    bridge::Bridge& bridge_;
    std::function<void()> startDrag_;
    std::string token_;  // known only to the bridge script of the top-level page
    SignalConnection connection_;
};

}  // namespace tavrin::embed
