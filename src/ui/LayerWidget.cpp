#include "ui/LayerWidget.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

LayerShadowWidget::LayerShadowWidget(QWidget* owner, std::function<const LayerStyle&()> style,
                                     std::function<double()> alpha)
    : QWidget(owner->parentWidget()), m_owner(owner), m_style(std::move(style)), m_alpha(std::move(alpha))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LayerShadowWidget::sync()
{
    if (!m_owner) return;
    const LayerStyle& s = m_style();
    if (!s.castsShadow() || !m_owner->isVisible() || m_owner->width() <= 0 || m_owner->height() <= 0) {
        hide();
        return;
    }
    const QColor color = SystemColors::withAlpha(s.shadowColor, s.shadowColor.alphaF() * s.shadowOpacity);
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6/%7")
                            .arg(m_owner->x())
                            .arg(m_owner->y())
                            .arg(m_owner->width())
                            .arg(m_owner->height())
                            .arg(s.cornerRadius)
                            .arg(s.shadowRadius)
                            .arg(color.rgba()) +
                        QStringLiteral("/%1,%2").arg(s.shadowOffset.x()).arg(s.shadowOffset.y());
    if (key == m_key && isVisible()) return;  // nothing moved: no restacking, which would repaint the owner again
    m_key = key;
    m_image = shadowImage(m_owner->size(), s.hasShadowPath ? s.cornerRadius : 0, s.shadowRadius, color, &m_margin);
    // A layer offset's height points up; widgets count y downward.
    const QPoint offset(int(std::round(s.shadowOffset.x())), int(std::round(-s.shadowOffset.y())));
    setGeometry(QRect(m_owner->geometry().topLeft() - QPoint(m_margin, m_margin) + offset, m_image.size()));
    stackUnder(m_owner);
    show();
    QWidget::update();
}

void LayerShadowWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_alpha ? m_alpha() : 1.0);
    p.drawImage(0, 0, m_image);
}

void LayerShadowWidget::update(QWidget* owner, QPointer<LayerShadowWidget>& shadow,
                               std::function<const LayerStyle&()> style, std::function<double()> alpha)
{
    if (!style().castsShadow() || !owner->parentWidget() || owner->isWindow()) {
        if (shadow) shadow->hide();
        return;
    }
    if (!shadow || shadow->parentWidget() != owner->parentWidget()) {
        delete shadow.data();
        shadow = new LayerShadowWidget(owner, std::move(style), std::move(alpha));
    }
    shadow->sync();
}

void LayerShadowWidget::track(QWidget* owner, QPointer<LayerShadowWidget>& shadow, QEvent* event,
                              std::function<const LayerStyle&()> style, std::function<double()> alpha)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange: update(owner, shadow, std::move(style), std::move(alpha)); break;
    default: break;
    }
}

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
    if (m_shadow) m_shadow->QWidget::update();
}

void LayerWidget::syncShadow()
{
    LayerShadowWidget::update(
        this, m_shadow, [this]() -> const LayerStyle& { return m_layer; }, [this] { return m_alpha; });
}

bool LayerWidget::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType()) {
        viewDidChangeEffectiveAppearance();
        update();
        return true;
    }
    LayerShadowWidget::track(
        this, m_shadow, event, [this]() -> const LayerStyle& { return m_layer; }, [this] { return m_alpha; });
    return QWidget::event(event);
}

void LayerWidget::paintEvent(QPaintEvent*)
{
    if (m_layer.backgroundColor.alpha() == 0 && (m_layer.borderWidth <= 0 || m_layer.borderColor.alpha() == 0)) return;
    QPainter p(this);
    p.setOpacity(m_alpha);
    paintLayer(p, QRectF(rect()), m_layer);
}

bool isHiddenOrHasHiddenAncestor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

double widgetAlpha(const QWidget* widget)
{
    if (auto* lw = qobject_cast<const LayerWidget*>(widget)) return lw->alphaValue();
    return widget->property("alphaValue").isValid() ? widget->property("alphaValue").toDouble() : 1.0;
}
