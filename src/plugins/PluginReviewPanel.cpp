#include "plugins/PluginReviewPanel.h"

#include "foundation/Localization.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto* title = new QLabel(request.manifest.name.localizedValue(), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* description = new QLabel(request.manifest.description.localizedValue(), this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* form = new QFormLayout();
    form->addRow(localized("Author"), new QLabel(request.manifest.author, this));
    form->addRow(localized("Version"), new QLabel(request.manifest.version, this));
    form->addRow(localized("Source"), new QLabel(request.stateLabel, this));
    form->addRow(localized("Files"), new QLabel(request.filesSummary, this));
    QStringList permissions;
    for (const PluginPermission permission : request.manifest.permissions.value_or(QList<PluginPermission>{}))
        permissions << PluginPermissions::localizedDescription(permission);
    if (!permissions.isEmpty()) {
        auto* list = new QLabel(permissions.join(QLatin1Char('\n')), this);
        list->setWordWrap(true);
        form->addRow(localized("Permissions"), list);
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
