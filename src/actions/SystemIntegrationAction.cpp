#include "actions/SystemIntegrationAction.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "access/PrivateTemporaryFileWriter.h"
#include "actions/ScriptingEngine.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/BoundedRegularExpression.h"
#include "foundation/NotificationCenter.h"

namespace {
bool entryExists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
}  // namespace

QString SystemIntegrationAction::identifier() const
{
    return m_plugin->id() + QLatin1Char('.') + m_actionInfo.englishTitle();
}

QString SystemIntegrationAction::title() const
{
    return m_plugin->manifest.actions.size() > 1 ? m_actionInfo.title.localizedValue()
                                                 : m_plugin->manifest.name.localizedValue();
}

std::optional<QString> SystemIntegrationAction::iconName() const
{
    if (m_plugin->manifest.actions.size() > 1 && m_actionInfo.icon) return m_actionInfo.icon;
    return m_plugin->manifest.icon;
}

QString SystemIntegrationAction::actionDescription() const
{
    return m_actionInfo.description ? m_actionInfo.description->localizedValue()
                                    : m_plugin->manifest.description.localizedValue();
}

ActionAvailability SystemIntegrationAction::ruleAvailability(const PluginAction& action, const QString& selectedText)
{
    if (selectedText.isEmpty() || !action.rules || !action.rules->regex) return {true, false};
    const QRegularExpression pattern = boundedRegularExpression(*action.rules->regex);
    if (!pattern.isValid()) return {false, false};
    const bool matched = pattern.match(selectedText).hasMatch();
    return {matched, matched};
}

bool SystemIntegrationAction::checkShortcutInstalled(const QString& name)
{
    if (!PrivateTemporaryFileWriter::isSingleComponent(name)) return false;
    const QString folder = sharedAppGroupContainerURL().toLocalFile() + QStringLiteral("shortcuts");
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st;
    const bool found = ::fstatat(dir, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(st.st_mode) && (st.st_mode & 0111);
    ::close(dir);
    return found;
}

bool SystemIntegrationAction::installScriptFromPackage(const QString& fileName, const QString& folder) const
{
    if (!PrivateTemporaryFileWriter::isSingleComponent(fileName) || !m_plugin->readPackageEntry) return false;
    const std::optional<QByteArray> data = m_plugin->readPackageEntry(fileName);
    if (!data || !QDir().mkpath(folder)) return false;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    const int fd = ::openat(dir, QFile::encodeName(fileName).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ::close(dir);
    if (fd < 0) return false;
    qsizetype written = 0;
    bool ok = true;
    while (written < data->size()) {
        const ssize_t n = ::write(fd, data->constData() + written, size_t(data->size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    return ::close(fd) == 0 && ok;
}

QCoro::Task<void> SystemIntegrationAction::perform(ActionContext context)
{
    if (!m_actionInfo.appleScriptFile) co_return;
    if (m_actionInfo.requiredShortcut && !checkShortcutInstalled(*m_actionInfo.requiredShortcut)) {
        for (const RequiredShortcut& shortcut :
             m_plugin->manifest.requiredShortcuts.value_or(QList<RequiredShortcut>{})) {
            if (shortcut.name == *m_actionInfo.requiredShortcut) {
                QVariantMap info{{QStringLiteral("requiredShortcut"), QVariant::fromValue(shortcut)}};
                NotificationCenter::defaultCenter().post(
                    Notification{needsUserSetupNotification, m_plugin.get(), info});
                break;
            }
        }
        co_return;
    }
    const std::optional<QUrl> folder = ScriptInstaller::shared().applicationScriptsDirectory();
    if (!folder) co_return;
    const QString fileName = *m_actionInfo.appleScriptFile;
    if (!PrivateTemporaryFileWriter::isSingleComponent(fileName)) co_return;
    const QString path = folder->toLocalFile() + QLatin1Char('/') + fileName;
    if (!entryExists(path) && !installScriptFromPackage(fileName, folder->toLocalFile())) co_return;
    // Creating the user script task fails here: there is no AppleScript engine.
    ScriptingEngine engine;
    try {
        ScriptingEngine::Parameters parameters;
        parameters.insert(QStringLiteral("input"), context.selectedText);
        co_await engine.runUserAppleScriptTask(QUrl::fromLocalFile(path), parameters);
    } catch (...) {}
}

QCoro::Task<ActionAvailability> SystemIntegrationAction::isAvailable(ActionContext)
{
    // Its script can never run here: the action is never offered.
    co_return ActionAvailability{};
}
