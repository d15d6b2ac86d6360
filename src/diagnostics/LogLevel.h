#pragma once

#include <QString>

#include <optional>

// The level of one log record. The text is both the display form and the stored form.
enum class LogLevel { debug, info, warning, error, private_ };

QString toString(LogLevel level);
// Exact, case-sensitive match of one of the five texts; anything else is no level.
std::optional<LogLevel> logLevelFromString(const QString& text);

size_t qHash(LogLevel level, size_t seed = 0) noexcept;
