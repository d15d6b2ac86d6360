#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/KitButton.h"

#include <QLabel>
#include <functional>

// Which parts a unified list row shows.
struct UnifiedListRowConfiguration {
    bool showSubtitle = true;
    bool showStatusIndicator = true;
    bool showConfigureButton = true;
    bool showDeleteButton = true;
    bool showDragHandle = true;
    bool isStatusToggleable = true;
    double rowHeight = 56;
    bool operator==(const UnifiedListRowConfiguration&) const = default;
};

// The row's status dot: green when enabled, red otherwise.
class UnifiedStatusIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit UnifiedStatusIndicatorView(QWidget* parent = nullptr);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabledState(bool on)
    {
        m_isEnabled = on;
        update();
    }
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isEnabled = false;
};

// A general row for preference lists: icon, title, status dot, configure, delete and a drag
// handle on a glass list-item surface; a transparent button over the leading part asks to toggle.
class UnifiedListRowView : public LayerWidget {
    Q_OBJECT
public:
    explicit UnifiedListRowView(QWidget* parent = nullptr);

    AdaptiveGlassEffectView* containerView() const { return m_containerView; }
    QLabel* iconImageView() const { return m_iconImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    UnifiedStatusIndicatorView* statusIndicatorView() const { return m_statusIndicatorView; }
    KitButton* configureButton() const { return m_configureButton; }
    KitButton* deleteButton() const { return m_deleteButton; }
    QLabel* dragHandleView() const { return m_dragHandleView; }
    QAbstractButton* toggleButton() const { return m_toggleButton; }

    UnifiedListRowConfiguration configuration;
    bool isItemEnabled = true;
    std::function<void(bool)> onToggle;
    std::function<void()> onConfigure;
    std::function<void()> onDelete;

    void toggleTapped();
    void configureTapped();
    void deleteTapped();
    void setIcon(const QString& symbolName);
    void updateAppearance();

protected:
    virtual void setupViews();
    virtual void setupConstraints();
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    AdaptiveGlassEffectView* m_containerView;
    QLabel* m_iconImageView;
    QLabel* m_titleLabel;
    UnifiedStatusIndicatorView* m_statusIndicatorView;
    KitButton* m_configureButton;
    KitButton* m_deleteButton;
    QLabel* m_dragHandleView;
    QAbstractButton* m_toggleButton;
    QString m_iconSymbol;
};
