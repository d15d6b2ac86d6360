#include "ui/SettingRowView.h"

#include "triggers/model/GestureHighlightedDescription.h"
#include "triggers/model/QuickTriggerBadgeColors.h"
#include "ui/Colors.h"
#include "ui/PreferenceStyling.h"
#include "ui/SymbolImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

using SystemColors::rgb;
using SystemColors::white;
using SystemColors::withAlpha;

bool SettingRowView::isHoverSuppressed = false;

namespace {
QFont monoFont(int px, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

QString htmlFor(const AttributedText& runs)
{
    QString html;
    for (const auto& r : runs) {
        html +=
            QStringLiteral(
                "<span style=\"color:rgba(%1,%2,%3,%4); font-family:'%5'; font-size:%6px; font-weight:%7;\">%8</span>")
                .arg(r.color.red())
                .arg(r.color.green())
                .arg(r.color.blue())
                .arg(r.color.alphaF())
                .arg(r.font.family())
                .arg(r.font.pixelSize())
                .arg(int(r.font.weight()))
                .arg(r.text.toHtmlEscaped());
    }
    return html;
}

struct TileColors {
    QColor first, second, shadow;
};

std::optional<TileColors> tileColorsFor(const QColor& c)
{
    using N = SystemColors::Name;
    const std::pair<N, TileColors> table[] = {
        {N::blue, {rgb(96, 165, 250), rgb(37, 99, 235), rgb(59, 130, 246)}},
        {N::purple, {rgb(192, 132, 252), rgb(147, 51, 234), rgb(168, 85, 247)}},
        {N::indigo, {rgb(129, 140, 248), rgb(79, 70, 229), rgb(99, 102, 241)}},
        {N::teal, {rgb(45, 212, 191), rgb(20, 184, 166), rgb(45, 212, 191)}},
        {N::green, {rgb(74, 222, 128), rgb(16, 185, 129), rgb(34, 197, 94)}},
        {N::cyan, {rgb(34, 211, 238), rgb(14, 165, 233), rgb(6, 182, 212)}},
        {N::pink, {rgb(244, 114, 182), rgb(244, 63, 94), rgb(236, 72, 153)}},
        {N::orange, {rgb(251, 146, 60), rgb(239, 68, 68), rgb(245, 158, 11)}},
    };
    for (const auto& [name, colors] : table)
        if (SystemColors::matches(c, name)) return colors;
    return std::nullopt;
}
}  // namespace

void SettingRowIconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    if (!gradientHidden) {
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, gradientStart);
        g.setColorAt(1, gradientEnd);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 8), g);
    }
    if (!icon.isNull()) {
        const QSizeF s = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawImage(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), icon);
    }
}

SettingRowView::SettingRowView(QWidget* parent) : LayerWidget(parent)
{
    m_hoverOverlayView = new AdaptiveGlassOverlayView(this);
    m_iconContainer = new SettingRowIconTile(this);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_secondaryContainer = new LayerWidget(this);
    m_descLabel = new QLabel(m_secondaryContainer);
    m_descLabel->setTextFormat(Qt::PlainText);
    m_badgeBackgroundView = new LayerWidget(this);
    m_badgeLabel = new QLabel(m_badgeBackgroundView);
    m_badgeLabel->setTextFormat(Qt::PlainText);
    setUpRowContents();
}

void SettingRowView::setUpRowContents()
{
    setAttribute(Qt::WA_Hover);
    m_iconContainer->setFixedSize(32, 32);
    m_iconContainer->layer().cornerRadius = 8;
    m_iconContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setFont(pixelFont(13, QFont::DemiBold));
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_descLabel->setFont(pixelFont(11));
    m_descLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_secondaryContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeBackgroundView->layer().cornerRadius = 5;
    m_badgeBackgroundView->layer().borderWidth = 1;
    m_badgeBackgroundView->hide();
    m_badgeBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeLabel->setFont(pixelFont(9, QFont::DemiBold));
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    m_badgeLabel->hide();
    m_hoverOverlayView->lower();
    m_iconContainer->gradientStart = m_iconContainer->gradientEnd = SystemColors::clear();
    refreshAppearanceColors();
}

