#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <qcoro/qcorotask.h>

#include "foundation/QuivyxError.h"

// Runs the scripts plug-ins bring and the core module asks for. Shell scripts run through
// /bin/zsh (else /bin/sh). A parameter never becomes part of the script's code: each "{key}" is
// turned, in one pass over the script, into a quoted reference to an environment variable that
// carries the value. There is no AppleScript engine on this system: those runs fail.
class ScriptingEngine {
public:
    using Parameters = QMap<QString, QString>;

    // Told of each shell started in a process group of its own, so that its owner can end the
    // whole group (the shell and what it started) when the owner goes away.
    class ProcessGroupTracker {
    public:
        virtual ~ProcessGroupTracker() = default;
        virtual void started(int processGroup) = 0;
        virtual void ended(int processGroup) = 0;
    };

    // The script with every "{key}" of a parameter replaced by "${QUIVYX_PARAM_n}" in double
    // quotes (inside single quotes the quotes are closed around it), and the variables to set.
    struct FilledScript {
        QString text;
        QMap<QString, QString> environment;
    };
    static FilledScript fillShellPlaceholders(const QString& script, const Parameters& parameters);

    static QString shellPath();

    // Absent: the engine cannot run AppleScript here.
    std::optional<QString> runAppleScript(const QString& source, const Parameters& parameters);
    // Standard output and standard error together, read to the end of the pipe, trimmed; absent
    // when the shell cannot start or the output is not UTF-8. The exit status is not looked at.
    // With a tracker the shell runs in a process group of its own.
    std::optional<QString> runShellScript(const QString& script, const Parameters& parameters,
                                          ProcessGroupTracker* tracker = nullptr);
    // Always fails: no user AppleScript tasks here.
    QCoro::Task<std::optional<QString>> runUserAppleScriptTask(QUrl scriptURL, Parameters parameters);
};

class ScriptingUnavailableError : public QuivyxError {
public:
    ScriptingUnavailableError()
        : QuivyxError(QStringLiteral("ScriptingEngine"), 1,
                      QStringLiteral("AppleScript is not available on this system."))
    {}
};

// The folder from which user scripts of plug-ins run: "scripts" in the shared container.
class ScriptInstaller {
public:
    static ScriptInstaller& shared();
    std::optional<QUrl> applicationScriptsDirectory() const;
};
