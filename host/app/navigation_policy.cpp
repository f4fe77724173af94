#include "app/navigation_policy.h"

#include "app/app_info.h"

#include <string>

namespace tavrin::app {

bool isAppUri(std::string_view uri) {
    const std::string origin = kOrigin;
    if (uri.substr(0, origin.size()) != origin) return false;
    const std::string_view rest = uri.substr(origin.size());
    // "tavrin://localhost.evil/" or "tavrin://localhost:8/" are other origins.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool isAllowedNavigation(std::string_view uri) {
    if (isAppUri(uri)) return true;
    const std::string_view document = uri.substr(0, uri.find_first_of("?#"));
    return document == "about:blank" || document == "about:srcdoc";
}

namespace {

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && isAllowedNavigation(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    default:
        return FALSE;  // responses: WebKit's own handling
    }
}

// No page opens a window of its own.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

}  // namespace

void applyNavigationPolicy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
}

}  // namespace tavrin::app
