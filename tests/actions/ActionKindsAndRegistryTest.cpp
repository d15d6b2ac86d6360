#include "ActionsTestSupport.h"

#include <QFile>
#include <QThread>

#include "actions/ClonedBuiltInAction.h"
#include "actions/CompressionTaskAnnouncement.h"
#include "actions/PasteAction.h"
#include "actions/SystemIntegrationAction.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "plugins/model/Plugin.h"

namespace {
// A plug-in action of the kinds the plug-in manager makes, synchronous when asked.
class ManagedPluginAction : public QuivyxAction, public IsPluginAction, public SynchronousQuivyxAction {
public:
    ManagedPluginAction(std::shared_ptr<const Plugin> plugin, PluginAction info, QString identifier)
        : owner(std::move(plugin)), info(std::move(info)), id(std::move(identifier))
    {}
    QString identifier() const override { return id; }
    QString title() const override { return info.title.localizedValue(); }
    std::optional<QString> iconName() const override { return info.icon; }
    std::shared_ptr<const Plugin> plugin() const override { return owner; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext context) override
    {
        asyncRuns << context;
        co_return;
    }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext) override { co_return ActionAvailability{true, false}; }
    void performSynchronously(const ActionContext& context) override { syncRuns << context; }
    std::shared_ptr<const Plugin> pluginOfAction() const override { return owner; }
    const PluginAction& actionInfo() const override { return info; }

    std::shared_ptr<const Plugin> owner;
    PluginAction info;
    QString id;
    QList<ActionContext> asyncRuns, syncRuns;
};

PluginAction manifestAction(const char* title)
{
    PluginAction action;
    action.title = QuivyxCore::TranslatableString(QString::fromLatin1(title));
    return action;
}

// Recognition that answers at once.
class InstantRecognizer : public PendingOCRContentResolver {
public:
    QCoro::Task<std::optional<TextContent>> recognizeText(TextContent content) override
    {
        TextContent recognized;
        recognized.text = QStringLiteral("recognized");
        recognized.source = SelectionSource::ocr;
        recognized.bundleID = content.bundleID;
        co_return recognized;
    }
    QCoro::Task<std::optional<TextContent>> captureImage(TextContent, bool) override { co_return std::nullopt; }
    void dismissFixedSelection() override { ++dismissals; }
    int dismissals = 0;
};
}  // namespace

TEST_F(ActionsTest, CategoriesKindsAndRunningWithoutSelection)
{
    PreferencesManager::shared().setBuiltInActionClones(
        {BuiltInActionCloneConfig{QStringLiteral("img"), actionID("compress_image"), QStringLiteral("Small"), 1,
                                  std::nullopt},
         BuiltInActionCloneConfig{QStringLiteral("tr"), actionID("translate"), QStringLiteral("Mine"), 2, std::nullopt},
         BuiltInActionCloneConfig{QStringLiteral("tr2"), QStringLiteral("com.Quivyx.actions.clone.tr"),
                                  QStringLiteral("Mine 2"), 3, std::nullopt}});
    QHash<QString, QuivyxActionPtr> byID;
    for (const auto& action : engine.allActionsInOrder()) byID.insert(action->identifier(), action);
    ASSERT_TRUE(byID.contains(QStringLiteral("com.Quivyx.actions.clone.img")));

    using K = PluginExtensionKind;
    const struct {
        QString identifier;
        PluginExtensionKinds kinds;
        bool withoutSelection;
    } cases[] = {
        {actionID("copy"), {K::textAction}, false},
        {actionID("paste"), {K::textAction}, true},
        {actionID("system_share"), {K::textAction, K::fileAction}, true},
        {actionID("compress_video"), {K::fileAction}, true},
        {QStringLiteral("com.Quivyx.actions.clone.img"), {K::fileAction}, true},
        {QStringLiteral("com.Quivyx.actions.clone.tr"), {K::textAction}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        ASSERT_TRUE(byID.contains(c.identifier));
        EXPECT_EQ(supportedExtensionKinds(*byID.value(c.identifier)), c.kinds);
        EXPECT_EQ(canRunWithoutSelection(*byID.value(c.identifier)), c.withoutSelection);
    }
    EXPECT_EQ(BuiltInActionCategories::forActionIdentifier(QStringLiteral("com.Quivyx.actions.clone.tr2")),
              BuiltInActionCategory::text);

    // The text page lists the pinned built-in translate action, then its pinned clone.
    PreferencesManager::shared().userDefaults.set(
        QStringLiteral("pinnedPlugins"),
        QStringList{QStringLiteral("com.Quivyx.actions.clone.tr2"), actionID("translate")});
    const QStringList page =
        identifiers(orderPinnedTranslateActionsFirst(engine.allActionsInOrder(), BuiltInActionCategory::text));
    EXPECT_EQ(page.mid(0, 3),
              (QStringList{actionID("translate"), QStringLiteral("com.Quivyx.actions.clone.tr2"), actionID("cut")}));
}

TEST_F(ActionsTest, IconSourceTakesTheCustomizationAndFallsBack)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    const QuivyxActionPtr copy = engine.builtInActions[1];
    EXPECT_EQ(BuiltInActionIconSource::forAction(*copy).iconName, QStringLiteral("doc.on.doc"));
    EXPECT_EQ(BuiltInActionIconSource::forAction(*copy).iconType, std::nullopt);

    // A stored customization with a blank name (as an older version may have written it).
    preferences.userDefaults.set(
        QStringLiteral("builtInActionIconCustomizations"),
        QByteArray(R"({"com.Quivyx.actions.copy":{"iconName":"  ","iconType":"lottie","iconScale":1.5}})"));
    const BuiltInActionIconSource source = BuiltInActionIconSource::forAction(*copy);
    EXPECT_EQ(source.iconName, QStringLiteral("doc.on.doc"));
    EXPECT_EQ(source.iconType, PluginIconType::lottie);
    EXPECT_EQ(source.iconScale, 1.5);
}

