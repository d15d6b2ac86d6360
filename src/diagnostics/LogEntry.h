#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "diagnostics/LogLevel.h"
#include "foundation/Json.h"

// One diagnostic record. A plain value: identified by `id` alone, which is never encoded.
struct LogEntry {
    QString id;  // upper-case UUID text
    QDateTime timestamp;
    LogLevel level = LogLevel::info;
    QString category;
    QString message;
    std::optional<QString> sourceApp;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> operationID;
    std::optional<QString> diagnosticSessionID;  // upper-case UUID text
    bool isUserVisible = true;
    QString function;
    QString file;
    qint64 line = 0;

    // Keys in the fixed order; absent optionals are left out, `id` is never written.
    OrderedJson toJson() const;
    // Strict: a missing or mistyped required key, or an unknown level text, fails the whole record.
    // The decoded record gets a new id.
    static std::optional<LogEntry> fromJson(const Json& json);
};
