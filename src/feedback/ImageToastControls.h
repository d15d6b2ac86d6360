#pragma once

#include "ui/Appearance.h"
#include "ui/LayerWidget.h"

#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QWidget>

#include <optional>

class AdaptiveGlassEffectView;
class QHBoxLayout;

// The appearance-dependent colours shared by the result windows.
namespace ImageToastPalette {
QColor accentStroke(const Appearance& a);
QColor hoverFill(const Appearance& a);
QColor promptEditorFill(const Appearance& a);
QColor promptEditorBorder(const Appearance& a);
QColor overlayTint(const Appearance& a);
QColor previewSurfaceTint(const Appearance& a);
QColor chipTint(const Appearance& a);
QColor dividerColor(const Appearance& a);
QColor pillFill(const Appearance& a, bool pressed, bool hovering);
}  // namespace ImageToastPalette

// Corners of a layer, as a mask: min-X is the leading side, min-Y the top.
namespace ImageToastLayerCorners {
enum : int { minXMinY = 1, maxXMinY = 2, minXMaxY = 4, maxXMaxY = 8 };
inline constexpr int leading = minXMinY | minXMaxY;
inline constexpr int trailing = maxXMinY | maxXMaxY;
inline constexpr int all = leading | trailing;
}  // namespace ImageToastLayerCorners

// A rounded rectangle whose corners outside the mask stay square.
QPainterPath imageToastMaskedRoundedRect(const QRectF& rect, double radius, int maskedCorners);

// A flat button that restyles itself on hover, on enabling and on appearance changes.
class ImageToastHoverButton : public QPushButton {
    Q_OBJECT
public:
    bool isHovering() const { return m_hovering; }
    virtual void applyStyle() = 0;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    bool m_hovering = false;
};

// A borderless 28 × 28 button with a 12-point symbol; its look follows hover, press, enabled
// and the accent state.
class ImageToastIconButton : public ImageToastHoverButton {
    Q_OBJECT
public:
    enum class Style { standard, accent };
    ImageToastIconButton(const QString& symbolName, const std::optional<QString>& activeSymbolName,
                         const QString& toolTip, Style style);

    QString symbolName;
    std::optional<QString> activeSymbolName;
    bool showsAccentState = false;
    Style styleKind() const { return m_style; }
    // The symbol shown now.
    QString currentSymbolName() const;
    QColor tintColor() const { return m_tint; }
    void applyStyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    QColor m_fill;
    QColor m_tint;
};

// A 30-point pill with an optional symbol and a title, secondary (tinted) or primary (filled).
class ImageToastPillButton : public ImageToastHoverButton {
    Q_OBJECT
public:
    enum class Style { secondary, primary };
    ImageToastPillButton(const QString& title, const std::optional<QString>& symbolName, Style style,
                         const QString& toolTip);

    QString title() const { return m_titleLabel->text(); }
    void setTitle(const QString& title);
    void setFixedWidthOrNone(std::optional<int> width);
    // Which corners are rounded (ImageToastLayerCorners); all of them at creation.
    void setLayerMaskedCorners(int corners);
    int layerMaskedCorners() const { return m_maskedCorners; }
    bool showsBorder = true;
    bool showsShadow = true;
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* iconView() const { return m_iconView; }
    QColor titleColor() const { return m_titleColor; }
    void applyStyle() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_symbolName;
    Style m_style;
    QHBoxLayout* m_contentStack;
    QLabel* m_iconView;
    QLabel* m_titleLabel;
    QColor m_fill;
    std::optional<QColor> m_border;
    QColor m_titleColor;
    int m_maskedCorners = ImageToastLayerCorners::all;
};

// Two pill buttons joined into one rounded group with a one-point separator between them: the
// first rounds its leading corners, the second its trailing ones. The owner styles the group's
// border, shadow and separator for the appearance.
class ImageToastButtonPair : public LayerWidget {
    Q_OBJECT
public:
    ImageToastButtonPair(ImageToastPillButton* first, ImageToastPillButton* second, QWidget* parent = nullptr);
    ImageToastPillButton* first() const { return m_first; }
    ImageToastPillButton* second() const { return m_second; }
    LayerWidget* separator() const { return m_separator; }
    // Without its second button the first stands alone, rounded all round.
    void setSecondVisible(bool visible);

private:
    ImageToastPillButton* m_first;
    ImageToastPillButton* m_second;
    LayerWidget* m_separator;
};

// The card background behind all of a result window's content: a rounded layer, clipping its
// content to its corners, without a border; the owner gives it its fill.
class ImageToastPosterBackgroundView : public LayerWidget {
    Q_OBJECT
public:
    explicit ImageToastPosterBackgroundView(QWidget* parent = nullptr);

protected:
    void viewDidChangeEffectiveAppearance() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resetBorder();
};

// Draws its image to fill the whole view (aspect fill, centred, clipped).
class ImageToastPosterImageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QImage image;
    // Where the image is drawn for the current bounds; empty when nothing is drawn.
    QRectF drawnRect() const;
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_alpha = 1.0;
};

// A glass chip with an upper-cased title over a value.
class ImageToastMetadataChipView : public QWidget {
    Q_OBJECT
public:
    explicit ImageToastMetadataChipView(QWidget* parent = nullptr);
    QString currentTitle;
    QString currentValue;
    void refresh();
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* valueLabel() const { return m_valueLabel; }

protected:
    bool event(QEvent* event) override;

private:
    AdaptiveGlassEffectView* m_glassView;
    QLabel* m_titleLabel;
    QLabel* m_valueLabel;
};
