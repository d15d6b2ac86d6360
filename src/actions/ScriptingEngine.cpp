#include "actions/ScriptingEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/AppGroupContainer.h"

ScriptingEngine::FilledScript ScriptingEngine::fillShellPlaceholders(const QString& script,
                                                                     const Parameters& parameters)
{
    // Keys are tried longest first, so "{ab}" is never cut short by a key "a" (no key can reach
    // into the text a value brings: values never enter the script at all).
    QStringList keys = parameters.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });

    FilledScript filled;
    QHash<QString, QString> variableOfKey;
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    qsizetype i = 0;
    while (i < script.size()) {
        const QChar c = script[i];
        if (c == QLatin1Char('{')) {
            bool replaced = false;
            for (const QString& key : keys) {
                const qsizetype end = i + 1 + key.size();
                if (end < script.size() && script[end] == QLatin1Char('}') &&
                    QStringView(script).mid(i + 1, key.size()) == key) {
                    QString variable = variableOfKey.value(key);
                    if (variable.isEmpty()) {
                        variable = QStringLiteral("QUIVYX_PARAM_%1").arg(variableOfKey.size());
                        variableOfKey.insert(key, variable);
                        filled.environment.insert(variable, parameters.value(key));
                    }
                    const QString reference = QStringLiteral("${%1}").arg(variable);
                    if (inSingleQuotes)
                        filled.text += QStringLiteral("'\"") + reference + QStringLiteral("\"'");
                    else if (inDoubleQuotes)
                        filled.text += reference;
                    else
                        filled.text += QLatin1Char('"') + reference + QLatin1Char('"');
                    i = end + 1;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        if (c == QLatin1Char('\\') && !inSingleQuotes && i + 1 < script.size()) {
            filled.text += c;
            filled.text += script[i + 1];
            i += 2;
            continue;
        }
        if (c == QLatin1Char('\'') && !inDoubleQuotes)
            inSingleQuotes = !inSingleQuotes;
        else if (c == QLatin1Char('"') && !inSingleQuotes)
            inDoubleQuotes = !inDoubleQuotes;
        filled.text += c;
        ++i;
    }
    return filled;
}

QString ScriptingEngine::shellPath()
{
    return QFileInfo(QStringLiteral("/bin/zsh")).isExecutable() ? QStringLiteral("/bin/zsh")
                                                                : QStringLiteral("/bin/sh");
}

std::optional<QString> ScriptingEngine::runAppleScript(const QString&, const Parameters&)
{
    return std::nullopt;
}

std::optional<QString> ScriptingEngine::runShellScript(const QString& script, const Parameters& parameters,
                                                       ProcessGroupTracker* tracker)
{
    const FilledScript filled = fillShellPlaceholders(script, parameters);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = filled.environment.cbegin(); it != filled.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    std::vector<QByteArray> environmentStrings;
    for (const QString& entry : environment.toStringList()) environmentStrings.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : environmentStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray shell = QFile::encodeName(shellPath());
    QByteArray dashC("-c");
    QByteArray text = filled.text.toUtf8();
    char* argv[] = {shell.data(), dashC.data(), text.data(), nullptr};

    // One pipe for standard output and standard error, read to its end: whatever the script
    // leaves running on it is waited for too.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (tracker) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, shell.constData(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    if (tracker) tracker->started(pid);
    QByteArray output;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (tracker) tracker->ended(pid);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(output);
    if (decoder.hasError()) return std::nullopt;
    return decoded.trimmed();
}

QCoro::Task<std::optional<QString>> ScriptingEngine::runUserAppleScriptTask(QUrl, Parameters)
{
    throw ScriptingUnavailableError();
    co_return std::nullopt;
}

ScriptInstaller& ScriptInstaller::shared()
{
    static ScriptInstaller installer;
    return installer;
}

std::optional<QUrl> ScriptInstaller::applicationScriptsDirectory() const
{
    return QUrl::fromLocalFile(sharedAppGroupContainerURL().toLocalFile() + QStringLiteral("scripts"));
}
