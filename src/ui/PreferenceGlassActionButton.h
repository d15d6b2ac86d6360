#pragma once

#include "ui/KitButton.h"
#include "ui/PreferencesGlassButtonChrome.h"

// A text button with a role, a hover highlight and a distinct disabled look.
class PreferenceGlassActionButton : public KitButton {
    Q_OBJECT
public:
    enum class Role { primary, secondary, destructive };
    explicit PreferenceGlassActionButton(Role role = Role::secondary, QWidget* parent = nullptr);

    Role role() const { return m_role; }
    QString title() const { return text(); }
    void setTitle(const QString& title);
    void updateAppearance();
    QSize sizeHint() const override;

protected:
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void hoverDidChange() override { updateAppearance(); }
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
};
