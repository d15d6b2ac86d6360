#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "access/ToastPresenter.h"
#include "actions/ActionContext.h"
#include "actions/ScriptingEngine.h"
#include "foundation/HttpClient.h"
#include "plugins/model/PluginPermission.h"
#include "plugins/runtime/PluginFileTaskSession.h"
#include "plugins/runtime/PluginRuntimePlugin.h"

class PluginScriptCallbacks;
class SerialQueue;
class QIcon;

// A script function handed to a call, kept by the host that runs the script until it is
// delivered or the host goes away.
using PluginCallbackID = quint64;

// One running streaming request, registered while it runs.
class PluginFetchStreamSession {
public:
    virtual ~PluginFetchStreamSession() = default;
    virtual QString pluginIdentifier() const = 0;
    virtual QString streamIdentifier() const = 0;
    virtual void cancel() = 0;

    // Text out of the received bytes without cutting a character: up to three trailing bytes of an
    // unfinished character wait; five or more bytes of which no prefix is UTF-8 come out with
    // replacement characters.
    static QString decodePendingUTF8(QByteArray& pending);
    // At the end: whatever waits, with replacement characters where needed.
    static QString flushPendingUTF8(QByteArray& pending);
};

// The object through which a plug-in script reaches the system: one per script invocation. The
// script engine side (the exported calls) turns script values into these arguments; every
// permission test and option reading happens here.
class PluginAPI : public std::enable_shared_from_this<PluginAPI> {
public:
    using Permission = PluginPermission;

    struct Setup {
        std::shared_ptr<const PluginRuntimePlugin> plugin;
        std::optional<ActionContext> actionContext;
        // Where callbacks are delivered: the plug-in host's queue.
        std::weak_ptr<PluginScriptCallbacks> callbacks;
        // Shells started for this object run in process groups this tracker ends with the host.
        std::shared_ptr<ScriptingEngine::ProcessGroupTracker> processGroups;
    };

    explicit PluginAPI(Setup setup);
    ~PluginAPI();
    PluginAPI(const PluginAPI&) = delete;
    PluginAPI& operator=(const PluginAPI&) = delete;

    const QString& pluginIdentifier() const { return m_pluginIdentifier; }
    const QList<Permission>& permissions() const { return m_permissions; }
    const std::optional<ActionContext>& actionContext() const { return m_actionContext; }
    bool hasPermission(Permission permission) const { return m_permissions.contains(permission); }

    // Calls without a permission of their own.
    static bool isSandboxed();
    QVariantMap screenSize() const;

    // Configuration values and scripts.
    QString getConfig(const QString& key) const;
    void setConfig(const QString& key, const QString& value) const;
    std::optional<QString> runAppleScript(const QString& script, const QVariant& context);
    std::optional<QString> runShellScript(const QString& script, const QVariant& context);
    // "responseSystemPrompt" is stored without the marked history blocks.
    static QString cleanedResponseSystemPrompt(const QString& value);

    // Clipboard.
    void writeToClipboard(const QString& text);
    bool copyImage(const QString& image, const QVariantMap& options);
    void pasteText(const QString& text);
    QString getClipboard();

    // Notifications: the two-argument script call, and the operation the replay and the
    // interface dispatcher use.
    void showNotification(const QVariant& first, const QVariant& second);
    void presentNotification(const std::optional<QString>& title, const QString& message,
                             const std::optional<QVariantMap>& options);

    // Network requests and remote files; results through the callbacks.
    void fetch(const QString& url, const std::optional<QVariantMap>& options, PluginCallbackID onSuccess,
               PluginCallbackID onError);
    void downloadRemoteFile(const QString& url, const std::optional<QVariantMap>& options, PluginCallbackID onSuccess,
                            PluginCallbackID onError);
    void materializeSelectedRemoteFiles(const std::optional<QVariantMap>& options, PluginCallbackID onSuccess,
                                        PluginCallbackID onError);
    // Streams the answer to onEvent ("response", "data", then "complete" or "cancelled"); the
    // stream identifier, or "" when it was not started (onError says why).
    QString fetchStream(const QString& url, const std::optional<QVariantMap>& options, PluginCallbackID onEvent,
                        PluginCallbackID onError);
    static void cancelFetchStream(const QString& streamIdentifier);
    // Bodies of fetch are held in memory up to this many bytes.
    static constexpr qint64 maximumFetchBytes = 209715200;

