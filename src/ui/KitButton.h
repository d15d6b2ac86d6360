#pragma once

#include "ui/Appearance.h"
#include "ui/LayerStyle.h"
#include "ui/LayerWidget.h"
#include "ui/SymbolImages.h"

#include <QAbstractButton>
#include <QImage>

// Common ground of the kit's buttons: a button that paints its own layer (fill, 0.5 pt border,
// continuous corners, shadow), a tinted template symbol or a picture, and a coloured title.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class ImagePosition { noImage, imageOnly, imageLeading };

    explicit KitButton(QWidget* parent = nullptr);
    ~KitButton() override;

    LayerStyle& layer() { return m_layer; }
    const LayerStyle& layer() const { return m_layer; }
    void layerDidChange();

    void setSymbol(const QString& symbolName, double pointSize = 14,
                   SymbolImages::Weight weight = SymbolImages::Weight::regular,
                   const QString& accessibilityDescription = {});
    QString symbolName() const { return m_symbolName; }
    void setImage(const QImage& image);  // a full-colour picture, never tinted
    bool hasImage() const { return !m_symbolName.isEmpty() || !m_image.isNull(); }
    QSizeF imageSize() const;
    void setImagePosition(ImagePosition p)
    {
        m_imagePosition = p;
        updateGeometry();
        update();
    }
    ImagePosition imagePosition() const { return m_imagePosition; }

    QColor contentTintColor() const { return m_contentTint; }
    void setContentTintColor(const QColor& c)
    {
        m_contentTint = c;
        update();
    }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& c)
    {
        m_titleColor = c;
        update();
    }
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double a)
    {
        m_alpha = a;
        update();
    }
    void setToolTipAndAccessibility(const QString& text);

    bool isHovered() const { return m_hovered; }
    Appearance effectiveAppearance() const { return AppearanceManager::effectiveAppearance(this); }
    bool isHighlighted() const { return isDown(); }

    // The size of image and title with the platform's small padding, before any kit rule.
    QSize baseIntrinsicSize() const;
    double titleWidth() const;

signals:
    void hoverChanged(bool hovered);

protected:
    virtual void viewDidChangeEffectiveAppearance() {}
    virtual void hoverDidChange() {}
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool m_hovered = false;

private:
    LayerStyle m_layer;
    QString m_symbolName;
    double m_symbolPointSize = 14;
    SymbolImages::Weight m_symbolWeight = SymbolImages::Weight::regular;
    QImage m_image;
    ImagePosition m_imagePosition = ImagePosition::imageLeading;
    QColor m_contentTint;
    QColor m_titleColor;
    double m_alpha = 1.0;
    QPointer<LayerShadowWidget> m_shadow;
};