TEST_F(ActionsTest, PluginActionsJoinThroughTheProviderAfterTheBuiltInOnes)
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("com.example.p");
    plugin->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("P"));
    plugin->manifest.icon = QStringLiteral("star");
    PluginAction both = manifestAction("Both");
    both.appleScriptFile = QStringLiteral("a.scpt");
    both.requiredShortcut = QStringLiteral("S");
    both.script = QStringLiteral("main.js");
    PluginAction script = manifestAction("Script");
    script.script = QStringLiteral("main.js");
    script.extensionKind = PluginExtensionKind::textAction;
    PluginAction none = manifestAction("None");
    plugin->manifest.actions = {both, script, none};
    PluginShareTarget target;
    target.id = QStringLiteral("t");
    target.name = QuivyxCore::TranslatableString(QStringLiteral("Target"));
    target.supportedContent = {PluginShareContentKind::image};
    plugin->manifest.shareTargets = QList<PluginShareTarget>{target};

    std::optional<PluginAction> sharedInfo;
    PluginActionProvider provider;
    provider.plugins = [plugin] { return QList<std::shared_ptr<const Plugin>>{plugin}; };
    provider.makeJavaScriptAction = [](std::shared_ptr<const Plugin> p, const PluginAction& info) -> QuivyxActionPtr {
        return std::make_shared<ManagedPluginAction>(p, info, p->id() + QLatin1Char('.') + info.englishTitle());
    };
    provider.makeShareAction = [&](std::shared_ptr<const Plugin> p, const PluginAction& info,
                                   const PluginShareTarget& t) -> QuivyxActionPtr {
        sharedInfo = info;
        return std::make_shared<ManagedPluginAction>(p, info, p->id() + QStringLiteral(".share.") + t.id);
    };
    engine.setPluginActionProvider(provider);
    engine.reloadActions();

    EXPECT_NE(dynamic_cast<SystemIntegrationAction*>(engine.action(QStringLiteral("com.example.p.Both")).get()),
              nullptr);
    EXPECT_NE(engine.action(QStringLiteral("com.example.p.Script")), nullptr);
    EXPECT_EQ(engine.action(QStringLiteral("com.example.p.None")), nullptr);
    ASSERT_TRUE(sharedInfo);
    EXPECT_EQ(sharedInfo->icon, QStringLiteral("star"));
    EXPECT_EQ(sharedInfo->extensionKind, PluginExtensionKind::fileAction);

    const QStringList ordered = identifiers(engine.allActionsInOrder());
    EXPECT_EQ(ordered.mid(18),
              (QStringList{QStringLiteral("com.example.p.Both"), QStringLiteral("com.example.p.Script"),
                           QStringLiteral("com.example.p.share.t")}));
    const QList<ActionSection> sections = PreferencesManager::shared().actionSections();
    EXPECT_EQ(sections.last().title, QStringLiteral("Plugins"));
    EXPECT_EQ(sections.last().actions.size(), 3);
    QFile order(sharedPluginOrderFileURL().toLocalFile());
    ASSERT_TRUE(order.open(QIODevice::ReadOnly));
    EXPECT_EQ(order.readAll().simplified().replace(' ', ""), QByteArray(R"(["com.example.p"])"));

    // The synchronous path runs a synchronous text action at once; with files on offer it defers.
    auto* scriptAction =
        dynamic_cast<ManagedPluginAction*>(engine.action(QStringLiteral("com.example.p.Script")).get());
    EXPECT_TRUE(engine.tryPerformSynchronously(QStringLiteral("com.example.p.Script"),
                                               textSelection(QStringLiteral("x")), std::nullopt, false));
    EXPECT_EQ(scriptAction->syncRuns.size(), 1);
    TextContent files;
    files.selectedFileURLs = {QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))};
    EXPECT_FALSE(engine.tryPerformSynchronously(QStringLiteral("com.example.p.share.t"), files, std::nullopt, false));
}

