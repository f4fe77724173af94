/*
 * Hooks a web view's decide-policy and create signals so that navigations go only where
 * isAllowedNavigation permits, and no page gets a new window. onDecidePolicy claims navigation and
 * new-window decisions by returning TRUE, and leaves every other decision type to WebKit.
 */
#include "app/navigation_policy.h"

namespace tavrin::app {

namespace {

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // A request without a URI is ignored rather than used.
        if (uri && isAllowedNavigation(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE tells WebKit the decision is taken here, so its default handling does not replace
        // it.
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
