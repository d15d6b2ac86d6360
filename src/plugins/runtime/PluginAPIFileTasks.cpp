#include "plugins/runtime/PluginAPI.h"

#include "foundation/Localization.h"
#include "foundation/Text.h"
#include "foundation/Uuid.h"
#include "plugins/runtime/PluginFileTaskSession.h"

namespace PluginFileTasks {

std::optional<QString> text(const QVariantMap& payload, const char* key)
{
    return trimmedNonEmptyString(payload.value(QLatin1String(key)));
}

// Counts outside the signed 64-bit range or not finite are not read (the reader refuses them).
std::optional<qint64> integer(const QVariantMap& payload, const char* key)
{
    return PluginAPI::optionalInteger(payload.value(QLatin1String(key)));
}

QStringList texts(const QVariant& value)
{
    QStringList list;
    if (value.typeId() != QMetaType::QVariantList) return list;
    for (const QVariant& element : value.toList())
        if (const std::optional<QString> t = trimmedNonEmptyString(element)) list << *t;
    return list;
}

// A list whose elements are all objects, each converted; those that fail are dropped. Anything
// else gives an empty list.
template <typename Record, typename Convert>
QList<Record> records(const QVariantMap& payload, const char* key, Convert convert)
{
    QList<Record> list;
    const QVariant value = payload.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QVariantList) return list;
    const QVariantList elements = value.toList();
    for (const QVariant& element : elements)
        if (element.typeId() != QMetaType::QVariantMap) return {};
    for (const QVariant& element : elements)
        if (const std::optional<Record> record = convert(element.toMap())) list << *record;
    return list;
}

std::optional<CompressionTaskLogEntry> logEntry(const QVariantMap& m)
{
    const std::optional<QString> message = text(m, "message");
    if (!message) return std::nullopt;
    CompressionTaskLogEntry entry;
    entry.message = *message;
    entry.category =
        fromString<CompressionTaskLogCategory>(m.value(QStringLiteral("category")).typeId() == QMetaType::QString
                                                   ? m.value(QStringLiteral("category")).toString()
                                                   : QString())
            .value_or(CompressionTaskLogCategory::general);
    entry.isPinned = PluginAPI::optionalBool(m.value(QStringLiteral("isPinned"))).value_or(false);
    return entry;
}

std::optional<CompressionTaskSummaryChip> chip(const QVariantMap& m)
{
    const std::optional<QString> title = text(m, "title");
    const std::optional<qint64> count = integer(m, "count");
    if (!title || !count) return std::nullopt;
    CompressionTaskSummaryChip chip;
    chip.title = *title;
    chip.count = std::max<qint64>(*count, 0);
    chip.tone = fromString<CompressionTaskChipTone>(text(m, "tone").value_or(QString()))
                    .value_or(CompressionTaskChipTone::neutral);
    return chip;
}

std::optional<CompressionTaskFailureGroup> failureGroup(const QVariantMap& m)
{
    const std::optional<QString> title = text(m, "title") ? text(m, "title") : text(m, "label");
    if (!title) return std::nullopt;
    CompressionTaskFailureGroup group;
    group.title = *title;
    group.identifier = text(m, "identifier").value_or(*title);
    group.items = texts(m.value(QStringLiteral("items")));
    group.count = std::max<qint64>(integer(m, "count").value_or(group.items.size()), 0);
    group.detailText = text(m, "detailText");
    return group;
}

std::optional<CompressionFileTaskActionButton> button(const QVariantMap& m)
{
    const QVariant kind = m.value(QStringLiteral("kind"));
    const std::optional<QString> title = text(m, "title");
    if (kind.typeId() != QMetaType::QString || !title) return std::nullopt;
    const std::optional<CompressionFileTaskActionKind> action =
        fromString<CompressionFileTaskActionKind>(kind.toString());
    if (!action) return std::nullopt;
    return CompressionFileTaskActionButton{
        *action, *title, PluginAPI::optionalBool(m.value(QStringLiteral("isEnabled"))).value_or(true)};
}

std::optional<CompressionFileTaskUndoOperation> undoOperation(const QVariantMap& m)
{
    const std::optional<QString> source = text(m, "sourcePath"), destination = text(m, "destinationPath"),
                                 name = text(m, "fileName");
    if (!source || !destination || !name) return std::nullopt;
    return CompressionFileTaskUndoOperation{*source, *destination, *name};
}

