#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

#include <optional>

#include "input/model/SelectionFileDetection.h"
#include "input/model/SelectionSource.h"
#include "input/model/SelectionTextRole.h"
#include "input/model/TextContent.h"
#include "plugins/model/PluginExtensionKind.h"

// One downloaded remote resource.
struct RemoteResourceDownloadResult {
    QUrl sourceURL;
    QUrl fileURL;                     // standardized file URL of the local copy
    std::optional<QString> mimeType;  // lower case
    qint64 byteCount = 0;
    bool operator==(const RemoteResourceDownloadResult&) const = default;

    // How a plug-in script sees the downloaded file.
    QVariantMap scriptDictionary() const;
};

// A selection, possibly rewritten to name downloaded files, with the downloads.
struct MaterializedFileActionContent {
    TextContent content;
    QList<RemoteResourceDownloadResult> materializedRemoteFiles;
};

// What an action receives when it runs. Set once, never changed.
struct ActionContext {
    QString selectedText;
    SelectionTextRole selectedTextRole = SelectionTextRole::automatic;
    QList<QUrl> selectedFileURLs;
    QList<QUrl> selectedRemoteFileURLs;
    QList<RemoteResourceDownloadResult> materializedRemoteFiles;
    std::optional<QString> sourceAppBundleID;
    std::optional<QPointF> screenPosition;
    bool canCut = false;
    bool canPaste = false;
    std::optional<QUuid> interactionID;
    std::optional<SelectionSource> selectionSource;

    // Made from a selection field by field; frame and pending recognition are not carried over.
    static ActionContext make(const TextContent& content, const std::optional<QUuid>& interactionID = std::nullopt,
                              const QList<RemoteResourceDownloadResult>& downloads = {});

    // Paths in the text first, then the explicit files; one context per path.
    QList<SelectedFileContext> selectedFileContexts() const;
    QList<SelectedRemoteFileContext> selectedRemoteFileContexts() const;
    // Text when the text is actionable, files when the context names files.
    PluginExtensionKinds supportedExtensionKinds() const;
};

// What a selection offers: the kinds a pending recognition stands for, text when actionable,
// files when it names files.
PluginExtensionKinds supportedExtensionKinds(const TextContent& content);
