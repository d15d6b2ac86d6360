#include "diagnostics/events/ClipboardSyncCheckupDiagnostics.h"

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "foundation/Localization.h"
#include "foundation/Uuid.h"

using namespace DiagnosticFormat;

namespace {
constexpr const char* kSyncCheckupCategory = "ClipboardHistorySync";

template <typename F>
void logCheckup(const QString& operationID, F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), kSyncCheckupCategory, operationID, true);
}
}  // namespace

QString ClipboardSyncCheckupDiagnostics::makeOperationID()
{
    return QStringLiteral("clip-sync-") + Uuid::make().left(8);
}

QString ClipboardSyncCheckupDiagnostics::checkupStartMessage(const QString& reason)
{
    return QStringLiteral("CLIPBOARD-SYNC-CHECKUP start reason=") + reason;
}

QString ClipboardSyncCheckupDiagnostics::checkupEndMessage(const QString& reason)
{
    return QStringLiteral("CLIPBOARD-SYNC-CHECKUP end reason=") + reason;
}

QStringList ClipboardSyncCheckupDiagnostics::snapshotFindingMessages(
    const QString& phase, const ClipboardHistoryCloudSyncDiagnosticSnapshot& snapshot)
{
    QStringList messages;
    const QString cloud = QStringLiteral("CLIPBOARD-CLOUD-CHECK phase=") + phase;
    if (!snapshot.isSupportedOnCurrentSystem) {
        messages << cloud + QStringLiteral(" unsupportedReason=") +
                        oneLine(localized("Clipboard History iCloud Sync requires macOS 14 or later."));
    }
    if (snapshot.accountStatusError)
        messages << cloud + QStringLiteral(" accountStatusError=") + oneLine(*snapshot.accountStatusError);
    if (snapshot.lastSyncError)
        messages << cloud + QStringLiteral(" lastSyncError=") + oneLine(*snapshot.lastSyncError);
    if (snapshot.local.latestOutboxError) {
        messages << QStringLiteral("CLIPBOARD-LOCAL-CHECK phase=") + phase + QStringLiteral(" latestOutboxError=") +
                        oneLine(*snapshot.local.latestOutboxError);
    }
    return messages;
}

QString ClipboardSyncCheckupDiagnostics::repairBackfillMessage(const ClipboardHistorySyncBackfillResult& result)
{
    return QStringLiteral("CLIPBOARD-SYNC-CHECKUP repairBackfill didEnqueue=") + boolText(result.didEnqueue) +
           QStringLiteral(" itemUpserts=") + QString::number(result.itemUpsertCount) + QStringLiteral(" tagUpserts=") +
           QString::number(result.tagUpsertCount) + QStringLiteral(" outbox=") +
           QString::number(result.pendingOutboxCount);
}

void ClipboardSyncCheckupDiagnostics::checkupStart(const QString& operationID, const QString& reason)
{
    logCheckup(operationID, [=] { return checkupStartMessage(reason); });
}

void ClipboardSyncCheckupDiagnostics::snapshotFindings(const QString& operationID, const QString& phase,
                                                       const ClipboardHistoryCloudSyncDiagnosticSnapshot& snapshot)
{
    if (!DiagnosticRecording::shared().isActive()) return;
    for (const QString& message : snapshotFindingMessages(phase, snapshot))
        LogManager::logDiagnostic(message, kSyncCheckupCategory, operationID, true);
}

void ClipboardSyncCheckupDiagnostics::repairBackfill(const QString& operationID,
                                                     const ClipboardHistorySyncBackfillResult& result)
{
    logCheckup(operationID, [=] { return repairBackfillMessage(result); });
}

void ClipboardSyncCheckupDiagnostics::checkupEnd(const QString& operationID, const QString& reason)
{
    logCheckup(operationID, [=] { return checkupEndMessage(reason); });
}
