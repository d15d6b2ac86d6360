#pragma once

#include "ui/AdaptiveGlassOverlayView.h"
#include "ui/LayerWidget.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class SettingRowIconTile;

// The row of every preference page: an icon tile, a title with an optional badge, a secondary
// line (description, summary pill or custom view) and a trailing control. It highlights under
// the pointer and can turn its whole surface into one click target.
class SettingRowView : public LayerWidget {
    Q_OBJECT
public:
    enum class SecondaryStyle { text, summaryPill, custom };

    explicit SettingRowView(QWidget* parent = nullptr);
    static SettingRowView* initWithSymbol(const QString& title, const QString& description,
                                          const std::optional<QString>& badgeText, const QString& symbolName,
                                          const QColor& iconColor, QWidget* control);
    static SettingRowView* initWithImage(const QString& title, const QString& description,
                                         const std::optional<QString>& badgeText, const QImage& image,
                                         const QColor& iconColor, QWidget* control);

    // While true (a page is scrolling) rows do not turn their highlight on. Main thread only.
    static bool isHoverSuppressed;

    void setClickAction(std::function<void()> action, QWidget* passthroughView = nullptr);
    bool hasClickAction() const { return bool(m_clickAction); }
    void setTitle(const QString& title);
    void setTitleLeadingAccessory(QWidget* view);
    void setSecondaryText(const QString& text, SecondaryStyle style);
    void setSecondaryTextMaxLines(int count);
    void setSecondaryCustomView(QWidget* view);
    void setControl(QWidget* control);

    void applyIconColor();
    void refreshAppearanceColors();
    void applySummaryPillColors();
    void refreshBadgeColors();
    void updateHoverAppearance(bool animated);
    void setHovered(bool hovered, bool animated);
    void updateHoverState();
    QWidget* interactiveSubviewAtPoint(QWidget* view, const QPoint& pointInRow) const;
    QWidget* priorityHitTestTarget(const QPoint& pointInRow) const;
    // Which view takes a press at the point (in the row's coordinates); null outside the row.
    QWidget* hitTest(const QPoint& pointInRow) const;

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* descLabel() const { return m_descLabel; }
    QLabel* badgeLabel() const { return m_badgeLabel; }
    LayerWidget* badgeBackgroundView() const { return m_badgeBackgroundView; }
    LayerWidget* secondaryContainer() const { return m_secondaryContainer; }
    SettingRowIconTile* iconContainer() const { return m_iconContainer; }
    AdaptiveGlassOverlayView* hoverOverlayView() const { return m_hoverOverlayView; }
    QWidget* controlView() const { return m_controlView; }
    QWidget* titleLeadingAccessoryView() const { return m_titleLeadingAccessoryView; }
    QWidget* secondaryCustomView() const { return m_secondaryCustomView; }
    SecondaryStyle secondaryStyle() const { return m_secondaryStyle; }
    bool isHovered() const { return m_isHovered; }
    bool isMouseDownInside() const { return m_isMouseDownInside; }
    void resetMouseDownInside() { m_isMouseDownInside = false; }
    std::optional<QColor> storedIconColor() const { return m_storedIconColor; }
    bool wordWrapsSecondaryText() const { return m_wordWrap; }
    int secondaryTextMaximumNumberOfLines() const { return m_secondaryTextMaximumNumberOfLines; }
    // Where the title may end: 16 pt before the control, 70 pt while the badge shows.
    double titleTrailingLimit() const;
    QList<QPointer<QWidget>> priorityHitTestViews;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    virtual void setUpRowContents();
    void viewDidChangeEffectiveAppearance() override { refreshAppearanceColors(); }
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContents();
    int secondaryHeight(int width) const;
    int contentLeft() const;
    SettingRowIconTile* m_iconContainer;
    QLabel* m_titleLabel;
    LayerWidget* m_secondaryContainer;
    QLabel* m_descLabel;
    LayerWidget* m_badgeBackgroundView;
    QLabel* m_badgeLabel;
    AdaptiveGlassOverlayView* m_hoverOverlayView;
    QPointer<QWidget> m_controlView;
    std::optional<QColor> m_storedIconColor;
    QPointer<QWidget> m_secondaryCustomView;
    QPointer<QWidget> m_titleLeadingAccessoryView;
    SecondaryStyle m_secondaryStyle = SecondaryStyle::text;
    bool m_isHovered = false;
    QPointer<QWidget> m_clickPassthroughView;
    std::function<void()> m_clickAction;
    bool m_isMouseDownInside = false;
    bool m_wordWrap = false;
    int m_secondaryTextMaximumNumberOfLines = 1;
    QString m_secondaryPlainText;
    bool m_showsSymbol = false;
    QString m_symbolName;
    QImage m_fullImage;
    double m_iconSize = 18;
    QMargins m_secondaryInsets;
};

// The 32 × 32 icon tile: a gradient with a coloured shadow, scaled up a little under the pointer.
class SettingRowIconTile : public LayerWidget {
    Q_OBJECT
public:
    using LayerWidget::LayerWidget;
    QColor gradientStart, gradientEnd;
    bool gradientHidden = false;
    double scale = 1.0;
    QImage icon;

protected:
    void paintEvent(QPaintEvent* event) override;
};
