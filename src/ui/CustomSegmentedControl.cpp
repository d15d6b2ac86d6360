#include "ui/CustomSegmentedControl.h"

#include "ui/Colors.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

using SystemColors::white;
using SystemColors::withAlpha;

SegmentContainer::SegmentContainer(int i, CustomSegmentedControl* o, QWidget* parent)
    : QWidget(parent), index(i), owner(o)
{}
void SegmentContainer::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}
void SegmentContainer::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

CustomSegmentedControl::CustomSegmentedControl(const QStringList& items, ControlStyle style, QWidget* parent)
    : LayerWidget(parent), m_style(style), m_builtStyle(style), m_items(items)
{
    m_selectionIndicator = new LayerWidget(this);
    m_selectionIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_segmentsContainerView = new QWidget(this);
    setAccessibleName(QString());
    m_selectionIndicator->layer().shadowColor = SystemColors::black();
    m_selectionIndicator->layer().shadowRadius = 2;
    m_selectionIndicator->layer().shadowOffset = QPointF(0, -1);
    applyTrackAppearance();
    rebuildSegments();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateHeightConstraint();
    setMouseTracking(true);
    qApp->installEventFilter(this);
}

CustomSegmentedControl::~CustomSegmentedControl()
{
    if (qApp) qApp->removeEventFilter(this);
}

void CustomSegmentedControl::setStyle(ControlStyle style)
{
    m_style = style;
    updateGeometry();
    applyTrackAppearance();
    layoutSegments();
}

void CustomSegmentedControl::setUsePillStyle(bool on)
{
    m_usePillStyle = on;
    updateGeometry();
    applyTrackAppearance();
    layoutSegments();
}

void CustomSegmentedControl::setUseTransparentTrackStyle(bool on)
{
    m_useTransparentTrackStyle = on;
    applyTrackAppearance();
    update();
}

void CustomSegmentedControl::setSegmentWidthMode(SegmentWidthMode mode)
{
    m_segmentWidthMode = mode;
    rebuildSegments();
    updateGeometry();
}

void CustomSegmentedControl::setSelectedSegment(int index)
{
    if (index == m_selectedSegment) return;
    m_selectedSegment = index;
    updateSegmentLabels();
    if (window() && isVisible() && !geometry().isNull() && width() > 0)
        updateSelectionIndicator(true);
    else
        layoutSegments();
}

void CustomSegmentedControl::setSegmentAccessibilityIdentifiers(const QStringList& identifiers)
{
    m_segmentAccessibilityIdentifiers = identifiers;
    for (int i = 0; i < m_labelContainers.size() && i < identifiers.size(); ++i)
        m_labelContainers[i]->setObjectName(identifiers[i]);
}

void CustomSegmentedControl::setTitle(const QString& title, int index)
{
    if (index < 0 || index >= m_labels.size()) return;
    const bool itemChanges = index < m_items.size() && m_items[index] != title;
    if (m_labels[index]->text() == title && !itemChanges) return;
    m_labels[index]->setText(title);
    m_labelContainers[index]->setAccessibleName(title);
    if (itemChanges) m_items[index] = title;
    updateGeometry();
    updateSegmentLabels();
    layoutSegments();
}

void CustomSegmentedControl::updateHeightConstraint()
{
    const int target = m_style == ControlStyle::tab ? 32 : 28;
    if (height() != target || minimumHeight() != target) {
        setFixedHeight(target);
        updateGeometry();
    }
}

QFont CustomSegmentedControl::labelFont(bool selected) const
{
    QFont f;
    const bool pill = m_style == ControlStyle::option && m_usePillStyle;
    f.setPixelSize(pill ? 12 : 13);
    if (pill)
        f.setWeight(selected ? QFont::Bold : QFont::DemiBold);
    else
        f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    return f;
}

void CustomSegmentedControl::rebuildSegments()
{
    qDeleteAll(m_labelContainers);
    m_labels.clear();
    m_labelContainers.clear();
    m_builtStyle = m_style;
    for (int i = 0; i < m_items.size(); ++i) {
        auto* seg = new SegmentContainer(i, this, m_segmentsContainerView);
        seg->setAccessibleName(m_items[i]);
        auto* label = new QLabel(m_items[i], seg);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f;
        f.setPixelSize(m_style == ControlStyle::option && m_usePillStyle ? 12 : 13);
        f.setWeight(m_style == ControlStyle::tab ? QFont::DemiBold : QFont::Medium);
        label->setFont(f);
        if (i < m_segmentAccessibilityIdentifiers.size()) seg->setObjectName(m_segmentAccessibilityIdentifiers[i]);
        seg->show();
        m_labelContainers.append(seg);
        m_labels.append(label);
    }
    updateSegmentLabels();
    layoutSegments();
}

