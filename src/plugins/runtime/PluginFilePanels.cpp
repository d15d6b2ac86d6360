#include "plugins/runtime/PluginFilePanels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QTreeView>

#include <memory>

#include "foundation/UniformTypes.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "ui/KitWindows.h"

namespace {

// Panel presentation: our floating windows drop to the normal level and the plug-in's interface
// windows stop closing on outside clicks, until restore() (or the end of the object).
class PluginPanelPresentation {
public:
    explicit PluginPanelPresentation(QString pluginIdentifier) : m_pluginIdentifier(std::move(pluginIdentifier))
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && KitWindows::isKeptAbove(window)) {
                KitWindows::setKeepAbove(window, false);
                m_lowered << window;
            }
        if (auto& handler = PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler)
            handler(m_pluginIdentifier, true);
        m_suppressing = true;
    }
    ~PluginPanelPresentation() { restore(); }
    void endSuppression()
    {
        if (!m_suppressing) return;
        m_suppressing = false;
        if (auto& handler = PluginRuntimeEnvironment::shared().outsideClickSuppressionHandler)
            handler(m_pluginIdentifier, false);
    }
    void restore()
    {
        endSuppression();
        for (const QPointer<QWidget>& window : std::exchange(m_lowered, {}))
            if (window) KitWindows::setKeepAbove(window, true);
    }

private:
    QString m_pluginIdentifier;
    QList<QPointer<QWidget>> m_lowered;
    bool m_suppressing = false;
};

// An open panel in which a folder can be chosen besides files: accepting with a folder selected
// takes the folder instead of opening it.
class PluginOpenDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool foldersChoosable = false;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (foldersChoosable && chosen.size() == 1 && QFileInfo(chosen.first()).isDir() &&
            fileMode() != QFileDialog::Directory) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

QStringList PluginFilePanels::mimeTypeFilters(const QStringList& contentTypes)
{
    QStringList filters;
    for (const QString& type : contentTypes) {
        if (type == UniformTypes::image) {
            for (const UniformTypes::Row& row : UniformTypes::table())
                if (row.mimeType.startsWith(QLatin1String("image/")) && !filters.contains(row.mimeType))
                    filters << row.mimeType;
            continue;
        }
        if (const std::optional<QString> mime = UniformTypes::mimeTypeForType(type); mime && !filters.contains(*mime))
            filters << *mime;
    }
    return filters;
}

std::optional<QStringList> PluginFilePanels::runOpenPanel(const PluginOpenPanelRequest& request)
{
    PluginOpenDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks, false);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    const bool foldersOnly = !request.canChooseFiles;
    if (foldersOnly) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.foldersChoosable = request.canChooseDirectories;
    }
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setWindowTitle(request.message);
    if (request.directoryPath) dialog.setDirectory(*request.directoryPath);
    const QStringList filters = mimeTypeFilters(request.allowedContentTypes);
    if (!filters.isEmpty()) dialog.setMimeTypeFilters(filters);
    if (foldersOnly && request.allowsMultipleSelection)
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);

    PluginPanelPresentation presentation(request.pluginIdentifier);
    if (request.activatesApplication) dialog.setAttribute(Qt::WA_ShowWithoutActivating, false);
    const int result = dialog.exec();
    presentation.endSuppression();
    if (result != QDialog::Accepted) return std::nullopt;
    QStringList chosen;
    for (const QString& path : dialog.selectedFiles())
        if (!path.isEmpty()) chosen << path;
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

void PluginFilePanels::beginSavePanel(const PluginSavePanelRequest& request,
                                      std::function<void(std::optional<QString>)> done)
{
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(request.message);
    dialog->selectFile(request.fileName);
    auto presentation = std::make_shared<PluginPanelPresentation>(request.pluginIdentifier);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, presentation, done = std::move(done)](int result) {
        std::optional<QString> path;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) path = dialog->selectedFiles().first();
        presentation->restore();
        if (done) done(path);
    });
    dialog->open();
}