    // Local files: the scope the user granted (the selection, downloaded files, authorized
    // folders), tested on real paths (links resolved), and the read-only calls.
    QVariantMap getFileMetadata(const QString& path) const;
    std::optional<QString> readLocalFile(const QString& path) const;
    std::optional<QString> readLocalTextFile(const QString& path) const;
    QVariantList listDirectory(const QString& path) const;
    bool fileExists(const QString& path) const;
    bool directoryExists(const QString& path) const;
    static std::optional<QUrl> resolveLocalFileURL(const QString& path);
    std::optional<QUrl> resolveAccessibleFileURL(const QString& path) const;
    std::optional<QUrl> resolveScopedFileURL(const QString& path) const;
    bool isWithinFileScope(const QUrl& url) const;
    QSet<QString> selectedFilePaths() const;
    QSet<QString> selectionScopeFolders() const;
    std::optional<QByteArray> readAccessibleFileData(const QString& path) const;
    // Files larger than this are not read into memory.
    static constexpr qint64 maximumReadBytes = 209715200;

    // File pickers and folder authorization: a panel on the main thread, the caller waits; what
    // the user chooses is granted for this plug-in.
    std::optional<QString> pickLocalFile(const std::optional<QVariantMap>& options);
    std::optional<QString> pickLocalDirectory();
    std::optional<QString> requestDirectoryAuthorization(const QString& path);
    bool hasAuthorizedDirectoryAccess(const QString& path) const;
    static std::optional<QUrl> pickerInitialDirectory(const QVariantMap& options);
    static std::optional<QStringList> pickerContentTypes(const std::optional<QVariantMap>& options);
    static QUrl suggestedAuthorizationDirectory(const QUrl& requested);
    // A Boolean or a number (text is not read); the texts of a list (other elements dropped).
    static std::optional<bool> optionalBoolValue(const QVariant& value);
    static QStringList stringListValue(const QVariant& value);

    // Local file writing inside the scope: never over an existing item (but for overwrite), never
    // through a link, written whole or not at all. The save panel writes where the user says.
    std::optional<QString> createLocalDirectory(const QString& path);
    std::optional<QString> createLocalFile(const QString& path, const QString& base64);
    std::optional<QString> writeLocalTextFile(const QString& path, const QString& text);
    std::optional<QString> overwriteLocalFile(const QString& path, const QString& base64);
    std::optional<QString> renameLocalFile(const QString& path, const QString& newName);
    std::optional<QString> copyLocalFile(const QString& sourcePath, const QString& destinationPath);
    std::optional<QString> moveLocalFile(const QString& sourcePath, const QString& destinationPath);
    bool trashLocalItem(const QString& path);
    void saveLocalFile(const QString& base64, const QString& fileName);
    std::optional<QString> writeNewLocalFile(const QString& path, const QString& base64);
    std::optional<QUrl> nearestScopedAncestor(const QUrl& folderURL) const;
    bool isAllowedDestinationFolder(const QUrl& destinationFolder, const std::optional<QUrl>& sourceFolder) const;
    std::optional<QString> transferLocalItem(const QString& sourcePath, const QString& destinationPath, bool move);
    static std::optional<QByteArray> decodeStrictBase64(const QString& text);
    // The progress card's undo asks this when pressed: a move this plug-in made, still allowed.
    static bool mayUndoPluginMove(const QString& pluginIdentifier, const QString& source, const QString& destination);

    // File icons: the icon a file manager shows, as a PNG; a custom icon set through GIO.
    QVariantMap extractFileIcon(const QString& path, const std::optional<QVariantMap>& options);
    QVariantMap setFileIcon(const QString& targetPath, const QString& iconPath,
                            const std::optional<QVariantMap>& options);
    static QByteArray renderIconPNG(const QIcon& icon, int size);  // throws QuivyxError
    static QString iconFileName(const QUrl& url);
    static QString iconWriteDiagnostics(const QUrl& target);
    static void applyCustomIcon(const QUrl& target, const QUrl& icon);  // main thread; throws QuivyxError
    std::optional<QUrl> requestIconFolderAuthorization(const QUrl& target);

    // Opening and sharing: web pages and mail through the desktop, files with the checks of a
    // preview; nothing that runs code is opened.
    void openURL(const QString& url);
    void openFileInPreview(const QString& path);
    bool openFileWithApp(const QString& path, const QString& bundleIdentifier);
    void openImageInPreview(const QString& base64);
    QVariantMap share(const std::optional<QVariantMap>& options);

    // File task progress on the progress card; the sessions live as long as this object.
    QString beginFileTask(const QVariantMap& payload);
    void updateFileTask(const QString& sessionID, const QVariantMap& payload);
    void finishFileTask(const QString& sessionID, const QVariantMap& payload);
    void failFileTask(const QString& sessionID, const QVariantMap& payload);
    std::optional<PluginFileTaskSession> fileTaskSession(const QString& sessionID) const;

    // Delivers a callback asynchronously on the host's queue; dropped once the host is gone.
    // The other callback of the call, which will never run, is let go at the same time.
    void invokeCallback(PluginCallbackID callback, const QVariantList& arguments, PluginCallbackID unused = 0) const;