QList<int> CustomSegmentedControl::segmentWidths() const
{
    const int allowance = m_builtStyle == ControlStyle::tab ? 48 : 20;
    const int minimum = m_builtStyle == ControlStyle::option ? 40 : 0;
    QList<int> widths;
    const int n = std::max<int>(m_labels.size(), m_items.size());
    for (int i = 0; i < n; ++i) {
        double w;
        if (i < m_labels.size()) {
            // The widest font the label shows, so selecting a segment never changes its width.
            w = std::max(QFontMetricsF(labelFont(true)).horizontalAdvance(m_labels[i]->text()),
                         QFontMetricsF(labelFont(false)).horizontalAdvance(m_labels[i]->text()));
        } else {
            w = QFontMetricsF(labelFont(false)).horizontalAdvance(m_items[i]);
        }
        widths.append(std::max(minimum, int(std::ceil(w + allowance))));
    }
    if (m_segmentWidthMode == SegmentWidthMode::equal && !widths.isEmpty()) {
        const int widest = *std::max_element(widths.begin(), widths.end());
        for (int& w : widths) w = widest;
    }
    return widths;
}

QSize CustomSegmentedControl::intrinsicContentSize() const
{
    const int h = m_style == ControlStyle::tab ? 32 : 28;
    const int n = std::max<int>(m_labels.size(), m_items.size());
    if (n == 0) return QSize(4, h);
    int content = 0;
    for (int w : segmentWidths()) content += w;
    return QSize(gap() * (n - 1) + content + 4, h);
}

void CustomSegmentedControl::layoutSegments()
{
    m_segmentsContainerView->setGeometry(rect().adjusted(2, 2, -2, -2));
    const QList<int> widths = segmentWidths();
    int total = 0;
    for (int w : widths) total += w;
    total += gap() * std::max<qsizetype>(0, widths.size() - 1);
    const int extra = widths.isEmpty() ? 0 : std::max(0, m_segmentsContainerView->width() - total);
    int x = 0;
    const int inset = m_builtStyle == ControlStyle::tab ? 24 : 10;
    for (int i = 0; i < m_labelContainers.size(); ++i) {
        int w =
            widths.value(i) + (extra / int(widths.size())) + (i == widths.size() - 1 ? extra % int(widths.size()) : 0);
        m_labelContainers[i]->setGeometry(x, 0, w, m_segmentsContainerView->height());
        m_labels[i]->setGeometry(inset, 0, std::max(0, w - 2 * inset), m_segmentsContainerView->height());
        x += w + gap();
    }
    updateSelectionIndicator(false);
}

QColor CustomSegmentedControl::trackColor(const Appearance& a) const
{
    const bool d = isDarkAppearance(a);
    return m_useTransparentTrackStyle ? white(d ? 0.018 : 0.1) : white(d ? 0.085 : 0.72);
}

QColor CustomSegmentedControl::trackBorderColor(const Appearance& a) const
{
    const bool d = isDarkAppearance(a);
    return m_useTransparentTrackStyle ? (d ? white(0.09) : KitColors::hairline(0.2))
                                      : (d ? white(0.16) : KitColors::hairline(0.32));
}

QColor CustomSegmentedControl::indicatorFillColor(const Appearance& a) const
{
    const bool d = isDarkAppearance(a);
    return m_useTransparentTrackStyle ? withAlpha(AppearanceManager::accentColor(), d ? 0.14 : 0.07)
                                      : white(d ? 0.12 : 0.84);
}

QColor CustomSegmentedControl::indicatorBorderColor(const Appearance& a) const
{
    const bool d = isDarkAppearance(a);
    return withAlpha(AppearanceManager::accentColor(),
                     m_useTransparentTrackStyle ? (d ? 0.22 : 0.14) : (d ? 0.34 : 0.24));
}

void CustomSegmentedControl::applyTrackAppearance()
{
    updateHeightConstraint();
    const Appearance a = effectiveAppearance();
    const bool pill = m_style == ControlStyle::option && m_usePillStyle;
    LayerStyle& track = layer();
    track.backgroundColor = trackColor(a);
    track.cornerRadius = m_style == ControlStyle::tab ? 10 : (pill ? 999 : 7);
    track.borderWidth = m_useTransparentTrackStyle ? 0.75 : 0.5;
    track.borderColor = trackBorderColor(a);
    layerDidChange();
    LayerStyle& ind = m_selectionIndicator->layer();
    ind.backgroundColor = indicatorFillColor(a);
    ind.cornerRadius = m_style == ControlStyle::tab ? 8 : (pill ? 999 : 5);
    ind.borderWidth = 0.5;
    ind.borderColor = indicatorBorderColor(a);
    if (pill) {
        ind.shadowColor = SystemColors::black();
        ind.shadowOpacity = isDarkAppearance(a) ? 0.f : (m_useTransparentTrackStyle ? 0.018f : 0.012f);
        ind.shadowRadius = 2;
        ind.shadowOffset = QPointF(0, -1);
    }
    m_selectionIndicator->layerDidChange();
    if (m_style == ControlStyle::option) m_selectionIndicator->show();
    updateSegmentLabels();
}

