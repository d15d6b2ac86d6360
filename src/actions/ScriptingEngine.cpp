#include "actions/ScriptingEngine.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include "foundation/AppGroupContainer.h"

ScriptingEngine::FilledScript ScriptingEngine::fillShellPlaceholders(const QString& script, const Parameters& parameters)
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
                if (end < script.size() && script[end] == QLatin1Char('}')
                    && QStringView(script).mid(i + 1, key.size()) == key) {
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
            if (replaced)
                continue;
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
    return QFileInfo(QStringLiteral("/bin/zsh")).isExecutable() ? QStringLiteral("/bin/zsh") : QStringLiteral("/bin/sh");
}

std::optional<QString> ScriptingEngine::runAppleScript(const QString&, const Parameters&)
{
    return std::nullopt;
}

std::optional<QString> ScriptingEngine::runShellScript(const QString& script, const Parameters& parameters)
{
    const FilledScript filled = fillShellPlaceholders(script, parameters);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = filled.environment.cbegin(); it != filled.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(shellPath(), {QStringLiteral("-c"), filled.text});
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.closeWriteChannel();
    QByteArray output;
    // Read to the end (a background child that keeps the pipe open holds us until it ends).
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(-1);
        output += process.readAll();
        if (process.state() == QProcess::NotRunning) {
            output += process.readAll();
            break;
        }
    }
    process.waitForFinished(-1);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text.trimmed();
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
