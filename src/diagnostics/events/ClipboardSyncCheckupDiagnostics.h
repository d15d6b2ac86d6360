#pragma once

#include <QString>
#include <QStringList>

#include "clipboard/model/ClipboardHistoryCloudSyncDiagnosticSnapshot.h"
#include "clipboard/model/ClipboardHistorySyncBackfillResult.h"

// The events that frame one clipboard iCloud check-up and report what its snapshots and its repair
// step found. All carry the check-up's operation identifier and the program as source.
class ClipboardSyncCheckupDiagnostics {
public:
    // "clip-sync-" and the first 8 characters of a new upper-case UUID.
    static QString makeOperationID();

    static void checkupStart(const QString& operationID, const QString& reason);
    // The conditional lines after the service's two summary lines of one snapshot, in order:
    // unsupported reason, account-status error, last-sync error, latest outbox error.
    static void snapshotFindings(const QString& operationID, const QString& phase,
                                 const ClipboardHistoryCloudSyncDiagnosticSnapshot& snapshot);
    static void repairBackfill(const QString& operationID, const ClipboardHistorySyncBackfillResult& result);
    static void checkupEnd(const QString& operationID, const QString& reason);

    static QString checkupStartMessage(const QString& reason);
    static QString checkupEndMessage(const QString& reason);
    // The messages snapshotFindings records, in order.
    static QStringList snapshotFindingMessages(const QString& phase,
                                               const ClipboardHistoryCloudSyncDiagnosticSnapshot& snapshot);
    static QString repairBackfillMessage(const ClipboardHistorySyncBackfillResult& result);
};
