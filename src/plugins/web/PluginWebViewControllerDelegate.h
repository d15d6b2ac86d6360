#pragma once

#include <QJsonValue>

class PluginWebViewController;

// The one who routes a plug-in page's calls and learns when the page goes away.
class PluginWebViewControllerDelegate {
public:
    virtual ~PluginWebViewControllerDelegate() = default;
    // A message on the page's "bridge" channel: outside input, in any shape.
    virtual void routeBridgeMessage(PluginWebViewController* controller, const QJsonValue& body) = 0;
    virtual void webViewControllerWillDisappear(PluginWebViewController* controller) = 0;
};