void CustomSegmentedControl::updateSegmentLabels()
{
    const Appearance a = effectiveAppearance();
    for (int i = 0; i < m_labels.size(); ++i) {
        const bool selected = i == m_selectedSegment;
        m_labels[i]->setFont(labelFont(selected));
        QPalette p = m_labels[i]->palette();
        p.setColor(QPalette::WindowText, selected ? KitColors::strongText(a) : KitColors::secondaryText(a));
        m_labels[i]->setPalette(p);
    }
}

bool CustomSegmentedControl::activateSegment(int index)
{
    if (index < 0 || index >= m_labelContainers.size()) return false;
    if (disabledSegments.contains(index)) return false;
    setSelectedSegment(index);
    if (selectionChanged) selectionChanged(index);
    return true;
}

SegmentContainer* CustomSegmentedControl::segmentContainerAtPoint(const QPoint& point) const
{
    for (SegmentContainer* seg : m_labelContainers) {
        const QRect frame(m_segmentsContainerView->mapTo(this, seg->geometry().topLeft()), seg->size());
        if (frame.contains(point)) return seg;
    }
    return nullptr;
}

QRect CustomSegmentedControl::indicatorFrame() const
{
    return m_selectionIndicator->geometry();
}

void CustomSegmentedControl::updateSelectionIndicator(bool animated)
{
    if (m_labelContainers.isEmpty() || m_selectedSegment < 0 || m_selectedSegment >= m_labelContainers.size()) {
        m_selectionIndicator->hide();
        return;
    }
    m_selectionIndicator->show();
    m_selectionIndicator->lower();
    const QRect frame = m_labelContainers[m_selectedSegment]->geometry();
    if (frame.width() == 0) return;
    const QRect target(m_segmentsContainerView->mapTo(this, frame.topLeft()), frame.size());
    if (target.width() == 0) return;
    const QRect from = m_selectionIndicator->geometry();
    QPointer<LayerWidget> indicator(m_selectionIndicator);
    const bool pill = m_style == ControlStyle::option && m_usePillStyle;
    UiAnimations::run(this, animated ? (pill ? 0.16 : 0.2) : 0, [indicator, from, target](double t) {
        if (!indicator) return;
        const double e = 1 - (1 - t) * (1 - t);  // ease out
        indicator->setGeometry(QRect(int(from.x() + (target.x() - from.x()) * e),
                                     int(from.y() + (target.y() - from.y()) * e),
                                     int(from.width() + (target.width() - from.width()) * e),
                                     int(from.height() + (target.height() - from.height()) * e)));
    });
}

bool CustomSegmentedControl::handleMonitoredMouseEvent(QObject* receiver, QMouseEvent* event)
{
    auto* w = qobject_cast<QWidget*>(receiver);
    if (!isVisible() || !w || w->window() != window()) return false;
    // One physical event reaches the filter once per widget it is offered to.
    if (event->timestamp() == m_lastMonitoredTimestamp && int(event->type()) == m_lastMonitoredType &&
        m_lastMonitoredTimestamp != 0)
        return false;
    m_lastMonitoredTimestamp = event->timestamp();
    m_lastMonitoredType = int(event->type());
    const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        SegmentContainer* seg = segmentContainerAtPoint(p);
        m_pendingTrackedPressIndex = seg ? std::optional<int>(seg->index) : std::nullopt;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto pending = m_pendingTrackedPressIndex;
        m_pendingTrackedPressIndex.reset();
        if (pending)
            if (SegmentContainer* seg = segmentContainerAtPoint(p)) activateSegment(seg->index);
    }
    return false;
}

bool CustomSegmentedControl::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        handleMonitoredMouseEvent(watched, static_cast<QMouseEvent*>(event));
    return false;
}

void CustomSegmentedControl::resizeEvent(QResizeEvent* event)
{
    LayerWidget::resizeEvent(event);
    layoutSegments();
}

void CustomSegmentedControl::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}
void CustomSegmentedControl::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

void CustomSegmentedControl::mouseMoveEvent(QMouseEvent* e)
{
    if (!activatesSegmentOnHover) return;
    if (SegmentContainer* seg = segmentContainerAtPoint(e->position().toPoint());
        seg && seg->index != m_selectedSegment)
        activateSegment(seg->index);
}