SettingRowView* SettingRowView::initWithSymbol(const QString& title, const QString& description,
                                               const std::optional<QString>& badgeText, const QString& symbolName,
                                               const QColor& iconColor, QWidget* control)
{
    auto* row = new SettingRowView;
    row->setTitle(title);
    row->setSecondaryText(description, SecondaryStyle::text);
    const bool badge = badgeText && !badgeText->isEmpty();
    if (badge) row->m_badgeLabel->setText(*badgeText);
    row->m_badgeLabel->setVisible(badge);
    row->m_badgeBackgroundView->setVisible(badge);
    row->refreshBadgeColors();
    row->m_iconContainer->gradientHidden = false;
    if (SymbolImages::exists(symbolName)) {
        row->m_showsSymbol = true;
        row->m_symbolName = symbolName;
        row->m_iconSize = 18;
        row->m_iconContainer->icon = SymbolImages::image(symbolName, 18, white(), 2.0, SymbolImages::Weight::medium);
    }
    row->m_storedIconColor = iconColor;
    row->applyIconColor();
    row->setControl(control);
    return row;
}

SettingRowView* SettingRowView::initWithImage(const QString& title, const QString& description,
                                              const std::optional<QString>& badgeText, const QImage& image,
                                              const QColor& iconColor, QWidget* control)
{
    auto* row = new SettingRowView;
    row->setTitle(title);
    row->setSecondaryText(description, SecondaryStyle::text);
    const bool badge = badgeText && !badgeText->isEmpty();
    if (badge) row->m_badgeLabel->setText(*badgeText);
    row->m_badgeLabel->setVisible(badge);
    row->m_badgeBackgroundView->setVisible(badge);
    row->refreshBadgeColors();
    row->m_iconContainer->gradientHidden = true;
    row->m_iconContainer->layer().shadowOpacity = 0;
    row->m_iconContainer->layer().backgroundColor = SystemColors::clear();
    row->m_iconContainer->layerDidChange();
    row->m_fullImage = image;
    row->m_iconSize = 32;
    QImage scaled = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2.0);
    row->m_iconContainer->icon = scaled;
    row->m_storedIconColor = iconColor;
    row->applyIconColor();
    row->setControl(control);
    return row;
}

void SettingRowView::setControl(QWidget* control)
{
    if (m_controlView && m_controlView != control) m_controlView->setParent(nullptr);
    m_controlView = control;
    if (control) {
        control->setParent(this);
        control->show();
    }
    m_hoverOverlayView->lower();
    layoutContents();
    updateGeometry();
}

void SettingRowView::setClickAction(std::function<void()> action, QWidget* passthroughView)
{
    m_clickAction = std::move(action);
    m_clickPassthroughView = passthroughView;
    m_isMouseDownInside = false;
    // While an action is set, presses on the row's own views go where the row's hit test
    // sends them: labels, pictures and disabled controls give the click to the row.
    qApp->removeEventFilter(this);
    if (m_clickAction) {
        setCursor(Qt::PointingHandCursor);
        qApp->installEventFilter(this);
    } else {
        unsetCursor();
    }
}

bool SettingRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w == this || !m_clickAction || !isAncestorOf(w)) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton) return false;
    const QPoint p = mapFromGlobal(me->globalPosition().toPoint());
    if (hitTest(p) != this) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_isMouseDownInside = rect().contains(p);
    } else {
        const bool run = m_isMouseDownInside && rect().contains(p);
        m_isMouseDownInside = false;
        if (run) {
            auto action = m_clickAction;
            action();
        }
    }
    return true;
}

void SettingRowView::setTitle(const QString& title)
{
    QString t = title;
    t.remove(QStringLiteral("[DEBUG] "));
    m_titleLabel->setText(t);
    layoutContents();
}

void SettingRowView::setTitleLeadingAccessory(QWidget* view)
{
    if (m_titleLeadingAccessoryView) m_titleLeadingAccessoryView->setParent(nullptr);
    m_titleLeadingAccessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutContents();
}

