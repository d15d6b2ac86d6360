#include <gtest/gtest.h>

#include "PluginRuntimeTestSupport.h"

class PluginInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        // A fake window table on the main thread: one window per plug-in.
        auto& handlers = environment.interfaceHandlers;
        handlers.existingWindowID = [this](const QString& pluginIdentifier) { return windows.value(pluginIdentifier); };
        handlers.display = [this](const QString& pluginIdentifier, const QString& htmlPath, const QVariantMap& options,
                                  const QString& windowID, const ActionContext& context) {
            windows.insert(pluginIdentifier, windowID);
            events << QStringLiteral("display %1 %2 %3 %4")
                          .arg(htmlPath, options.value("width").toString(), windowID, context.selectedText);
        };
        handlers.evaluate = [this](const QString& windowID, const QString& script) {
            events << QStringLiteral("evaluate %1 %2").arg(windowID, script);
        };
        handlers.close = [this](const QString& windowID) { events << QStringLiteral("close ") + windowID; };
        handlers.showLoadingIndicator = [this](const NotificationPosition& position) { indicator.append(position); };
        handlers.hideLoadingIndicator = [this] { events << QStringLiteral("hide"); };
    }

    // The host may wait for the main thread (the window identifier), so this thread keeps running.
    void perform(PluginScriptHost& host, const ActionContext& context)
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        host.executeAsync([&host, context, done] {
            host.invokePerformAction({}, context, std::nullopt);
            done->store(true);
        });
        ASSERT_TRUE(spinUntil([&] { return done->load(); }));
        QCoreApplication::processEvents();
    }

    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    QMap<QString, QString> windows;
    QStringList events;
    QList<NotificationPosition> indicator;
};

// One window per plug-in, reused; the context stays with the window until the script closes it;
// messages go to the page as compact JSON; the indicator falls back to the action's position.
TEST_F(PluginInterfaceTest, WindowsMessagesAndTheLoadingIndicator)
{
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.ui"), R"JS(
        var opened;
        function performAction() {
          if (opened) { quivyx.closeUI(opened); return; }
          var ids = [quivyx.displayUI({ htmlPath: 'ui/a.html', width: 500 }),
                     quivyx.displayUI({ htmlPath: 'ui/b.html' }, 'unused'),
                     quivyx.displayUI({ width: 5 }), quivyx.displayUI('ui/a.html'),
                     quivyx.displayUI({ htmlPath: 7 })];
          opened = ids[0];
          quivyx.postMessageToUI(opened, { a: [1, 'x "y"'], b: null, c: { d: true } });
          quivyx.postMessageToUI(opened, 'text');
          quivyx.showLoadingIndicator({ x: 10 });
          quivyx.showLoadingIndicator({ x: 10, y: 20 });
          quivyx.showLoadingIndicator();
          quivyx.hideLoadingIndicator();
          quivyx.setConfig('ids', JSON.stringify(ids.slice(1).map(function (id) { return id === opened ? 'same' : id; })));
        }
    )JS",
                                         {}, {{QStringLiteral("ids"), false, {}}}));
    host.loadEntryScript();
    ActionContext context;
    context.selectedText = QStringLiteral("picked");
    context.screenPosition = QPointF(300, 400);
    perform(host, context);

    EXPECT_EQ(environment.values.value("com.example.ui/ids"), R"(["same","","",""])");
    const QString id = windows.value("com.example.ui");
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(events,
              (QStringList{"display ui/a.html 500 " + id + " picked", "display ui/b.html  " + id + " picked",
                           "evaluate " + id +
                               R"( window.__quivyx_receiveMessage({"a":[1,"x \"y\""],"b":null,"c":{"d":true}});)",
                           "evaluate " + id + R"( window.__quivyx_receiveMessage("text");)", "hide"}));
    EXPECT_EQ(indicator, (QList<NotificationPosition>{NotificationPosition::relativeTo(QRectF(300, 400, 0, 0)),
                                                      NotificationPosition::relativeTo(QRectF(10, 20, 0, 0)),
                                                      NotificationPosition::relativeTo(QRectF(300, 400, 0, 0))}));
    ASSERT_TRUE(host.uiActionContext(id));
    EXPECT_EQ(host.uiActionContext(id)->selectedText, "picked");
    EXPECT_TRUE(host.hasOpenInterface());

    events.clear();
    perform(host, {});
    EXPECT_FALSE(host.uiActionContext(id));
    EXPECT_EQ(events, QStringList{"close " + id});
}
