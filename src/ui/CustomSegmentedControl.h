#pragma once

#include "ui/LayerWidget.h"

#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class QLabel;
class CustomSegmentedControl;

// One segment's view.
class SegmentContainer : public QWidget {
    Q_OBJECT
public:
    SegmentContainer(int index, CustomSegmentedControl* owner, QWidget* parent);
    int index = 0;
    QPointer<CustomSegmentedControl> owner;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The segmented control of every window: a rounded track, a sliding selection indicator and one
// label per segment. Presses and releases in the control's window are watched directly, so a
// press on one segment and a release on another activates the second.
class CustomSegmentedControl : public LayerWidget {
    Q_OBJECT
public:
    enum class ControlStyle { tab = 0, option = 1 };
    enum class SegmentWidthMode { intrinsic = 0, equal = 1 };

    CustomSegmentedControl(const QStringList& items, ControlStyle style, QWidget* parent = nullptr);
    ~CustomSegmentedControl() override;

    ControlStyle style() const { return m_style; }
    void setStyle(ControlStyle style);
    QStringList items() const { return m_items; }
    SegmentWidthMode segmentWidthMode() const { return m_segmentWidthMode; }
    void setSegmentWidthMode(SegmentWidthMode mode);
    bool usePillStyle() const { return m_usePillStyle; }
    void setUsePillStyle(bool on);
    bool useTransparentTrackStyle() const { return m_useTransparentTrackStyle; }
    void setUseTransparentTrackStyle(bool on);
    int selectedSegment() const { return m_selectedSegment; }
    void setSelectedSegment(int index);
    std::function<void(int)> selectionChanged;
    bool activatesSegmentOnHover = false;
    QSet<int> disabledSegments;
    QStringList segmentAccessibilityIdentifiers() const { return m_segmentAccessibilityIdentifiers; }

    const QList<QLabel*>& labels() const { return m_labels; }
    const QList<SegmentContainer*>& labelContainers() const { return m_labelContainers; }
    QWidget* selectionIndicator() const { return m_selectionIndicator; }
    std::optional<int> pendingTrackedPressIndex() const { return m_pendingTrackedPressIndex; }

    void setSegmentAccessibilityIdentifiers(const QStringList& identifiers);
    void setTitle(const QString& title, int index);
    void updateHeightConstraint();
    bool activateSegment(int index);
    SegmentContainer* segmentContainerAtPoint(const QPoint& point) const;
    void updateSelectionIndicator(bool animated);
    void updateSegmentLabels();
    void applyTrackAppearance();
    void rebuildSegments();
    QColor trackColor(const Appearance& a) const;
    QColor trackBorderColor(const Appearance& a) const;
    QColor indicatorFillColor(const Appearance& a) const;
    QColor indicatorBorderColor(const Appearance& a) const;
    // The monitored press/release; returns false (the event always goes on).
    bool handleMonitoredMouseEvent(QObject* receiver, QMouseEvent* event);

    QSize intrinsicContentSize() const;
    QSize sizeHint() const override { return intrinsicContentSize(); }
    QSize minimumSizeHint() const override { return intrinsicContentSize(); }
    QRect indicatorFrame() const;

protected:
    void viewDidChangeEffectiveAppearance() override { applyTrackAppearance(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void layoutSegments();
    QList<int> segmentWidths() const;
    QFont labelFont(bool selected) const;
    int gap() const { return m_builtStyle == ControlStyle::tab ? 2 : 0; }
    ControlStyle m_style;
    ControlStyle m_builtStyle;
    QStringList m_items;
    SegmentWidthMode m_segmentWidthMode = SegmentWidthMode::intrinsic;
    bool m_usePillStyle = false;
    bool m_useTransparentTrackStyle = true;
    int m_selectedSegment = 0;
    QStringList m_segmentAccessibilityIdentifiers;
    QList<QLabel*> m_labels;
    QList<SegmentContainer*> m_labelContainers;
    LayerWidget* m_selectionIndicator;
    QWidget* m_segmentsContainerView;
    std::optional<int> m_pendingTrackedPressIndex;
    quint64 m_lastMonitoredTimestamp = 0;
    int m_lastMonitoredType = 0;
};
