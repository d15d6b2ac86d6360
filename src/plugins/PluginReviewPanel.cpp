#include "plugins/PluginReviewPanel.h"

#include "foundation/Localization.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The panel shows the package's own texts: never read as rich text.
QLabel* reviewPanelLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString reviewPanelPermissionList(const QList<PluginPermission>& permissions)
{
    QStringList lines;
    for (const PluginPermission permission : permissions) lines << PluginPermissions::localizedDescription(permission);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

PluginReviewPanel::PluginReviewPanel(const PluginReviewRequest& request, QWidget* window,
                                     std::function<void(bool install)> decision)
    : QDialog(window)
{
    setWindowTitle(localized("Review Extension"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    resize(540, 620);

    auto* layout = new QVBoxLayout(this);
    auto* title = reviewPanelLabel(request.manifest.name.localizedValue(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    if (request.installedVersion) {
        layout->addWidget(reviewPanelLabel(
            localizedFormat("Update of %1 (installed %2)",
                            {request.installedName.value_or(request.manifest.identifier), *request.installedVersion}),
            this));
    }
    auto* description = reviewPanelLabel(request.manifest.description.localizedValue(), this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* form = new QFormLayout();
    form->addRow(reviewPanelLabel(localized("Author"), this), reviewPanelLabel(request.manifest.author, this));
    form->addRow(reviewPanelLabel(localized("Version"), this), reviewPanelLabel(request.manifest.version, this));
    form->addRow(reviewPanelLabel(localized("Source"), this), reviewPanelLabel(request.stateLabel, this));
    form->addRow(reviewPanelLabel(localized("Files"), this), reviewPanelLabel(request.filesSummary, this));
    const QString permissions =
        reviewPanelPermissionList(request.manifest.permissions.value_or(QList<PluginPermission>{}));
    if (!permissions.isEmpty()) {
        auto* list = reviewPanelLabel(permissions, this);
        list->setWordWrap(true);
        form->addRow(reviewPanelLabel(localized("Permissions"), this), list);
    }
    if (request.installedVersion) {
        auto* added = reviewPanelLabel(request.addedPermissions.isEmpty()
                                           ? localized("None")
                                           : reviewPanelPermissionList(request.addedPermissions),
                                       this);
        added->setWordWrap(true);
        form->addRow(reviewPanelLabel(localized("New permissions"), this), added);
    }
    layout->addLayout(form);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    m_installButton = buttons->addButton(localized("Install"), QDialogButtonBox::AcceptRole);
    m_installButton->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this,
            [decision = std::move(decision)](int result) { decision(result == QDialog::Accepted); });
}
