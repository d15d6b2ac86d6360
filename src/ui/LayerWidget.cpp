#include "ui/LayerWidget.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

// Draws the owner's shadow; sits in the owner's parent just below the owner.
class LayerShadowWidget : public QWidget {
public:
    explicit LayerShadowWidget(LayerWidget* owner) : QWidget(owner->parentWidget()), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    void sync()
    {
        if (!m_owner)
            return;
        const LayerStyle& s = m_owner->m_layer;
        if (!s.castsShadow() || !m_owner->isVisible() || m_owner->width() <= 0 || m_owner->height() <= 0) {
            hide();
            return;
        }
        m_image = shadowImage(m_owner->size(), s.hasShadowPath ? s.cornerRadius : 0, s.shadowRadius,
                              SystemColors::withAlpha(s.shadowColor, s.shadowColor.alphaF() * s.shadowOpacity), &m_margin);
        // A layer offset's height points up; widgets count y downward.
        const QPoint offset(int(std::round(s.shadowOffset.x())), int(std::round(-s.shadowOffset.y())));
        setGeometry(QRect(m_owner->geometry().topLeft() - QPoint(m_margin, m_margin) + offset, m_image.size()));
        stackUnder(m_owner);
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_owner ? m_owner->m_alpha : 1.0);
        p.drawImage(0, 0, m_image);
    }

private:
    QPointer<LayerWidget> m_owner;
    QImage m_image;
    int m_margin = 0;
};

LayerWidget::LayerWidget(QWidget* parent) : QWidget(parent) {}

LayerWidget::~LayerWidget()
{
    delete m_shadow.data();
}

void LayerWidget::setLayer(const LayerStyle& style)
{
    m_layer = style;
    layerDidChange();
}

void LayerWidget::layerDidChange()
{
    update();
    syncShadow();
}

void LayerWidget::setAlphaValue(double alpha)
{
    m_alpha = alpha;
    update();
    if (m_shadow)
        m_shadow->update();
}

void LayerWidget::syncShadow()
{
    if (!m_layer.castsShadow() || !parentWidget() || isWindow()) {
        if (m_shadow)
            m_shadow->hide();
        return;
    }
    if (!m_shadow || m_shadow->parentWidget() != parentWidget()) {
        delete m_shadow.data();
        m_shadow = new LayerShadowWidget(this);
    }
    m_shadow->sync();
}

bool LayerWidget::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType()) {
        viewDidChangeEffectiveAppearance();
        update();
        return true;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        syncShadow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void LayerWidget::paintEvent(QPaintEvent*)
{
    if (m_layer.backgroundColor.alpha() == 0 && (m_layer.borderWidth <= 0 || m_layer.borderColor.alpha() == 0))
        return;
    QPainter p(this);
    p.setOpacity(m_alpha);
    paintLayer(p, QRectF(rect()), m_layer);
}

bool isHiddenOrHasHiddenAncestor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

double widgetAlpha(const QWidget* widget)
{
    if (auto* lw = qobject_cast<const LayerWidget*>(widget))
        return lw->alphaValue();
    return widget->property("alphaValue").isValid() ? widget->property("alphaValue").toDouble() : 1.0;
}
