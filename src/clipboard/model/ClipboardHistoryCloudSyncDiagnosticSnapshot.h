#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "clipboard/model/ClipboardHistoryLocalSyncDiagnosticsSnapshot.h"

// The clipboard history cloud sync service's view of itself, taken for the sync check-up and the
// preferences page's status row.
struct ClipboardHistoryCloudSyncDiagnosticSnapshot {
    QDateTime capturedAt;
    QString backendDescription;
    QString containerDescription;
    QString zoneName;
    QString minimumSupportedSystem;
    bool isSupportedOnCurrentSystem = false;
    bool isStarted = false;
    bool isSyncing = false;
    bool hasDeferredSync = false;
    bool isEngineEventActive = false;
    std::optional<QString> activeSyncReason;
    std::optional<QString> activeSyncPhase;
    std::optional<QString> activeEngineEventPhase;
    std::optional<qint64> activeSyncAgeSeconds;
    std::optional<qint64> lastSuccessfulSyncAgeSeconds;
    std::optional<qint64> lastSuccessfulSendAgeSeconds;
    std::optional<qint64> lastSuccessfulFetchAgeSeconds;
    std::optional<qint64> lastRemoteNotificationAgeSeconds;
    std::optional<qint64> lastFailedSyncAgeSeconds;
    std::optional<QString> lastSyncError;
    std::optional<QString> lastEngineEvent;
    QString subscriptionID;
    qint64 enginePendingRecordZoneChangeCount = 0;
    qint64 enginePendingDatabaseChangeCount = 0;
    qint64 engineUnfetchedZoneCount = 0;
    bool cloudSyncEnabled = false;
    bool clipboardHistorySyncRequested = false;
    bool clipboardHistorySyncEnabled = false;
    bool processHasCloudKitEntitlement = false;
    QString accountStatus;  // "available" when the account can be used
    qint64 accountStatusRawValue = -1;
    std::optional<QString> accountStatusError;
    bool canDerivePayloadKey = false;
    ClipboardHistoryLocalSyncDiagnosticsSnapshot local;

    bool operator==(const ClipboardHistoryCloudSyncDiagnosticSnapshot&) const = default;
};
