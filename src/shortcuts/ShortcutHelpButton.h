#pragma once

#include <QPointer>

#include "ui/KitButton.h"

class ShortcutHelpPopoverView;

// The information button at the right end of a recorder; a click opens a popover that explains
// what the recorder tells apart, a second click or a click elsewhere closes it.
class ShortcutHelpButton : public KitButton {
    Q_OBJECT
public:
    explicit ShortcutHelpButton(QWidget* parent = nullptr);
    ~ShortcutHelpButton() override;

    QString helpText;

    void togglePopover();
    // The popover while it is shown.
    QWidget* popover() const { return m_popover; }

protected:
    void viewDidChangeEffectiveAppearance() override;

private:
    void applyTint();
    QPointer<QWidget> m_popover;
};
