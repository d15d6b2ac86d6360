#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

#include "actions/ActionContentKinds.h"
#include "actions/QuivyxAction.h"
#include "input/model/TextContent.h"
#include "ocr/model/OCRTriggerResponseKind.h"
#include "clipboard/model/CombinedPasteRecords.h"

class ClonedBuiltInAction;
class SendKeyboardShortcutAction;
class RemoteResourceDownloading;
struct Plugin;
struct PluginAction;
struct PluginShareTarget;

// What the plug-in manager gives the engine once it runs: its loaded plug-ins in its order, the
// action objects of the kinds it owns, and the configuration status. Without it there are no
// plug-in actions.
struct PluginActionProvider {
    std::function<QList<std::shared_ptr<const Plugin>>()> plugins;
    std::function<QuivyxActionPtr(std::shared_ptr<const Plugin>, const PluginAction&)> makeJavaScriptAction;
    std::function<QuivyxActionPtr(std::shared_ptr<const Plugin>, const PluginAction&)> makeNativeScriptAction;
    std::function<QuivyxActionPtr(std::shared_ptr<const Plugin>, const PluginAction&, const PluginShareTarget&)>
        makeShareAction;
    std::function<bool(const QString& pluginIdentifier)> isConfigured;
};

// What text recognition gives the engine for a marked region that is not recognized yet.
// Without it a pending region is never recognized: an action that needs its content does not run.
class PendingOCRContentResolver {
public:
    virtual ~PendingOCRContentResolver() = default;
    // Recognizes the text of the region (and shows the recognized segments); none without a result.
    virtual QCoro::Task<std::optional<TextContent>> recognizeText(TextContent content) = 0;
    // Captures the region as an image file (with its text too when asked); none without a result.
    virtual QCoro::Task<std::optional<TextContent>> captureImage(TextContent content, bool alsoRecognizeText) = 0;
    virtual void dismissFixedSelection() = 0;
};

// Knows every action the system can run, orders them as the user arranged them, tells which fit
// a selection and performs them. Confined to the main thread.
class ActionEngine : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 remoteDownloadLimit = 209715200;  // 200 MiB per file
    // An availability test that has not answered by then counts as not available.
    static constexpr double availabilityTimeout = 1.0;

    struct AvailabilityResult {
        QString actionIdentifier;
        bool isContextMatch = false;
    };

    static ActionEngine& shared();
    ActionEngine();
    ~ActionEngine() override;

    // Eighteen new built-in action objects in their fixed order.
    static QList<QuivyxActionPtr> makeBuiltInActions();

    QList<QuivyxActionPtr> builtInActions;
    const QHash<QString, QuivyxActionPtr>& actions() const { return m_actions; }
    QuivyxActionPtr action(const QString& identifier) const { return m_actions.value(identifier); }

    void setPluginActionProvider(std::optional<PluginActionProvider> provider);
    void setClipboardPasteActionFactory(
        std::function<QuivyxActionPtr(const ClipboardHistoryCombinedPasteAction&)> factory);
    void setPendingOCRContentResolver(PendingOCRContentResolver* resolver);
    void setDownloader(RemoteResourceDownloading* downloader);  // nullptr: the shared service

    // Registry and order.
    void reloadActions();
    QList<QuivyxActionPtr> allActionsInOrder() const;
    QList<std::shared_ptr<ClonedBuiltInAction>> cloneActions() const;
    QList<std::shared_ptr<SendKeyboardShortcutAction>> keyboardShortcutRelayActions() const;
    QList<QuivyxActionPtr> clipboardPasteActions() const;
    QList<QuivyxActionPtr> nonPasteActions() const;
    void syncActionSections();
    void syncSortOrders();

    // Contextual lists.
    QCoro::Task<QList<QuivyxActionPtr>> contextualActions(TextContent selection);
    QList<QuivyxActionPtr> toolbarCandidates(const QList<QuivyxActionPtr>& actions,
                                             const std::optional<QString>& bundleID,
                                             const std::optional<SelectionSource>& source,
                                             const QList<QUrl>& fileURLs) const;
    std::optional<QStringList> configuredToolbarActionIDs(const std::optional<QString>& bundleID,
                                                          const QList<QUrl>& fileURLs) const;
    static QList<QuivyxActionPtr> orderedByIdentifiers(const QList<QuivyxActionPtr>& actions,
                                                       const QStringList& identifiers);
    static QList<QuivyxActionPtr> pasteActionsLast(const QList<QuivyxActionPtr>& actions);
    QList<QuivyxActionPtr> ocrToolbarActions(const QList<QuivyxActionPtr>& actions) const;
    static QList<QUrl> contentFileURLs(const TextContent& selection);
    QSet<OCRTriggerResponseKind> ocrResponseKinds() const;
    QList<QuivyxActionPtr> fileDragActions(const std::optional<QString>& bundleID) const;
    QList<QuivyxActionPtr> quickPasteToolbarActions(const std::optional<QString>& bundleID) const;

    // Performing.
    QCoro::Task<void> perform(QString identifier, TextContent content, std::optional<QUuid> interactionID, bool force);
    bool tryPerformSynchronously(const QString& identifier, const TextContent& content,
                                 const std::optional<QUuid>& interactionID, bool force);
    bool verifyAccessibilityRequirements(const QuivyxAction& action, const TextContent& content) const;
    QCoro::Task<std::optional<TextContent>> resolvePendingOCRContent(TextContent content, QuivyxActionPtr action);
    static QCoro::Task<MaterializedFileActionContent> materializeRemoteFiles(TextContent content,
                                                                             RemoteResourceDownloading& downloader,
                                                                             qint64 maximumBytes);

private:
    void handleChange();
    QList<QuivyxActionPtr> baseList() const;
    bool isPluginDisabled(const QuivyxAction& action) const;
    QList<std::shared_ptr<const Plugin>> loadedPlugins() const;

    QHash<QString, QuivyxActionPtr> m_actions;
    QStringList m_registrationOrder;  // identifiers of m_actions in the order they were stored
    std::optional<PluginActionProvider> m_pluginProvider;
    std::function<QuivyxActionPtr(const ClipboardHistoryCombinedPasteAction&)> m_clipboardPasteFactory;
    PendingOCRContentResolver* m_ocrResolver = nullptr;
    RemoteResourceDownloading* m_downloader = nullptr;
    QList<quint64> m_observers;
    bool m_reloadPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
