#include "diagnostics/LogLevel.h"

#include <QHash>

QString toString(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("DEBUG");
    case LogLevel::info: return QStringLiteral("INFO");
    case LogLevel::warning: return QStringLiteral("WARN");
    case LogLevel::error: return QStringLiteral("ERROR");
    case LogLevel::private_: return QStringLiteral("PRIVATE");
    }
    return QString();
}

std::optional<LogLevel> logLevelFromString(const QString& text)
{
    for (LogLevel level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::private_}) {
        if (toString(level) == text) return level;
    }
    return std::nullopt;
}

size_t qHash(LogLevel level, size_t seed) noexcept
{
    return ::qHash(toString(level), seed);
}
