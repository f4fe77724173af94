/*
 * Connects a web view's policy and window signals to a NavigationGuard. Each navigation action is
 * used or ignored as the guard decides, and new-window actions and create requests are refused;
 * response decisions stay with WebKit.
 */
#include "embed/navigation_policy.h"

namespace tavrin::embed {

namespace {

// Reduces WebKit's navigation types to the guard's causes. OTHER and any unknown type count as a
// plain Load, which the guard may allow; a clicked link becomes Link, which it refuses.
NavigationCause causeOf(WebKitNavigationAction* action) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationCause::Link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationCause::Form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationCause::History;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationCause::Reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
    default: return NavigationCause::Load;
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        auto* guard = static_cast<NavigationGuard*>(data);
        // A request with no address is ignored rather than used.
        if (uri && guard->allow(uri, causeOf(action))) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // Returning TRUE marks the decision as handled, so WebKit applies no default of its own.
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

SignalConnection applyNavigationPolicy(WebKitWebView* view, NavigationGuard& guard) {
    g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
    return connectSignal(view, "decide-policy", onDecidePolicy, &guard);
}

}  // namespace tavrin::embed
