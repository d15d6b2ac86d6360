#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the user asked for on the command line. Help, version and usage errors are answered by
// the process itself, before it looks for a running instance.
struct CommandLine {
    enum class Request { Launch, Help, Version, UsageError };

    Request request = Request::Launch;
    // Text for the Services trigger; "-" reads standard input.
    std::optional<QString> serviceText;
    // Files to open, as given (resolved later against the launch's working folder).
    QStringList files;
    // The web engine's sandbox off (as it always is when run as root).
    bool noSandbox = false;
    // Test hook: opens the toolbar theme window during start-up.
    bool openToolbarTheme = false;
    // Why the line was refused (UsageError only).
    QString error;

    // arguments: without the program name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    static QString versionText();
};