std::optional<CompressionBatchItem> batchItem(const QVariantMap& m)
{
    const std::optional<QString> name = text(m, "sourceFileName") ? text(m, "sourceFileName") : text(m, "fileName");
    if (!name) return std::nullopt;
    CompressionBatchItem item;
    item.sourceFileName = *name;
    item.status = fromString<CompressionBatchItemStatus>(text(m, "status").value_or(QString()))
                      .value_or(CompressionBatchItemStatus::queued);
    item.outputFileName = text(m, "outputFileName");
    item.detailText = text(m, "detailText");
    item.statusText = text(m, "statusText");
    item.sourceBytes = integer(m, "sourceBytes");
    item.outputBytes = integer(m, "outputBytes");
    item.errorMessage = text(m, "errorMessage");
    return item;
}

std::optional<CompressionTaskSectionTitles> sectionTitles(const QVariantMap& payload)
{
    const QVariant value = payload.value(QStringLiteral("sectionTitles"));
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = value.toMap();
    return CompressionTaskSectionTitles{text(m, "planTitle"), text(m, "logTitle"), text(m, "fileTitle"),
                                        text(m, "failureTitle"), text(m, "actionTitle")};
}

double clampedProgress(double progress)
{
    if (!(progress < 1.0)) return 1.0;  // NaN too
    return progress < 0 ? 0 : progress;
}

struct Lists {
    QStringList activityLogs, targetDirectoryPaths;
    QList<CompressionTaskLogEntry> activityEntries;
    QList<CompressionTaskSummaryChip> summaryChips;
    QList<CompressionTaskFailureGroup> failureGroups;
    QList<CompressionFileTaskActionButton> actionButtons;
    QList<CompressionFileTaskUndoOperation> undoOperations;
    QList<CompressionBatchItem> batchItems;

    explicit Lists(const QVariantMap& p)
        : activityLogs(texts(p.value(QStringLiteral("activityLogs")))),
          targetDirectoryPaths(texts(p.value(QStringLiteral("targetDirectoryPaths")))),
          activityEntries(records<CompressionTaskLogEntry>(p, "activityEntries", logEntry)),
          summaryChips(records<CompressionTaskSummaryChip>(p, "summaryChips", chip)),
          failureGroups(records<CompressionTaskFailureGroup>(p, "failureGroups", failureGroup)),
          actionButtons(records<CompressionFileTaskActionButton>(p, "actionButtons", button)),
          undoOperations(records<CompressionFileTaskUndoOperation>(p, "undoOperations", undoOperation)),
          batchItems(records<CompressionBatchItem>(p, "batchItems", batchItem))
    {}
};

}  // namespace PluginFileTasks

QString PluginAPI::beginFileTask(const QVariantMap& payload)
{
    namespace T = PluginFileTasks;
    PluginFileTaskSession session;
    session.sessionID = T::text(payload, "sessionID").value_or(Uuid::make());
    if (const std::optional<QString> given = T::text(payload, "interactionID"); given && !QUuid(*given).isNull())
        session.interactionID = QUuid(*given);
    else if (m_actionContext && m_actionContext->interactionID)
        session.interactionID = m_actionContext->interactionID;
    else if (const QUuid fromSession(session.sessionID); !fromSession.isNull())
        session.interactionID = fromSession;
    session.actionIdentifier = T::text(payload, "actionIdentifier").value_or(pluginFileOperationActionIdentifier);
    session.fileName =
        T::text(payload, "fileName").value_or(T::text(payload, "headlineText").value_or(localized("File Processing")));
    session.headlineText = T::text(payload, "headlineText").value_or(localized("Processing files…"));
    session.detailText = T::text(payload, "detailText").value_or(localized("Preparing selected files…"));
    session.totalCount = T::integer(payload, "totalCount").value_or(1);
    session.completedCount = T::integer(payload, "completedCount").value_or(0);
    session.skippedCount = T::integer(payload, "skippedCount").value_or(0);
    session.progress = optionalDouble(payload.value(QStringLiteral("progress"))).value_or(0.02);
    const T::Lists lists(payload);
    session.activityLogs = lists.activityLogs;
    session.activityEntries = lists.activityEntries;
    session.summaryChips = lists.summaryChips;
    session.failureGroups = lists.failureGroups;
    session.sectionTitles = T::sectionTitles(payload);
    session.actionButtons = lists.actionButtons;
    session.targetDirectoryPaths = lists.targetDirectoryPaths;
    session.undoOperations = lists.undoOperations;
    session.batchItems = lists.batchItems;
    m_fileTaskSessions.insert(session.sessionID, session);
    publishFileTaskSnapshot(session, CompressionTaskPhase::started);
    return session.sessionID;
}

