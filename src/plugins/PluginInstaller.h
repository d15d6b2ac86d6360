#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "feedback/NotificationManager.h"
#include "plugins/PluginReviewPanel.h"
#include "plugins/model/PluginInstallationOutcome.h"

class PluginManager;

// Brings plug-in packages ("quivyxx") and sealed source documents ("quivyxxs") into the plug-ins
// folder. Every completion runs on the main thread, once. A package is copied beside its final
// name and renamed into place; older packages of the same plug-in are set aside and only deleted
// once the new package has loaded, else they come back and the installation fails.
class PluginInstaller {
public:
    using Completion = std::function<void(const PluginInstallationOutcome&)>;
    // Shows the review panel and reports the decision (true: install).
    using ReviewPresenter =
        std::function<void(const PluginReviewRequest& request, QWidget* window, std::function<void(bool)> decision)>;

    static PluginInstaller& shared();
    explicit PluginInstaller(PluginManager& manager);

    // The file chooser of the plug-ins page.
    void selectAndInstall(QWidget* window, Completion completion);
    // By extension. Source documents are always reviewed first; packages when `reviewPackage` is
    // set (files opened with the application from elsewhere).
    void installFile(const QUrl& url, QWidget* window, std::function<void()> preparationDidFinish,
                     Completion completion, bool reviewPackage = false);
    // Any thread.
    void installPackage(const QUrl& url, Completion completion);
    void installSourceData(const QByteArray& data, const QString& name, QWidget* window,
                           std::function<void()> preparationDidFinish, Completion completion);

    // For the shell's hook of plug-in files opened with the application: reviewed first, the
    // outcome shown as feedback.
    void installOpenedFile(const QString& path);

    static std::optional<NotificationManager::FeedbackRequest> outcomeNotification(
        const PluginInstallationOutcome& outcome, std::optional<NotificationPosition> position = {},
        QWidget* sourceWindow = nullptr);
    // "Failed to parse manifest.json: " and where and why.
    static QString readableManifestDecodingMessage(const DecodingError& error);
    static QString failureMessage(std::exception_ptr failure);

    // Tests replace the panel.
    void setReviewPresenter(ReviewPresenter presenter) { m_reviewPresenter = std::move(presenter); }

private:
    struct Staged;
    struct PreparedArtifact;
    // Copies the package into the plug-ins folder and reads only that copy; with a checksum, the
    // copy must be exactly the reviewed bytes.
    static Staged stagePackage(const QUrl& url, const std::optional<QString>& checksum);
    void installVerifiedPackage(const QUrl& url, std::optional<QString> checksum, Completion completion);
    // Whether the reviewed plug-in replaces an installed one: its version and the permissions added.
    void describeInstalledVersion(PluginReviewRequest& request) const;
    void finishInstall(const Staged& staged, const Completion& completion);
    static void restore(const Staged& staged);
    static PreparedArtifact prepareSourceArtifact(const QUrl& url);
    void review(const PluginReviewRequest& request, QWidget* window, std::function<void(bool)> decision);
    void reviewPackage(const QUrl& url, QWidget* window, std::function<void()> preparationDidFinish,
                       Completion completion);

    PluginManager& m_manager;
    ReviewPresenter m_reviewPresenter;
};