TEST_F(ActionsTest, PendingRegionIsRecognizedForTextActionsOnly)
{
    InstantRecognizer recognizer;
    engine.setPendingOCRContentResolver(&recognizer);
    engine.reloadActions();
    TextContent pending;
    pending.source = SelectionSource::ocr;
    pending.pendingOCRRegion = QRectF(0, 0, 5, 5);
    pending.pendingOCRResponseKinds = {OCRTriggerResponseKind::capturedImageFile};
    perform(actionID("copy"), pending);
    EXPECT_EQ(recognizer.dismissals, 0) << "copy takes no image: the highlight stays";
    EXPECT_FALSE(platform.pasteboard().stringForType(PasteboardType::string).has_value());

    pending.pendingOCRResponseKinds = {OCRTriggerResponseKind::recognizedText};
    perform(actionID("copy"), pending);
    EXPECT_EQ(recognizer.dismissals, 1);
    EXPECT_EQ(platform.pasteboard().stringForType(PasteboardType::string), QStringLiteral("recognized"));
    EXPECT_EQ(engine.ocrResponseKinds(), QSet<OCRTriggerResponseKind>{OCRTriggerResponseKind::recognizedText}.unite(
                                             {OCRTriggerResponseKind::capturedImageFile}))
        << "file actions are on the recognition toolbar";
}

TEST_F(ActionsTest, QuickPasteToolbarIsThePasteActionAndEnabledPasteActions)
{
    EXPECT_EQ(identifiers(engine.quickPasteToolbarActions(std::nullopt)), QStringList{actionID("paste")});
    PreferencesManager::shared().setActionSections({{QStringLiteral("Built-in"), {{actionID("paste"), false, true}}}});
    EXPECT_TRUE(engine.quickPasteToolbarActions(std::nullopt).isEmpty());
}

TEST(PastePreview, DescribesWhatAPasteWouldInsert)
{
    actionsTestApp();
    PasteboardItem text;
    text.setString(PasteboardType::string, QStringLiteral("hello"));
    PasteboardItem image;
    image.setData(PasteboardType::png, QByteArray("png"));
    PasteboardItem file1, file2;
    file1.setString(PasteboardType::fileURL, QStringLiteral("file:///tmp/a.txt"));
    file2.setString(PasteboardType::fileURL, QStringLiteral("file:///tmp/b%20c.txt"));
    EXPECT_EQ(PasteAction::clipboardPreviewText({image, text}), QStringLiteral("hello"));
    EXPECT_EQ(PasteAction::clipboardPreviewText({file1, file2}), QStringLiteral("/tmp/a.txt\n/tmp/b c.txt"));
    EXPECT_EQ(PasteAction::clipboardPreviewText({image}), QStringLiteral("Image"));
    EXPECT_EQ(PasteAction::clipboardPreviewText({}), QStringLiteral("Paste clipboard content to active app"));
}

TEST_F(ActionsTest, PastePreviewReadsTheGeneralPasteboard)
{
    platform.pasteboard().setString(QStringLiteral("on the clipboard"), PasteboardType::string);
    EXPECT_EQ(run(PasteAction::clipboardPreviewText()), QStringLiteral("on the clipboard"));
}

TEST(FileTaskAnnouncement, ArrivesOnTheMainThreadFromAnyThread)
{
    actionsTestApp();
    auto event = std::make_shared<int>(7);
    QThread* deliveredOn = nullptr;
    const void* object = nullptr;
    const auto token = NotificationCenter::defaultCenter().addObserver(compressionTaskDidChangeNotification,
                                                                       [&](const Notification& n) {
                                                                           deliveredOn = QThread::currentThread();
                                                                           object = n.object;
                                                                       });
    std::unique_ptr<QThread> worker(QThread::create([event] { postCompressionTaskDidChange(event); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(deliveredOn, nullptr);
    QCoreApplication::processEvents();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(object, event.get());
    EXPECT_EQ(fromString<CompressionBatchItemStatus>(QStringLiteral("conflicted")),
              CompressionBatchItemStatus::conflicted);
    EXPECT_EQ(fromString<CompressionTaskChipTone>(QStringLiteral("loud")), std::nullopt);
}
