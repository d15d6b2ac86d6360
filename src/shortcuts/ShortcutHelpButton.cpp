#include "shortcuts/ShortcutHelpButton.h"

#include <QVBoxLayout>

#include "foundation/Localization.h"
#include "shortcuts/ShortcutHelpPopoverView.h"
#include "shortcuts/ShortcutRecorder.h"

ShortcutHelpButton::ShortcutHelpButton(QWidget* parent)
    : KitButton(parent), helpText(ShortcutRecorder::defaultHelpText())
{
    setSymbol(QStringLiteral("info.circle"), 14, SymbolImages::Weight::regular, localized("Shortcut help"));
    setImagePosition(ImagePosition::imageOnly);
    layer().cornerRadius = 8;
    layerDidChange();
    setToolTip(localized("Shortcut recording help"));
    setFocusPolicy(Qt::NoFocus);
    applyTint();
    connect(this, &QAbstractButton::clicked, this, [this] { togglePopover(); });
}

ShortcutHelpButton::~ShortcutHelpButton()
{
    delete m_popover;
}

void ShortcutHelpButton::applyTint()
{
    setContentTintColor(isDarkAppearance(this) ? SystemColors::white(0.68) : SystemColors::rgb(77, 91, 112, 0.82));
}

void ShortcutHelpButton::viewDidChangeEffectiveAppearance()
{
    applyTint();
}

void ShortcutHelpButton::togglePopover()
{
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    delete m_popover;
    // A transient window: a click outside closes it. Rebuilt at every opening.
    auto* popover = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popover->setAttribute(Qt::WA_TranslucentBackground);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ShortcutHelpPopoverView(helpText, popover));
    popover->adjustSize();
    // The wrapping texts need their height for the fixed width.
    if (layout->hasHeightForWidth()) popover->resize(popover->width(), layout->totalHeightForWidth(popover->width()));
    // Above the button, centred on it (the maximum-Y edge), below it when there is no room.
    const QPoint buttonTop = mapToGlobal(QPoint(width() / 2, 0));
    QPoint at(buttonTop.x() - popover->width() / 2, buttonTop.y() - popover->height() - 6);
    if (at.y() < 0) at.setY(mapToGlobal(QPoint(0, height())).y() + 6);
    popover->move(at);
    m_popover = popover;
    popover->show();
}
