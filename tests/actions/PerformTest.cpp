#include "ActionsTestSupport.h"

#include "actions/OpenLinkAction.h"
#include "actions/PasteAction.h"
#include "plugins/model/Plugin.h"

namespace {
// A plug-in action that counts its runs.
class CountingPluginAction : public QuivyxAction, public IsPluginAction {
public:
    explicit CountingPluginAction(PluginExtensionKind kind)
    {
        auto p = std::make_shared<Plugin>();
        p->manifest.identifier = QStringLiteral("com.example.plugin");
        p->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Example"));
        info.title = QuivyxCore::TranslatableString(QStringLiteral("Run"));
        info.script = QStringLiteral("main.js");
        info.extensionKind = kind;
        p->manifest.actions = {info};
        owner = p;
    }
    QString identifier() const override { return QStringLiteral("com.example.plugin.Run"); }
    QString title() const override { return QStringLiteral("Run"); }
    std::optional<QString> iconName() const override { return std::nullopt; }
    std::shared_ptr<const Plugin> plugin() const override { return owner; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext context) override
    {
        contexts << context;
        co_return;
    }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override { co_return ActionAvailability{true, false}; }
    std::shared_ptr<const Plugin> pluginOfAction() const override { return owner; }
    const PluginAction& actionInfo() const override { return info; }

    std::shared_ptr<const Plugin> owner;
    PluginAction info;
    QList<ActionContext> contexts;
};

QString clipboardText(FakePasteboard& pasteboard)
{
    return pasteboard.stringForType(PasteboardType::string).value_or(QString());
}
}  // namespace

TEST_F(ActionsTest, CopyWritesUntrimmedTextAndNeedsContentUnlessForced)
{
    engine.reloadActions();
    perform(actionID("copy"), textSelection(QStringLiteral("  spaced  ")));
    EXPECT_EQ(clipboardText(platform.pasteboard()), QStringLiteral("  spaced  "));

    platform.pasteboard().clearContents();
    perform(actionID("copy"), textSelection(QString()));
    EXPECT_FALSE(platform.pasteboard().stringForType(PasteboardType::string).has_value());
    perform(actionID("copy"), textSelection(QString()), true);
    EXPECT_EQ(clipboardText(platform.pasteboard()), QString());
}

TEST_F(ActionsTest, CutWithoutAccessibilityKeepsTextOnClipboardAndWarns)
{
    RecordingToasts toasts;
    setTrusted(false);
    engine.reloadActions();
    perform(actionID("cut"), textSelection(QStringLiteral("gone"), true));
    clock.scheduler.runDue();
    EXPECT_EQ(clipboardText(platform.pasteboard()), QStringLiteral("gone"));
    EXPECT_TRUE(platform.keyPoster().posted().isEmpty());
    ASSERT_EQ(toasts.messages.size(), 1);
}

TEST_F(ActionsTest, PasteRunsOnEmptySelectionAndPostsCommandVWithoutFrontmostApplication)
{
    engine.reloadActions();
    perform(actionID("paste"), textSelection(QString()));
    ASSERT_EQ(platform.keyPoster().posted().size(), 1);
    EXPECT_EQ(platform.keyPoster().posted()[0].chord, SystemChord::paste);
}

TEST_F(ActionsTest, PasteActivatesTheSourceApplicationFirst)
{
    RunningApplication editor;
    editor.processIdentifier = 4242;
    editor.bundleIdentifier = QStringLiteral("org.example.editor");
    editor.activationPolicy = ActivationPolicy::regular;
    platform.workspace().launch(editor);
    EXPECT_TRUE(PasteAction::activateSourceApplication(QStringLiteral("org.example.editor")));
    EXPECT_FALSE(PasteAction::activateSourceApplication(QString()));
    EXPECT_FALSE(PasteAction::activateSourceApplication(QStringLiteral("org.example.absent")));
}