    // Option readers.
    static std::optional<qint64> optionalInteger(const QVariant& value);
    static std::optional<double> optionalDouble(const QVariant& value);
    static std::optional<bool> optionalBool(const QVariant& value);
    static std::optional<qint64> optionalByteLimit(const QVariant& value);
    struct DataURLParts {
        QString payload;
        std::optional<QString> mimeType;
    };
    static DataURLParts parseDataURL(const QString& text);
    NotificationPosition presentationPosition(const QVariant& value, bool useContextPosition) const;
    static std::optional<QString> posterFooterTextFromOptions(const QVariantMap& options);
    static std::optional<QSizeF> parsePixelSize(const QString& text);
    static std::optional<QSizeF> posterImageSize(const QVariantMap& options);
    QVariantMap withBubblePromptDefaults(QVariantMap options) const;
    const PluginRuntimeConfigurationItem* manifestConfigurationItem(const QString& key) const;
    std::optional<QString> storedConfigurationText(const QString& key) const;
    std::optional<QString> defaultConfigurationText(const QString& key) const;

    // Process-wide registries the plug-in manager reads to decide whether a host is idle. Each is
    // guarded by its own lock; none calls out while holding it.
    static void beginAsyncOperation(const QString& pluginIdentifier);
    static void endAsyncOperation(const QString& pluginIdentifier);
    static bool hasPendingAsyncOperations(const QString& pluginIdentifier);
    static std::optional<qint64> pendingAsyncOperationCount(const QString& pluginIdentifier);
    static std::optional<qint64> removeAsyncOperationCount(const QString& pluginIdentifier);
    // A call that may outlive its host holds a lease: ended under a later host (the host that began
    // it was shut down meanwhile), it neither answers nor lowers that host's count.
    static quint64 beginLeasedAsyncOperation(const QString& pluginIdentifier);
    static bool isAsyncOperationLeaseCurrent(const QString& pluginIdentifier, quint64 lease);
    static void endLeasedAsyncOperation(const QString& pluginIdentifier, quint64 lease);
    // Leased calls run here, on a thread that outlives every host: a host's own thread stops with it.
    static SerialQueue& leasedCallQueue();

    static void registerFetchStreamSession(const std::shared_ptr<PluginFetchStreamSession>& session);
    static std::shared_ptr<PluginFetchStreamSession> removeFetchStreamSession(const QString& streamIdentifier);
    static std::shared_ptr<PluginFetchStreamSession> fetchStreamSession(const QString& streamIdentifier);
    // The plug-in manager's idle check, half a second after a stream ended.
    static void scheduleIdleCheckAfterStream(const QString& pluginIdentifier);
    static bool hasActiveFetchStream(const QString& pluginIdentifier);
    static qint64 activeFetchStreamCount(const QString& pluginIdentifier);
    static QList<std::shared_ptr<PluginFetchStreamSession>> removeFetchStreamSessions(const QString& pluginIdentifier);

    static void registerNativeInteractiveSession(const QString& kind, const QString& sessionIdentifier,
                                                 const QString& pluginIdentifier);
    static void unregisterNativeInteractiveSession(const QString& kind, const QString& sessionIdentifier,
                                                   const QString& pluginIdentifier);
    static bool hasNativeInteractiveSessions(const QString& pluginIdentifier);
    static std::optional<qint64> nativeInteractiveSessionCount(const QString& pluginIdentifier);

    // Files this object downloaded, readable by its file calls.
    void addTransientAccessibleFilePath(const QString& standardizedPath);
    bool isTransientAccessibleFilePath(const QString& standardizedPath) const;

    // A streaming request of this plug-in, made by `prepare` off the script's thread (it may wait
    // for the user's consent); the identifier comes at once. A failure to prepare reaches onError
    // as `describeFailure` makes it. With a handler, a response whose status is outside 200 to
    // 299 is not streamed: its body becomes the one error object the handler makes.
    using StreamHTTPErrorHandler =
        std::function<std::optional<QVariantMap>(int status, const QVariantMap& headers, const QByteArray& body)>;
    struct PreparedFetchStream {
        HttpRequest request;
        StreamHTTPErrorHandler httpErrorHandler;
    };
    QString startFetchStream(std::function<QCoro::Task<PreparedFetchStream>()> prepare, PluginCallbackID onEvent,
                             PluginCallbackID onError,
                             std::function<QVariantMap(const std::exception&)> describeFailure);

