#include "plugins/PluginInstaller.h"

#include "appconfig/AppConfigManager.h"
#include "feedback/FeedbackStyle.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Uuid.h"
#include "access/PrivateTemporaryFileWriter.h"
#include "access/PrivateTemporaryFolder.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginPackageUnpacker.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/QuivyxSourceError.h"
#include "plugins/format/ZipReader.h"
#include "plugins/model/PluginManifestCoding.h"
#include "settings/PreferencesManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PluginInstallerSteps {

// The installer's own failure, thrown inside a step.
struct Failure {
    InstallationError error;
};

const QString errorTitle()
{
    return localized("Installation Error");
}

PluginInstallationOutcome failure(const QString& message)
{
    return PluginInstallationOutcome::failed({errorTitle(), message});
}

void runInBackground(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

QString hiddenSibling(const QString& folder, const QString& name, const char* purpose)
{
    return QDir(folder).filePath(QStringLiteral(".%1.%2-%3").arg(name, QLatin1String(purpose), Uuid::makeLower()));
}

bool renamePath(const QString& from, const QString& to, unsigned flags = 0)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       flags) == 0;
}

std::optional<PluginManifest> manifestOfPackage(const QString& path)
{
    try {
        const ZipReader reader(QUrl::fromLocalFile(path));
        const auto entry = PluginManager::findManifestEntry(reader);
        if (!entry) return std::nullopt;
        return PluginManifest::fromJsonData(reader.extractData(*entry, QuivyxSourceLimits::standard.maximumEntryBytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An installed package is named after its identifier: a file name chosen by whoever made the
// file can never take another plug-in's place.
QString packageFileName(const QString& identifier)
{
    return identifier + QStringLiteral(".quivyxx");
}

QString identifierMessage(const QString& identifier)
{
    return localizedFormat("The plugin identifier “%1” is not valid. Use only letters, digits, “.”, “-” and “_”, "
                           "with no leading dot and no empty part.",
                           {identifier});
}

// A folder of our own (0700) in the private temporary folder for one installation's files.
QString privateWorkFolder()
{
    const std::optional<QString> base = PrivateTemporaryFolder::folder(QStringLiteral("plugin-installs"));
    const std::optional<QString> own = base ? PrivateTemporaryFolder::makeUniqueSubfolder(*base) : std::nullopt;
    if (!own) throw QuivyxError(localized("The temporary folder couldn’t be created."));
    return *own;
}

// The user's file read once into a private file (0600): what is reviewed and installed is this
// copy, whatever happens to the original meanwhile.
struct Snapshot {
    QString folder;
    QString path;
    QString checksum;
};

Snapshot snapshotFile(const QUrl& url, const QString& fileName, qint64 maximumBytes)
{
    const QString source = url.toLocalFile();
    const QString unreadable = localizedFormat("The file “%1” couldn’t be opened.", {QFileInfo(source).fileName()});
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw QuivyxError(unreadable);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw QuivyxError(unreadable);
    }
    Snapshot snapshot;
    snapshot.folder = privateWorkFolder();
    std::unique_ptr<PrivateTemporaryFileWriter> writer = PrivateTemporaryFileWriter::create(snapshot.folder, maximumBytes);
    bool ok = writer != nullptr;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writer->append(QByteArray::fromRawData(buffer, n));
    }
    ::close(fd);
    const bool tooLarge = writer && writer->limitExceeded();
    const std::optional<QUrl> committed = ok ? writer->commit(fileName) : std::nullopt;
    const std::optional<QString> checksum =
        committed ? PluginPackageUnpacker::fileChecksum(committed->toLocalFile()) : std::nullopt;
    if (!checksum) {
        writer.reset();
        QDir(snapshot.folder).removeRecursively();
        if (tooLarge) throw QuivyxError(localized("The plugin package is too large."));
        throw QuivyxError(unreadable);
    }
    snapshot.path = committed->toLocalFile();
    snapshot.checksum = *checksum;
    return snapshot;
}

QString summary(const QMap<QString, QByteArray>& files)
{
    qint64 bytes = 0;
    for (const QByteArray& content : files) bytes += content.size();
    return localizedFormat("%1 files · %2", {QString::number(files.size()), FeedbackStyle::byteCount(bytes)});
}

}  // namespace PluginInstallerSteps

struct PluginInstaller::Staged {
    PluginManifest manifest;
    QString workFolder;  // the private copy that was installed, removed at the end
    QString destination;
    // Set-aside packages and where they came from; the destination's former file among them.
    QList<std::pair<QString, QString>> setAside;
    bool destinationExisted = false;
};

struct PluginInstaller::PreparedArtifact {
    QString packagePath;
    QString temporaryFolder;
    QString checksum;
    PluginManifest manifest;
    QuivyxSourcePackage source;
};

PluginInstaller& PluginInstaller::shared()
{
    static PluginInstaller* instance = new PluginInstaller(PluginManager::shared());
    return *instance;
}

PluginInstaller::PluginInstaller(PluginManager& manager) : m_manager(manager) {}

// What the user reads when staging or reviewing a package failed; another kind of exception goes on.
QString PluginInstaller::failureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DecodingError& e) {
        return readableManifestDecodingMessage(e);
    } catch (const PluginInstallerSteps::Failure& f) {
        return localizedDescription(f.error);
    } catch (const QuivyxCore::ZipReaderError& e) {
        return e.description();
    } catch (const QuivyxError& e) {
        return e.description;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString PluginInstaller::readableManifestDecodingMessage(const DecodingError& error)
{
    const auto* located = dynamic_cast<const ManifestDecodingError*>(&error);
    const QString path = located ? located->codingPath.join(QLatin1Char('.')) : QString();
    const QString type = located ? located->expectedType : QString();
    QString sentence;
    switch (error.kind) {
    case DecodingError::TypeMismatch:
        sentence = QStringLiteral("Type mismatch for key '%1'. Expected %2.").arg(path, type);
        break;
    case DecodingError::ValueNotFound:
        sentence = QStringLiteral("Value not found for key '%1'. Expected a value of type %2.").arg(path, type);
        break;
    case DecodingError::KeyNotFound:
        sentence =
            QStringLiteral("Required key '%1' not found at path '%2'.").arg(located ? located->key : QString(), path);
        break;
    case DecodingError::DataCorrupted: sentence = QStringLiteral("Data is corrupted. ") + error.description; break;
    default: sentence = QStringLiteral("An unknown decoding error occurred."); break;
    }
    return localized("Failed to parse manifest.json: ") + sentence;
}

std::optional<NotificationManager::FeedbackRequest> PluginInstaller::outcomeNotification(
    const PluginInstallationOutcome& outcome, std::optional<NotificationPosition> position, QWidget* sourceWindow)
{
    NotificationManager::FeedbackRequest request;
    request.position = position;
    request.sourceWindow = sourceWindow;
    switch (outcome.kind) {
    case PluginInstallationOutcome::Kind::success:
        request.message = localizedFormat("Plugin '%1' installed successfully.", {outcome.success->pluginDisplayName});
        request.severity = NotificationManager::FeedbackSeverity::success;
        request.duration = 3.2;
        return request;
    case PluginInstallationOutcome::Kind::failure:
        request.title = outcome.failure->title;
        request.message = outcome.failure->message;
        request.severity = NotificationManager::FeedbackSeverity::error;
        return request;
    case PluginInstallationOutcome::Kind::cancelled: return std::nullopt;
    }
    return std::nullopt;
}

void PluginInstaller::installOpenedFile(const QString& path)
{
    installFile(
        QUrl::fromLocalFile(path), QApplication::activeWindow(), {},
        [](const PluginInstallationOutcome& outcome) {
            if (const auto request = outcomeNotification(outcome))
                NotificationManager::shared().presentFeedback(*request);
        },
        true);
}

void PluginInstaller::selectAndInstall(QWidget* window, Completion completion)
{
    if (!MainQueue::isCurrent()) {
        MainQueue::async(
            [this, window = QPointer<QWidget>(window), completion] { selectAndInstall(window, completion); });
        return;
    }
    auto* dialog = new QFileDialog(window, localized("Select Quivyx Plugin"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(localized("Quivyx Plugins") + QStringLiteral(" (*.quivyxx *.quivyxxs)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window && window->isVisible() ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [this, dialog, window = QPointer<QWidget>(window), completion](int result) {
                         if (result != QDialog::Accepted) return completion(PluginInstallationOutcome::cancelled());
                         const QStringList files = dialog->selectedFiles();
                         if (files.isEmpty())
                             return completion(PluginInstallerSteps::failure(
                                 localized("Could not get the path of the selected file.")));
                         installFile(QUrl::fromLocalFile(files.first()), window, {}, completion);
                     });
    dialog->open();
}

void PluginInstaller::installFile(const QUrl& url, QWidget* window, std::function<void()> preparationDidFinish,
                                  Completion completion, bool reviewPackage)
{
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    const auto prepared = [preparationDidFinish] {
        if (preparationDidFinish) preparationDidFinish();
    };
    if (extension == QLatin1String("quivyxx")) {
        if (reviewPackage) return this->reviewPackage(url, window, preparationDidFinish, completion);
        prepared();
        return installPackage(url, completion);
    }
    if (extension != QLatin1String("quivyxxs")) {
        prepared();
        return completion(PluginInstallerSteps::failure(localized("Unsupported plugin file type.")));
    }
    QPointer<QWidget> anchor(window);
    PluginInstallerSteps::runInBackground([this, url, anchor, prepared, completion] {
        std::optional<PreparedArtifact> artifact;
        QString message;
        try {
            artifact = prepareSourceArtifact(url);
        } catch (const PluginInstallerSteps::Failure& f) {
            message = localizedDescription(f.error);
        } catch (const QuivyxError& e) {
            message = e.description;
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        MainQueue::async([this, artifact, message, anchor, prepared, completion] {
            prepared();
            if (!artifact) return completion(PluginInstallerSteps::failure(message));
            PluginReviewRequest request;
            request.manifest = artifact->manifest;
            request.stateLabel = localized("Sealed");
            request.filesSummary = PluginInstallerSteps::summary(artifact->source.files);
            describeInstalledVersion(request);
            review(request, anchor, [this, artifact = *artifact, completion](bool install) {
                if (!install) {
                    QDir(artifact.temporaryFolder).removeRecursively();
                    return completion(PluginInstallationOutcome::cancelled());
                }
                installVerifiedPackage(
                    QUrl::fromLocalFile(artifact.packagePath), artifact.checksum,
                    [folder = artifact.temporaryFolder, completion](const PluginInstallationOutcome& outcome) {
                        QDir(folder).removeRecursively();
                        completion(outcome);
                    });
            });
        });
    });
}

void PluginInstaller::reviewPackage(const QUrl& url, QWidget* window, std::function<void()> preparationDidFinish,
                                    Completion completion)
{
    QPointer<QWidget> anchor(window);
    PluginInstallerSteps::runInBackground([this, url, anchor, preparationDidFinish, completion] {
        std::optional<PluginReviewRequest> request;
        std::optional<PluginInstallerSteps::Snapshot> snapshot;
        QString message;
        // The review reads a private copy; what cannot be reviewed is not installed.
        try {
            snapshot = PluginInstallerSteps::snapshotFile(url, QStringLiteral("package.quivyxx"),
                                                          QuivyxSourceLimits::standard.maximumSourceBytes);
            const ZipReader reader(QUrl::fromLocalFile(snapshot->path));
            const auto entry = PluginManager::findManifestEntry(reader);
            if (!entry) throw PluginInstallerSteps::Failure{InstallationError::missingManifest};
            const PluginManifest manifest = PluginManifest::fromJsonData(
                reader.extractData(*entry, QuivyxSourceLimits::standard.maximumEntryBytes));
            if (!PluginManifest::isSafeIdentifier(manifest.identifier))
                throw QuivyxError(PluginInstallerSteps::identifierMessage(manifest.identifier));
            qint64 files = 0;
            qint64 bytes = 0;
            for (const auto& e : reader.entries()) {
                if (e.path.endsWith(QLatin1Char('/'))) continue;
                ++files;
                bytes += e.uncompressedSize;
            }
            request.emplace();
            request->manifest = manifest;
            request->stateLabel = localized("Package");
            request->filesSummary =
                localizedFormat("%1 files · %2", {QString::number(files), FeedbackStyle::byteCount(bytes)});
        } catch (...) {
            message = failureMessage(std::current_exception());
        }
        if (!request && snapshot) QDir(snapshot->folder).removeRecursively();
        MainQueue::async([this, snapshot, anchor, request, message, preparationDidFinish, completion] {
            if (preparationDidFinish) preparationDidFinish();
            if (!request)
                return completion(
                    PluginInstallerSteps::failure(localizedFormat("Plugin installation failed: %1", {message})));
            PluginReviewRequest shown = *request;
            describeInstalledVersion(shown);
            review(shown, anchor, [this, snapshot = *snapshot, completion](bool install) {
                if (!install) {
                    QDir(snapshot.folder).removeRecursively();
                    return completion(PluginInstallationOutcome::cancelled());
                }
                installVerifiedPackage(QUrl::fromLocalFile(snapshot.path), snapshot.checksum,
                                       [folder = snapshot.folder, completion](const PluginInstallationOutcome& outcome) {
                                           QDir(folder).removeRecursively();
                                           completion(outcome);
                                       });
            });
        });
    });
}

void PluginInstaller::describeInstalledVersion(PluginReviewRequest& request) const
{
    const PluginPtr installed = m_manager.plugin(request.manifest.identifier);
    if (!installed) return;
    request.installedName = installed->manifest.name.localizedValue();
    request.installedVersion = installed->manifest.version;
    const QList<PluginPermission> before = installed->manifest.permissions.value_or(QList<PluginPermission>{});
    for (const PluginPermission permission : request.manifest.permissions.value_or(QList<PluginPermission>{}))
        if (!before.contains(permission) && !request.addedPermissions.contains(permission))
            request.addedPermissions << permission;
}

void PluginInstaller::review(const PluginReviewRequest& request, QWidget* window, std::function<void(bool)> decision)
{
    if (m_reviewPresenter) return m_reviewPresenter(request, window, std::move(decision));
    auto* panel = new PluginReviewPanel(request, window, std::move(decision));
    panel->open();
}

void PluginInstaller::installPackage(const QUrl& url, Completion completion)
{
    installVerifiedPackage(url, std::nullopt, std::move(completion));
}

void PluginInstaller::installVerifiedPackage(const QUrl& url, std::optional<QString> checksum, Completion completion)
{
    PluginInstallerSteps::runInBackground([this, url, checksum, completion] {
        std::optional<Staged> staged;
        QString message;
        try {
            staged = stagePackage(url, checksum);
        } catch (...) {
            message = failureMessage(std::current_exception());
        }
        MainQueue::async([this, staged, message, completion] {
            if (!staged)
                return completion(
                    PluginInstallerSteps::failure(localizedFormat("Plugin installation failed: %1", {message})));
            finishInstall(*staged, completion);
        });
    });
}

PluginInstaller::Staged PluginInstaller::stagePackage(const QUrl& url, const std::optional<QString>& checksum)
{
    const QString folder = sharedPluginsDirectoryURL().toLocalFile();
    if (!QDir().mkpath(folder)) throw PluginInstallerSteps::Failure{InstallationError::couldNotAccessPluginsDirectory};
    // Copied once; everything below reads the copy, which is what gets installed.
    const QString copy = PluginInstallerSteps::hiddenSibling(folder, QStringLiteral("package"), "installing");
    if (!QFile::copy(url.toLocalFile(), copy))
        throw QuivyxError(
            localizedFormat("The file “%1” couldn’t be copied.", {QFileInfo(url.toLocalFile()).fileName()}));
    Staged staged;
    try {
        if (checksum && PluginPackageUnpacker::fileChecksum(copy) != checksum)
            throw QuivyxError(localized("The plugin package changed after it was reviewed."));
        const ZipReader reader(QUrl::fromLocalFile(copy));
        const auto entry = PluginManager::findManifestEntry(reader);
        if (!entry) throw PluginInstallerSteps::Failure{InstallationError::missingManifest};
        staged.manifest =
            PluginManifest::fromJsonData(reader.extractData(*entry, QuivyxSourceLimits::standard.maximumEntryBytes));
        if (!PluginManifest::isSafeIdentifier(staged.manifest.identifier))
            throw QuivyxError(PluginInstallerSteps::identifierMessage(staged.manifest.identifier));
    } catch (...) {
        QFile::remove(copy);
        throw;
    }

    const QString name = PluginInstallerSteps::packageFileName(staged.manifest.identifier);
    staged.destination = QDir(folder).filePath(name);
    // A file of this name that holds another plug-in (renamed by hand) is never replaced.
    if (QFileInfo::exists(staged.destination)) {
        const auto present = PluginInstallerSteps::manifestOfPackage(staged.destination);
        if (present && present->identifier != staged.manifest.identifier) {
            QFile::remove(copy);
            throw QuivyxError(localizedFormat("“%1” holds another installed plugin (%2).", {name, present->identifier}));
        }
    }

    // Older packages of the plug-in step aside until the new one has loaded.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.quivyxx")}, QDir::Files);
    for (const QString& other : names) {
        if (other == name || !other.endsWith(QLatin1String(".quivyxx"))) continue;
        const auto manifest = PluginInstallerSteps::manifestOfPackage(QDir(folder).filePath(other));
        if (!manifest || manifest->identifier != staged.manifest.identifier) continue;
        const QString aside = PluginInstallerSteps::hiddenSibling(folder, other, "replaced");
        if (PluginInstallerSteps::renamePath(QDir(folder).filePath(other), aside))
            staged.setAside.append({aside, QDir(folder).filePath(other)});
    }
    // One rename puts the copy in place; the former file keeps the copy's hidden name.
    if (PluginInstallerSteps::renamePath(copy, staged.destination, RENAME_EXCHANGE)) {
        staged.destinationExisted = true;
        staged.setAside.append({copy, staged.destination});
    } else if (!PluginInstallerSteps::renamePath(copy, staged.destination)) {
        QFile::remove(copy);
        restore(staged);
        throw QuivyxError(localizedFormat("The file “%1” couldn’t be saved.", {name}));
    }
    return staged;
}

void PluginInstaller::restore(const Staged& staged)
{
    for (const auto& [aside, original] : staged.setAside) PluginInstallerSteps::renamePath(aside, original);
}

void PluginInstaller::finishInstall(const Staged& staged, const Completion& completion)
{
    m_manager.loadPlugins([this, staged, completion](const PluginList& plugins) {
        PluginPtr installed;
        for (const PluginPtr& plugin : plugins)
            if (plugin->packageURL.toLocalFile() == staged.destination) installed = plugin;
        if (!installed || installed->manifest.identifier != staged.manifest.identifier) {
            if (!staged.destinationExisted) QFile::remove(staged.destination);
            restore(staged);
            m_manager.loadPlugins();
            return completion(PluginInstallerSteps::failure(localizedFormat(
                "Plugin installation failed: %1", {localized("The plugin package could not be loaded.")})));
        }
        for (const auto& entry : staged.setAside) QFile::remove(entry.first);
        Plugin fresh;
        fresh.manifest = staged.manifest;
        const QStringList actionIdentifiers = fresh.actionIdentifiers();
        PreferencesManager::shared().setPluginEnabled(staged.manifest.identifier, actionIdentifiers, true);
        AppConfigManager::shared().updateToolbarActionsEverywhere(actionIdentifiers, {});
        completion(
            PluginInstallationOutcome::succeeded({staged.manifest.identifier, staged.manifest.name.localizedValue()}));
    });
}

PluginInstaller::PreparedArtifact PluginInstaller::prepareSourceArtifact(const QUrl& url)
{
    const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        throw QuivyxError(localizedFormat("The file “%1” couldn’t be opened.", {QFileInfo(file).fileName()}));
    if (file.size() > limits.maximumSourceBytes)
        throw QuivyxSourceError::sourceTooLarge(file.size(), limits.maximumSourceBytes);
    PreparedArtifact artifact;
    artifact.source = QuivyxSourceCodec::decode(file.readAll(), limits);
    if (artifact.source.header.documentState != QuivyxSourceDocumentState::sealed)
        throw PluginInstallerSteps::Failure{InstallationError::sourceMustBeSealed};
    const QString manifestPath = artifact.source.header.manifest.path;
    if (!artifact.source.files.contains(manifestPath)) throw QuivyxSourceError::missingManifest(manifestPath);
    try {
        artifact.manifest = PluginManifest::fromJsonData(artifact.source.files.value(manifestPath));
    } catch (const DecodingError& e) {
        throw QuivyxError(e.description);
    }
    if (!PluginManifest::isSafeIdentifier(artifact.manifest.identifier))
        throw QuivyxError(PluginInstallerSteps::identifierMessage(artifact.manifest.identifier));
    const QByteArray package = DeterministicZipWriter::makeArchive(artifact.source.files, limits);
    artifact.temporaryFolder = PluginInstallerSteps::privateWorkFolder();
    const std::optional<QUrl> written =
        PrivateTemporaryFolder::writeFile(artifact.temporaryFolder, QStringLiteral("package.quivyxx"), package);
    const std::optional<QString> checksum =
        written ? PluginPackageUnpacker::fileChecksum(written->toLocalFile()) : std::nullopt;
    if (!checksum) {
        QDir(artifact.temporaryFolder).removeRecursively();
        throw QuivyxError(localized("The plugin package couldn’t be written."));
    }
    artifact.packagePath = written->toLocalFile();
    artifact.checksum = *checksum;
    return artifact;
}

void PluginInstaller::installSourceData(const QByteArray& data, const QString& name, QWidget* window,
                                        std::function<void()> preparationDidFinish, Completion completion)
{
    const qint64 maximum = QuivyxSourceLimits::standard.maximumSourceBytes;
    if (data.size() > maximum) {
        const QString message = QuivyxSourceError::sourceTooLarge(data.size(), maximum).description;
        MainQueue::async([preparationDidFinish, completion, message] {
            if (preparationDidFinish) preparationDidFinish();
            completion(PluginInstallerSteps::failure(message));
        });
        return;
    }
    QPointer<QWidget> anchor(window);
    PluginInstallerSteps::runInBackground([this, data, name, anchor, preparationDidFinish, completion] {
        const QString suggested = QFileInfo(name).fileName();
        const QString fileName = suggested.toLower().endsWith(QLatin1String(".quivyxxs"))
                                     ? suggested
                                     : QStringLiteral("Selected Extension.quivyxxs");
        QString folder;
        QString path;
        bool written = false;
        try {
            folder = PluginInstallerSteps::privateWorkFolder();
            const std::optional<QUrl> file = PrivateTemporaryFolder::writeFile(folder, fileName, data);
            written = file.has_value();
            if (file) path = file->toLocalFile();
        } catch (const QuivyxError&) {}
        MainQueue::async([this, written, folder, path, anchor, preparationDidFinish, completion] {
            if (!written) {
                if (!folder.isEmpty()) QDir(folder).removeRecursively();
                if (preparationDidFinish) preparationDidFinish();
                return completion(PluginInstallerSteps::failure(localized("The source document couldn’t be saved.")));
            }
            installFile(QUrl::fromLocalFile(path), anchor, preparationDidFinish,
                        [folder, completion](const PluginInstallationOutcome& outcome) {
                            QDir(folder).removeRecursively();
                            completion(outcome);
                        });
        });
    });
}