void SettingRowView::setSecondaryText(const QString& input, SecondaryStyle style)
{
    const QString text = input.trimmed();
    m_secondaryStyle = style;
    if (m_secondaryCustomView) {
        m_secondaryCustomView->setParent(nullptr);
        m_secondaryCustomView->deleteLater();
        m_secondaryCustomView = nullptr;
    }
    m_secondaryContainer->setVisible(!text.isEmpty());
    m_descLabel->setVisible(!text.isEmpty());
    m_secondaryPlainText = text;
    const Appearance a = effectiveAppearance();
    if (style == SecondaryStyle::text) {
        m_descLabel->setTextFormat(Qt::PlainText);
        m_descLabel->setText(text);
        m_secondaryContainer->setLayer(LayerStyle());
        m_secondaryInsets = QMargins();
        m_descLabel->setFont(pixelFont(11));
        QPalette p = m_descLabel->palette();
        p.setColor(QPalette::WindowText, KitColors::secondaryText(a));
        m_descLabel->setPalette(p);
        m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_descLabel->setWordWrap(m_wordWrap);
    } else if (style == SecondaryStyle::summaryPill) {
        const AttributedText runs = makeGestureHighlightedDescription(
            text, SystemColors::color(SystemColors::Name::secondaryLabel, a),
            SystemColors::color(SystemColors::Name::tertiaryLabel, a), monoFont(10, QFont::Medium),
            pixelFont(9, QFont::Medium), pixelFont(10, QFont::DemiBold));
        m_descLabel->setTextFormat(Qt::RichText);
        m_descLabel->setText(htmlFor(runs));
        LayerStyle pill;
        pill.cornerRadius = 999;
        pill.borderWidth = 1;
        m_secondaryContainer->setLayer(pill);
        m_secondaryInsets = QMargins(9, 4, 9, 4);
        m_descLabel->setFont(monoFont(10, QFont::Medium));
        m_descLabel->setWordWrap(false);
    } else {
        m_secondaryContainer->hide();
        m_descLabel->hide();
    }
    applySummaryPillColors();
    layoutContents();
    updateGeometry();
    update();
}

void SettingRowView::setSecondaryTextMaxLines(int count)
{
    m_wordWrap = true;
    m_secondaryTextMaximumNumberOfLines = count < 0 ? 0 : count;
    if (m_secondaryStyle == SecondaryStyle::text) {
        m_descLabel->setWordWrap(true);
        layoutContents();
        updateGeometry();
    }
}

void SettingRowView::setSecondaryCustomView(QWidget* view)
{
    if (m_secondaryCustomView) {
        m_secondaryCustomView->setParent(nullptr);
        m_secondaryCustomView->deleteLater();
    }
    m_secondaryStyle = SecondaryStyle::custom;
    if (view) {
        m_secondaryContainer->show();
        m_descLabel->hide();
        m_secondaryContainer->setLayer(LayerStyle());
        m_secondaryInsets = QMargins();
        view->setParent(m_secondaryContainer);
        view->show();
        m_secondaryCustomView = view;
    } else {
        m_secondaryCustomView = nullptr;
        m_secondaryContainer->hide();
        m_descLabel->hide();
    }
    applySummaryPillColors();
    layoutContents();
    updateGeometry();
}

void SettingRowView::applyIconColor()
{
    if (!m_storedIconColor || m_iconContainer->gradientHidden) return;
    const auto colors = tileColorsFor(*m_storedIconColor);
    const QColor first = colors ? colors->first : *m_storedIconColor;
    const QColor second = colors ? colors->second : *m_storedIconColor;
    const QColor shadow = colors ? colors->shadow : *m_storedIconColor;
    m_iconContainer->gradientStart = first;
    m_iconContainer->gradientEnd = second;
    LayerStyle& l = m_iconContainer->layer();
    l.shadowColor = shadow;
    l.shadowOpacity = isDarkAppearance(effectiveAppearance()) ? 0.18f : 0.12f;
    l.shadowOffset = QPointF(0, 2);
    l.shadowRadius = 3;
    m_iconContainer->layerDidChange();
}

