#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An open panel a plug-in call asks for.
struct PluginOpenPanelRequest {
    QString pluginIdentifier;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = false;
    bool activatesApplication = false;
    QString prompt;   // the default button's title
    QString message;  // shown in the panel
    std::optional<QString> directoryPath;
    QStringList allowedContentTypes;  // uniform types; empty: every file
};

// The save panel of saveLocalFile and exportFile.
struct PluginSavePanelRequest {
    QString pluginIdentifier;
    QString fileName;
    QString message;
};

// The panels on screen. Main thread only. While one is up our floating windows sit at the
// normal level (a panel must not open beneath them) and the plug-in's interface windows do not
// close on outside clicks; both are put back on every path.
namespace PluginFilePanels {
// Runs an open panel modally: the chosen paths, or none when cancelled.
std::optional<QStringList> runOpenPanel(const PluginOpenPanelRequest& request);
// Shows a save panel without a modal run; `done` gets the chosen path, or none.
void beginSavePanel(const PluginSavePanelRequest& request, std::function<void(std::optional<QString>)> done);
// The MIME types of the uniform types, for the panel's filter.
QStringList mimeTypeFilters(const QStringList& contentTypes);
}  // namespace PluginFilePanels