TEST_F(ActionsTest, OpenLinkOpensTheTrimmedAddressOrTheFirstLinkFound)
{
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("  https://example.com/a b\n"), QStringLiteral("https://example.com/a")},
        {QStringLiteral("\n https://example.com/path?q=1 \n"), QStringLiteral("https://example.com/path?q=1")},
        {QStringLiteral("read example.org/docs, then rest"), QStringLiteral("http://example.org/docs")},
        {QStringLiteral("mailto:someone"), std::nullopt},
        {QStringLiteral("write to ann@example.com."), QStringLiteral("mailto:ann@example.com")},
        {QStringLiteral("run setup.py now"), std::nullopt},
        {QStringLiteral("version 1.5 and e.g. this"), std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        const auto url = OpenLinkAction::extractURL(text);
        EXPECT_EQ(url.has_value(), expected.has_value());
        if (url && expected) EXPECT_EQ(url->toString(), *expected);
    }
    engine.reloadActions();
    perform(actionID("openlink"), textSelection(QStringLiteral(" https://example.com/x \n")));
    ASSERT_EQ(platform.workspace().openRequests().size(), 1);
    EXPECT_EQ(platform.workspace().openRequests()[0].urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/x"))});
}

TEST_F(ActionsTest, WhenTheDesktopCannotOpenTheAddressTheActionFailsWithItsReasonInAnErrorToast)
{
    const QString engineID = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
    PreferencesManager::shared().setAvailableSearchEngines(
        {SearchEngine{engineID, QStringLiteral("One"), QStringLiteral("https://one.example/?q=%s")}});
    PreferencesManager::shared().setSelectedSearchEngineIDs({engineID});
    engine.reloadActions();
    const QString reason = QStringLiteral("No application is set up to open https://one.example/?q=a.");
    struct Case {
        const char* action;
        bool opens;
        QStringList toasts;
    };
    const Case cases[] = {
        {"openlink", true, {}},
        {"openlink", false, {reason}},
        {"multisearch", true, {}},
        {"multisearch", false, {reason}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.opens ? " opens" : " fails"));
        RecordingToasts toasts;
        platform.workspace().setOpenSucceeds(c.opens);
        platform.workspace().setOpenFailureReason(reason);
        const qsizetype before = platform.workspace().openRequests().size();
        perform(actionID(c.action), textSelection(QStringLiteral("https://one.example/?q=a")));
        EXPECT_EQ(platform.workspace().openRequests().size(), before + 1);
        EXPECT_EQ(toasts.messages, c.toasts);
        EXPECT_EQ(toasts.kinds, QList<ToastKind>(c.toasts.size(), ToastKind::error));
    }
    platform.workspace().setOpenSucceeds(true);
}

TEST_F(ActionsTest, PluginActionFromClipboardNeedsAccessibilityAndTellsTheUser)
{
    RecordingToasts toasts;
    auto action = std::make_shared<CountingPluginAction>(PluginExtensionKind::textAction);
    engine.builtInActions = {action};
    engine.reloadActions();
    setTrusted(false);
    TextContent content = textSelection(QStringLiteral("hello"));
    content.source = SelectionSource::clipboard;
    perform(action->identifier(), content);
    clock.scheduler.runDue();
    EXPECT_TRUE(action->contexts.isEmpty());
    EXPECT_EQ(toasts.messages,
              QStringList{QStringLiteral("Clipboard extension actions need Accessibility permission.")});
    EXPECT_EQ(toasts.durations, QList<double>{2.0});

    content.source = SelectionSource::hotkey;  // a text action from a shortcut needs no permission
    perform(action->identifier(), content);
    ASSERT_EQ(action->contexts.size(), 1);
    EXPECT_EQ(action->contexts[0].selectionSource, SelectionSource::hotkey);

    setTrusted(true);
    content.source = SelectionSource::clipboard;
    perform(action->identifier(), content);
    EXPECT_EQ(action->contexts.size(), 2);

    PreferencesManager::shared().userDefaults.set(QStringLiteral("disabledPlugins"),
                                                  QStringList{QStringLiteral("com.example.plugin")});
    perform(action->identifier(), content);
    EXPECT_EQ(action->contexts.size(), 2) << "a disabled plug-in's action never runs";
}

TEST_F(ActionsTest, UnknownIdentifierFinishesSynchronouslyAndAsyncActionsGoToPerform)
{
    engine.reloadActions();
    EXPECT_TRUE(engine.tryPerformSynchronously(QStringLiteral("com.Quivyx.actions.gone"),
                                               textSelection(QStringLiteral("x")), std::nullopt, false));
    EXPECT_FALSE(
        engine.tryPerformSynchronously(actionID("copy"), textSelection(QStringLiteral("x")), std::nullopt, false));
}