void SettingRowView::refreshAppearanceColors()
{
    const Appearance a = effectiveAppearance();
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, KitColors::strongText(a));
    m_titleLabel->setPalette(tp);
    if (m_secondaryStyle == SecondaryStyle::text) {
        QPalette dp = m_descLabel->palette();
        dp.setColor(QPalette::WindowText, KitColors::secondaryText(a));
        m_descLabel->setPalette(dp);
    } else if (m_secondaryStyle == SecondaryStyle::summaryPill) {
        const AttributedText runs = makeGestureHighlightedDescription(
            m_secondaryPlainText, SystemColors::color(SystemColors::Name::secondaryLabel, a),
            SystemColors::color(SystemColors::Name::tertiaryLabel, a), monoFont(10, QFont::Medium),
            pixelFont(9, QFont::Medium), pixelFont(10, QFont::DemiBold));
        m_descLabel->setText(htmlFor(runs));
    }
    applyIconColor();
    applySummaryPillColors();
    refreshBadgeColors();
    updateHoverAppearance(false);
}

void SettingRowView::applySummaryPillColors()
{
    if (m_secondaryStyle != SecondaryStyle::summaryPill) return;
    const bool dark = isDarkAppearance(effectiveAppearance());
    m_secondaryContainer->layer().borderColor = dark ? white(0.16) : KitColors::hairline(0.32);
    m_secondaryContainer->layer().backgroundColor = white(dark ? 0.085 : 0.72);
    m_secondaryContainer->layerDidChange();
}

void SettingRowView::refreshBadgeColors()
{
    if (m_badgeLabel->isHidden()) return;
    const auto colors = quickTriggerBadgeColors(m_badgeLabel->text(), isDarkAppearance(effectiveAppearance()));
    m_badgeBackgroundView->layer().backgroundColor = colors.fill;
    m_badgeBackgroundView->layer().borderColor = colors.border;
    m_badgeBackgroundView->layerDidChange();
    QPalette p = m_badgeLabel->palette();
    p.setColor(QPalette::WindowText, colors.text);
    m_badgeLabel->setPalette(p);
}

void SettingRowView::updateHoverAppearance(bool)
{
    const bool dark = isDarkAppearance(effectiveAppearance());
    const QColor accent = AppearanceManager::accentColor();
    LayerStyle& l = m_hoverOverlayView->layer();
    l.cornerRadius = 10;
    l.borderWidth = 0.5;
    if (m_isHovered) {
        l.backgroundColor = withAlpha(accent, dark ? 0.12 : 0.055);
        l.borderColor = withAlpha(accent, dark ? 0.22 : 0.14);
    } else {
        l.backgroundColor = white(dark ? 0.026 : 0.12);
        l.borderColor = dark ? white(0.02) : KitColors::hairline(0.045);
    }
    m_hoverOverlayView->layerDidChange();
}

void SettingRowView::setHovered(bool hovered, bool animated)
{
    if (m_isHovered == hovered) return;
    m_isHovered = hovered;
    updateHoverAppearance(animated);
    const double from = m_iconContainer->scale, to = hovered ? 1.04 : 1.0;
    QPointer<SettingRowIconTile> tile(m_iconContainer);
    UiAnimations::run(this, animated ? 0.18 : 0, [tile, from, to](double t) {
        if (tile) {
            tile->scale = from + (to - from) * t;
            tile->update();
        }
    });
}

void SettingRowView::updateHoverState()
{
    if (!window() || !isVisible()) {
        if (m_isHovered) setHovered(false, false);
        return;
    }
    setHovered(rect().contains(mapFromGlobal(QCursor::pos())), false);
}

