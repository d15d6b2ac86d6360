#pragma once

#include "core/EnumText.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace QuivyxCore {

// The core module's own copies of the log level and a reduced log record. Nothing in the
// application makes or reads them: core components report through DiagnosticLogBridge.
enum class LogLevel { debug, info, warning, error, private_ };

template <>
struct EnumTexts<LogLevel> {
    static constexpr std::array<std::pair<LogLevel, const char*>, 5> items{{
        {LogLevel::debug, "DEBUG"},
        {LogLevel::info, "INFO"},
        {LogLevel::warning, "WARN"},
        {LogLevel::error, "ERROR"},
        {LogLevel::private_, "PRIVATE"},
    }};
};

// Whose record it is.
enum class LogSource { frontmostApplication, ourApp };

// The core module's log manager: it holds no state and offers no operations.
class LogManager {
public:
    LogManager() = delete;
};

struct LogEntry {
    QString id;  // upper-case UUID text; new for every record made or decoded, never encoded
    QDateTime timestamp;
    LogLevel level = LogLevel::info;
    QString category;
    QString message;
    std::optional<QString> sourceApp;
    std::optional<QString> operationID;
    bool isUserVisible = true;
    QString function;
    QString file;
    qint64 line = 0;

    // The record's time as "HH:mm:ss.SSS" in the current time zone.
    QString timeText() const;

    OrderedJson toJson() const;
    // Strict: a missing or mistyped required key, or an unknown level text, throws DecodingError.
    static LogEntry fromJson(const Json& json, const QString& path = {});
};

}  // namespace QuivyxCore
