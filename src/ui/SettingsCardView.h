#pragma once

#include "foundation/NotificationCenter.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/LayerWidget.h"

class QVBoxLayout;

// A glass card that stacks rows vertically. It follows Reduce Transparency by itself.
class SettingsCardView : public LayerWidget {
    Q_OBJECT
public:
    explicit SettingsCardView(QWidget* parent = nullptr);
    ~SettingsCardView() override;
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    QVBoxLayout* stackView() const { return m_stack; }
    QList<QWidget*> rows;
    // Adds a row, with the card's own hairline (inset 60 pt) before every row but the first.
    void addRow(QWidget* row);
    void updateLayer();

protected:
    virtual void setUp();
    virtual void observeAccessibilityDisplayOptions();
    void viewDidChangeEffectiveAppearance() override { updateLayer(); }

private:
    AdaptiveGlassEffectView* m_glassView;
    QVBoxLayout* m_stack;
    NotificationCenter::Token m_accessibilityDisplayOptionsObserver = 0;
};