QWidget* SettingRowView::interactiveSubviewAtPoint(QWidget* view, const QPoint& pointInRow) const
{
    if (!view) return nullptr;
    const QPoint p = view->mapFrom(this, pointInRow);
    if (!view->rect().contains(p) || view->isHidden() || widgetAlpha(view) <= 0) return nullptr;
    const auto children = view->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* w = qobject_cast<QWidget*>(*it))
            if (QWidget* hit = interactiveSubviewAtPoint(w, pointInRow)) return hit;
    // An enabled control with an action: here a button or any enabled widget that takes focus.
    if (view->isEnabled() && (qobject_cast<QAbstractButton*>(view) || view->focusPolicy() != Qt::NoFocus)) return view;
    return nullptr;
}

QWidget* SettingRowView::priorityHitTestTarget(const QPoint& pointInRow) const
{
    for (auto it = priorityHitTestViews.crbegin(); it != priorityHitTestViews.crend(); ++it) {
        QWidget* v = *it;
        if (!v || v->isHidden() || widgetAlpha(v) <= 0.01) continue;
        if (QWidget* hit = interactiveSubviewAtPoint(v, pointInRow)) return hit;
        if (v->rect().contains(v->mapFrom(this, pointInRow))) return v;
    }
    return nullptr;
}

QWidget* SettingRowView::hitTest(const QPoint& p) const
{
    if (!rect().contains(p)) return nullptr;
    if (!m_clickAction) {
        QWidget* child = childAt(p);
        return child ? child : const_cast<SettingRowView*>(this);
    }
    if (QWidget* hit = priorityHitTestTarget(p)) return hit;
    if (QWidget* pass = m_clickPassthroughView;
        pass && !pass->isHidden() && widgetAlpha(pass) > 0 && pass->rect().contains(pass->mapFrom(this, p)))
        return pass;
    if (m_controlView && !m_controlView->isHidden() && widgetAlpha(m_controlView) > 0)
        if (QWidget* hit = interactiveSubviewAtPoint(m_controlView, p)) return hit;
    return const_cast<SettingRowView*>(this);
}

void SettingRowView::enterEvent(QEnterEvent* event)
{
    LayerWidget::enterEvent(event);
    if (!isHoverSuppressed) setHovered(true, true);
}

void SettingRowView::leaveEvent(QEvent* event)
{
    LayerWidget::leaveEvent(event);
    if (m_isHovered) setHovered(false, true);  // leaving is honoured even while hover is suppressed
}

void SettingRowView::mousePressEvent(QMouseEvent* event)
{
    if (!m_clickAction) {
        LayerWidget::mousePressEvent(event);
        return;
    }
    m_isMouseDownInside = rect().contains(event->position().toPoint());
    event->accept();
}

void SettingRowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_clickAction) {
        LayerWidget::mouseReleaseEvent(event);
        return;
    }
    const bool run = m_isMouseDownInside && rect().contains(event->position().toPoint());
    m_isMouseDownInside = false;
    event->accept();
    if (run) {
        auto action = m_clickAction;
        action();
    }
}

namespace {
// A control's size: its hint, or for a plain fixed-size widget its own size.
QSize controlSize(const QWidget* w)
{
    const QSize hint = w->sizeHint();
    if (hint.isValid()) return hint.expandedTo(w->minimumSize());
    // A plain view without a hint (a page's empty 1 pt spacer): its fixed minimum, else nothing.
    return w->minimumSize();
}
}  // namespace

int SettingRowView::contentLeft() const
{
    return 16 + 32 + 16;
}

double SettingRowView::titleTrailingLimit() const
{
    const int controlLeft = m_controlView ? width() - 16 - controlSize(m_controlView).width() : width() - 16;
    return controlLeft - (m_badgeBackgroundView->isHidden() ? 16 : 70);
}

int SettingRowView::secondaryHeight(int width) const
{
    if (m_secondaryContainer->isHidden()) return 0;
    if (m_secondaryStyle == SecondaryStyle::custom)
        return m_secondaryCustomView ? m_secondaryCustomView->sizeHint().height() : 0;
    const int inner = std::max(1, width - m_secondaryInsets.left() - m_secondaryInsets.right());
    int h = 0;
    if (m_descLabel->wordWrap()) {
        h = m_descLabel->heightForWidth(inner);
        const int lineH = QFontMetrics(m_descLabel->font()).lineSpacing();
        if (m_secondaryTextMaximumNumberOfLines > 0) h = std::min(h, lineH * m_secondaryTextMaximumNumberOfLines);
    } else {
        h = m_descLabel->sizeHint().height();
    }
    return h + m_secondaryInsets.top() + m_secondaryInsets.bottom();
}

