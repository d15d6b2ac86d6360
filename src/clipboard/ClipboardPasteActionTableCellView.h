#pragma once

#include "clipboard/ClipboardPasteActionCellContent.h"
#include "shortcuts/ShortcutRecorder.h"
#include "ui/Appearance.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class GlassPaddedButton;
class PluginIconRenderView;
class PreferenceGlassListCellBackgroundView;
class QLabel;

// "<shortcut> Trigger <title>" for a titled shortcut, else the trimmed title.
QString formatShortcutTriggerTitle(const std::optional<ShortcutRecord>& shortcut, const QString& title);

// The small on/off switch of a row.
class ClipboardPasteActionSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClipboardPasteActionSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One row of the quick paste action list: icon (click to edit it), title with an inline shortcut
// recorder, subtitle, and the edit, delete and enable controls. It owns no data: every user
// action goes out through a callback carrying the row's action id.
class ClipboardPasteActionTableCellView : public QWidget, public ShortcutRecorderDelegate {
    Q_OBJECT
public:
    explicit ClipboardPasteActionTableCellView(QWidget* parent = nullptr);

    std::function<void(const QString&)> onEdit;
    std::function<void(const QString&)> onEditIcon;
    std::function<void(const QString&)> onDelete;
    std::function<void(const QString&, bool)> onToggle;
    std::function<void(const QString&, const std::optional<ShortcutRecord>&)> onShortcutChanged;
    std::function<std::optional<QString>(const QString&, const std::optional<ShortcutRecord>&)> validateShortcutChange;

    void configure(const ClipboardPasteActionCellContent& content, const Appearance& appearance);
    void prepareForReuse();

    void shortcutRecorderDidChange(ShortcutRecorder* recorder, const ShortcutRecord& shortcut) override;
    void shortcutRecorderDidClear(ShortcutRecorder* recorder) override;

    // For tests and the list.
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }
    ShortcutRecorder* shortcutRecorder() const { return m_shortcutRecorder; }
    ClipboardPasteActionSwitch* enabledSwitch() const { return m_enabledSwitch; }
    GlassPaddedButton* editButton() const { return m_editButton; }
    GlassPaddedButton* deleteButton() const { return m_deleteButton; }
    QWidget* iconBackgroundView() const { return m_iconBackgroundView; }
    const std::optional<QString>& currentActionID() const { return m_currentActionID; }
    bool isIconEditable() const { return m_isIconEditable; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setUpViews();
    void updateIconEditOverlay(bool animated);
    void clearValidation();
    void showIcon(const ClipboardPasteActionCellContent& content);

    PreferenceGlassListCellBackgroundView* m_container;
    QWidget* m_iconBackgroundView;
    PluginIconRenderView* m_iconView;
    QWidget* m_iconEditOverlayView;
    QLabel* m_iconEditHintLabel;
    QLabel* m_titleLabel;
    ShortcutRecorder* m_shortcutRecorder;
    QLabel* m_subtitleLabel;
    ClipboardPasteActionSwitch* m_enabledSwitch;
    GlassPaddedButton* m_editButton;
    GlassPaddedButton* m_deleteButton;
    std::optional<QString> m_currentActionID;
    bool m_isHovered = false;
    bool m_isIconEditable = false;
    bool m_isIconHovered = false;
    QString m_baseTitle;
    Appearance m_appearance;
    std::optional<ClipboardPasteActionCellContent> m_content;
};