    // AI calls through the provider proxy; results and errors through the callbacks.
    void aiChat(const QVariantMap& options, PluginCallbackID onSuccess, PluginCallbackID onError);
    QString aiChatStream(const QVariantMap& options, PluginCallbackID onEvent, PluginCallbackID onError);
    QVariantList aiProviderProfiles() const;
    static QVariantList aiImageModels();
    enum class AIMediaOperation { image, video, textToSpeech, speechToText };
    void aiMedia(AIMediaOperation operation, const QVariantMap& options, PluginCallbackID onSuccess,
                 PluginCallbackID onError);

    // The AI response bubble: changes go to the main thread; streaming updates are coalesced.
    QString showAIResponseBubble(const QVariantMap& options, PluginCallbackID onEvent);
    void updateAIResponseBubble(const QString& sessionIdentifier, const QVariantMap& options);
    void failAIResponseBubble(const QString& sessionIdentifier, const QString& message);
    void closeAIResponseBubble(const QString& sessionIdentifier);
    // How long a streaming update waits: longer texts take longer to lay out.
    static double bubbleCommitDelay(const QVariantMap& options);

    // One-shot media cards; failures are shown as toasts, never reported to the script.
    void showImage(const QString& source, const QVariant& position, const QVariant& options);
    void showVideo(const QString& source, const QVariant& position, const QVariant& options);
    void showAudio(const QString& source, const QVariant& position, const QVariant& options);
    // Images from plug-ins are decoded only up to this many megabytes of pixels.
    static constexpr int imageAllocationLimitMegabytes = 80;

    // Interactive media cards: the script keeps driving a card after showing it. The session
    // tables live on the host's thread; the card's own handlers come back there.
    enum class InteractiveMediaKind { image, video, audio };
    QString showInteractiveMedia(InteractiveMediaKind kind, const QVariantMap& payload, PluginCallbackID onRegenerate);
    void updateInteractiveMedia(InteractiveMediaKind kind, const QString& sessionIdentifier,
                                const QVariantMap& payload);
    void failInteractiveMedia(InteractiveMediaKind kind, const QString& sessionIdentifier, const QString& message);
    qsizetype interactiveMediaSessionCount() const;

    // The plug-in's interface window (one per plug-in, reused) and the shared loading indicator.
    // displayUI answers the window's identifier, the empty string when nothing is shown.
    QString displayUI(const QVariant& options);
    void postMessageToUI(const QString& windowID, const QVariant& message);
    void closeUI(const QString& windowID);
    void showLoadingIndicator(const QVariant& options);
    void hideLoadingIndicator();
    struct InteractiveMediaState;

private:
    struct AIResponseBubbleState;
    void applyBubbleUpdate(const QString& sessionIdentifier, const QVariantMap& options, bool streaming);
    void tearDownAIResponseBubbles();
    void tearDownInteractiveMedia();
    std::optional<QString> transferResolvedItem(const QUrl& source, const QUrl& destination, bool move);
    void recordPluginMove(const QString& source, const QString& destination);
    void changeFileTask(const QString& sessionID, const QVariantMap& payload, CompressionTaskPhase phase);
    void publishFileTaskSnapshot(const PluginFileTaskSession& session, CompressionTaskPhase phase) const;

    std::shared_ptr<const PluginRuntimePlugin> m_plugin;
    std::optional<ActionContext> m_actionContext;
    QString m_pluginIdentifier;
    QList<Permission> m_permissions;
    std::weak_ptr<PluginScriptCallbacks> m_callbacks;
    std::shared_ptr<ScriptingEngine::ProcessGroupTracker> m_processGroups;
    std::unique_ptr<ScriptingEngine> m_scriptingEngine;
    mutable QMutex m_transientAccessibleFilePathsLock;
    QSet<QString> m_transientAccessibleFilePaths;
    std::shared_ptr<AIResponseBubbleState> m_bubbleState;
    std::shared_ptr<InteractiveMediaState> m_interactiveMedia;
    QHash<QString, PluginFileTaskSession> m_fileTaskSessions;  // host thread only
};

// The preferred preview size of an image for a ratio text such as "16:9" or "9/16": 1200 points
// on the longer side.
std::optional<QSizeF> imageSizeForAspectRatio(const QString& text);

// The host side of callback delivery: runs a stored script function with the arguments on the
// host's own thread, later; drops it when the host has shut down.
class PluginScriptCallbacks {
public:
    virtual ~PluginScriptCallbacks() = default;
    virtual void deliver(PluginCallbackID callback, QVariantList arguments) = 0;
    virtual void release(PluginCallbackID callback) = 0;
    // For callbacks that run more than once (stream events): the function stays kept.
    virtual void deliverKeeping(PluginCallbackID callback, QVariantList arguments) = 0;
    // Runs work on the host's thread, later; false when the host has shut down.
    virtual bool post(std::function<void()> work)
    {
        (void)work;
        return false;
    }
};