int SettingRowView::heightForWidth(int w) const
{
    const int controlW = m_controlView ? controlSize(m_controlView).width() : 0;
    const int secondaryW = std::max(40, w - 16 - controlW - 16 - contentLeft());
    const int titleH = m_titleLabel->sizeHint().height();
    const int sec = secondaryHeight(secondaryW);
    const int controlH = m_controlView ? controlSize(m_controlView).height() : 0;
    return std::max({48, 10 + titleH + 6 + sec + 10, controlH + 8});
}

QSize SettingRowView::sizeHint() const
{
    const int w = 460;
    return QSize(w, heightForWidth(w));
}

QSize SettingRowView::minimumSizeHint() const
{
    return QSize(200, 48);
}

void SettingRowView::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    layoutContents();
}

void SettingRowView::layoutContents()
{
    const int W = width(), H = height();
    m_hoverOverlayView->setGeometry(rect());
    m_iconContainer->setGeometry(16, (H - 32) / 2, 32, 32);
    int controlLeft = W - 16;
    if (m_controlView) {
        const QSize cs = controlSize(m_controlView);
        m_controlView->setGeometry(W - 16 - cs.width(), (H - cs.height()) / 2, cs.width(), cs.height());
        controlLeft = W - 16 - cs.width();
    }
    int titleLeft = contentLeft();
    const int titleH = m_titleLabel->sizeHint().height();
    if (m_titleLeadingAccessoryView) {
        const QSize as = m_titleLeadingAccessoryView->sizeHint();
        m_titleLeadingAccessoryView->setGeometry(contentLeft(), 10 + (titleH - as.height()) / 2, as.width(),
                                                 as.height());
        titleLeft = contentLeft() + as.width() + 8;
    }
    const int titleLimit = m_controlView ? int(controlLeft - (m_badgeBackgroundView->isHidden() ? 16 : 70)) : W - 16;
    const int titleW = std::max(0, std::min(m_titleLabel->sizeHint().width(), titleLimit - titleLeft));
    m_titleLabel->setGeometry(titleLeft, 10, titleW, titleH);
    if (!m_badgeBackgroundView->isHidden()) {
        const int bw = std::max(48, m_badgeLabel->sizeHint().width() + 12);
        const int bx = titleLeft + titleW + 6;
        const int maxW = std::max(0, controlLeft - 16 - bx);
        m_badgeBackgroundView->setGeometry(bx, 10 + (titleH - 18) / 2, std::min(bw, std::max(maxW, 0)), 18);
        m_badgeLabel->setGeometry(6, 0, std::max(0, m_badgeBackgroundView->width() - 12), 18);
    }
    const int secondaryTop = 10 + titleH + 6;
    const int available = std::max(0, controlLeft - 16 - contentLeft());
    const int secH = secondaryHeight(available);
    int secW = available;
    if (m_secondaryStyle == SecondaryStyle::summaryPill)
        secW =
            std::min(available, m_descLabel->sizeHint().width() + m_secondaryInsets.left() + m_secondaryInsets.right());
    else if (m_secondaryStyle == SecondaryStyle::custom && m_secondaryCustomView)
        secW = std::min(available, m_secondaryCustomView->sizeHint().width());
    m_secondaryContainer->setGeometry(contentLeft(), secondaryTop, secW, secH);
    if (m_secondaryCustomView) m_secondaryCustomView->setGeometry(0, 0, secW, secH);
    m_descLabel->setGeometry(m_secondaryInsets.left(), m_secondaryInsets.top(),
                             std::max(0, secW - m_secondaryInsets.left() - m_secondaryInsets.right()),
                             std::max(0, secH - m_secondaryInsets.top() - m_secondaryInsets.bottom()));
    (void)H;
}