void PluginAPI::changeFileTask(const QString& sessionID, const QVariantMap& payload, CompressionTaskPhase phase)
{
    namespace T = PluginFileTasks;
    auto it = m_fileTaskSessions.find(sessionID);
    if (it == m_fileTaskSessions.end()) return;
    PluginFileTaskSession session = *it;
    if (auto v = T::text(payload, "fileName")) session.fileName = *v;
    if (auto v = T::text(payload, "headlineText")) session.headlineText = *v;
    if (auto v = T::text(payload, "detailText")) session.detailText = *v;
    if (auto v = T::integer(payload, "totalCount")) session.totalCount = std::max<qint64>(*v, 1);
    if (auto v = T::integer(payload, "completedCount")) session.completedCount = std::max<qint64>(*v, 0);
    if (auto v = T::integer(payload, "skippedCount")) session.skippedCount = std::max<qint64>(*v, 0);
    if (auto v = optionalDouble(payload.value(QStringLiteral("progress")))) session.progress = T::clampedProgress(*v);
    // A list is replaced only by a usable, non-empty one: a list cannot be cleared.
    T::Lists lists(payload);
    auto replace = [](auto& field, auto& list) {
        if (!list.isEmpty()) field = std::move(list);
    };
    replace(session.activityLogs, lists.activityLogs);
    replace(session.activityEntries, lists.activityEntries);
    replace(session.summaryChips, lists.summaryChips);
    replace(session.failureGroups, lists.failureGroups);
    replace(session.actionButtons, lists.actionButtons);
    replace(session.targetDirectoryPaths, lists.targetDirectoryPaths);
    replace(session.undoOperations, lists.undoOperations);
    replace(session.batchItems, lists.batchItems);
    if (payload.value(QStringLiteral("sectionTitles")).typeId() == QMetaType::QVariantMap)
        session.sectionTitles = T::sectionTitles(payload);
    if (phase == CompressionTaskPhase::completed || phase == CompressionTaskPhase::failed) session.progress = 1.0;
    *it = session;
    publishFileTaskSnapshot(session, phase);
}

void PluginAPI::updateFileTask(const QString& sessionID, const QVariantMap& payload)
{
    changeFileTask(sessionID, payload, CompressionTaskPhase::progress);
}

void PluginAPI::finishFileTask(const QString& sessionID, const QVariantMap& payload)
{
    changeFileTask(sessionID, payload, CompressionTaskPhase::completed);
}

void PluginAPI::failFileTask(const QString& sessionID, const QVariantMap& payload)
{
    changeFileTask(sessionID, payload, CompressionTaskPhase::failed);
}

std::optional<PluginFileTaskSession> PluginAPI::fileTaskSession(const QString& sessionID) const
{
    auto it = m_fileTaskSessions.constFind(sessionID);
    if (it == m_fileTaskSessions.constEnd()) return std::nullopt;
    return *it;
}

void PluginAPI::publishFileTaskSnapshot(const PluginFileTaskSession& session, CompressionTaskPhase phase) const
{
    auto event = std::make_shared<CompressionTaskEvent>();
    event->interactionID = session.interactionID;
    event->actionIdentifier = session.actionIdentifier;
    event->kind = CompressionTaskKind::fileOperation;
    event->phase = phase;
    event->progress = PluginFileTasks::clampedProgress(session.progress);
    event->fileName = session.fileName;
    event->headlineText = session.headlineText;
    event->detailText = session.detailText;
    event->totalCount = std::max<qint64>(session.totalCount, 1);
    event->completedCount = std::max<qint64>(std::min(session.completedCount, session.totalCount), 0);
    event->skippedCount = std::max<qint64>(session.skippedCount, 0);
    if (phase == CompressionTaskPhase::failed) event->errorMessage = session.detailText;
    event->activityLogs = session.activityLogs;
    event->activityEntries = session.activityEntries;
    event->summaryChips = session.summaryChips;
    event->failureGroups = session.failureGroups;
    event->sectionTitles = session.sectionTitles;
    event->actionButtons = session.actionButtons;
    event->targetDirectoryPaths = session.targetDirectoryPaths;
    event->undoOperations = session.undoOperations;
    event->batchItems = session.batchItems;
    // The card's undo takes back only this plug-in's own moves.
    event->pluginIdentifier = m_pluginIdentifier;
    postCompressionTaskDidChange(event);
}
