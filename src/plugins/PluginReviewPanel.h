#pragma once

#include <QDialog>

#include <functional>
#include <optional>

#include "plugins/model/PluginManifest.h"

class QPushButton;

// What the user reviews before a plug-in is installed.
struct PluginReviewRequest {
    PluginManifest manifest;
    QString stateLabel;    // the "Source" row
    QString filesSummary;  // the "Files" row
    // Set when a plug-in with this identifier is installed: the review is of an update.
    std::optional<QString> installedName;
    std::optional<QString> installedVersion;
    QList<PluginPermission> addedPermissions;  // asked for now, not by the installed version
};

// The review panel: the plug-in's name, author, version, description and permissions, its
// source state and files, and Install / Cancel. Modal to its window and kept above it; the
// decision is reported once (Escape and closing count as Cancel).
class PluginReviewPanel : public QDialog {
    Q_OBJECT
public:
    PluginReviewPanel(const PluginReviewRequest& request, QWidget* window, std::function<void(bool install)> decision);

    QPushButton* installButton() const { return m_installButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    QPushButton* m_installButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
