#include "access/PermissionViewController.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "platform/AccessibilityService.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/KitButton.h"
#include "ui/KitWindows.h"
#include "ui/LayerStyle.h"
#include "ui/LayerWidget.h"
#include "ui/SymbolImages.h"
#include "ui/WrappingLabel.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using SystemColors::Name;

namespace {

bool trusted()
{
    AccessibilityService* ax = Platform::current().accessibility;
    return ax && ax->isProcessTrusted(false);
}

QColor textAt(const Appearance& a, double alpha)
{
    return SystemColors::withAlpha(SystemColors::color(Name::text, a), alpha);
}
QColor named(Name name, const Appearance& a)
{
    return SystemColors::color(name, a);
}
QColor accent(double alpha = 1.0)
{
    return SystemColors::withAlpha(AppearanceManager::accentColor(), alpha);
}

QFont pixelFont(int pixelSize, QFont::Weight weight, bool italic = false)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// A view that paints itself through a function (bands, separators, the switch drawing).
class PaintedView : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QWidget&)>;
    explicit PaintedView(Painter painter, QWidget* parent = nullptr) : QWidget(parent), m_painter(std::move(painter)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_painter(p, *this);
    }

private:
    Painter m_painter;
};

// Fills a view with a colour, clipped to the rounded rectangle of an ancestor: the picture's
// panes and bands follow the rounded corners of the box they sit in.
PaintedView* clippedFill(QWidget* clipOwner, double radius, std::function<QColor(const Appearance&)> fill)
{
    QPointer<QWidget> owner(clipOwner);
    return new PaintedView([owner, radius, fill](QPainter& p, const QWidget& self) {
        if (owner) {
            QPainterPath clip = continuousRoundedRect(QRectF(owner->rect()), radius);
            clip.translate(-QPointF(self.mapTo(owner.data(), QPoint(0, 0))));
            p.setClipPath(clip);
        }
        p.fillRect(self.rect(), fill(AppearanceManager::effectiveAppearance(&self)));
    });
}

QHBoxLayout* hbox(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* l = new QHBoxLayout(owner);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}

QVBoxLayout* vbox(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* l = new QVBoxLayout(owner);
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}

QLabel* plainLabel(const QString& text, const QFont& font)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void setLayer(LayerWidget* view, const QColor& fill, const QColor& border = SystemColors::clear(),
              double borderWidth = 0)
{
    LayerStyle& layer = view->layer();
    layer.backgroundColor = fill;
    layer.borderColor = border;
    layer.borderWidth = borderWidth;
    view->layerDidChange();
}

LayerWidget* roundedBox(double radius)
{
    auto* box = new LayerWidget;
    box->layer().cornerRadius = radius;
    return box;
}

// The application's own icon: the one the shell set, else the installed theme's, else a generic one.
QIcon applicationIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("cn.corvane.quivyx"));
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    return icon;
}

}  // namespace

PermissionViewController::PermissionViewController(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(viewWidth);
    buildView();
    fitHeight();
    startPermissionPolling();
}

PermissionViewController::~PermissionViewController()
{
    if (m_timer) Scheduler::shared().cancel(m_timer);
}

void PermissionViewController::fitHeight()
{
    // At least the guide's height, and never less than the wrapped texts need at this width.
    setMinimumHeight(std::max(minimumViewHeight, layout()->heightForWidth(viewWidth)));
}

void PermissionViewController::style(Styler styler)
{
    styler(AppearanceManager::effectiveAppearance(this));
    m_stylers.push_back(std::move(styler));
}

void PermissionViewController::applyAppearance()
{
    const Appearance a = AppearanceManager::effectiveAppearance(this);
    for (const Styler& styler : m_stylers) styler(a);
    update();
}

bool PermissionViewController::event(QEvent* e)
{
    if (e->type() == AppearanceManager::appearanceChangeEventType()) {
        applyAppearance();
        return true;
    }
    return QWidget::event(e);
}

void PermissionViewController::paintEvent(QPaintEvent*)
{
    // Shown as a window of its own (not inside the shell's panel): lay the opaque surface below
    // the glass when nothing blends translucent windows.
    if (isWindow()) KitWindows::paintOpaqueSurface(this);
}

// Symbols are drawn into labels at two device pixels per point.
static QLabel* symbolView(const QString& name)
{
    auto* view = new QLabel;
    view->setTextFormat(Qt::PlainText);
    view->setAlignment(Qt::AlignCenter);
    view->setObjectName(name);
    return view;
}

static void setSymbol(QLabel* view, double pointSize, const QColor& tint,
                      SymbolImages::Weight weight = SymbolImages::Weight::regular)
{
    view->setPixmap(QPixmap::fromImage(SymbolImages::image(view->objectName(), pointSize, tint, 2.0, weight)));
}

void PermissionViewController::buildView()
{
    AdaptiveGlassConfiguration configuration;
    configuration.kind = AdaptiveGlassSurfaceKind::window;
    configuration.cornerRadius = 0;
    configuration.tintColor = SystemColors::white(0.03);
    configuration.fallbackTintOpacity = 0.08;
    m_glass = new AdaptiveGlassEffectView(configuration);
    auto* root = vbox(this, 0);
    root->addWidget(m_glass);

    QWidget* host = m_glass->contentHostView();
    auto* column = vbox(host, 0, QMargins(40, 25, 40, 25));
    column->addWidget(buildHeader(), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(buildFeatureList());
    column->addSpacing(20);
    column->addWidget(buildSettingsPicture());
    column->addSpacing(20);
    column->addWidget(buildSteps());
    column->addSpacing(24);
    // Height beyond the content's own goes above the buttons, which stay at the bottom.
    column->addStretch(1);
    column->addWidget(buildButtons());
}

QWidget* PermissionViewController::buildHeader()
{
    auto* header = new QWidget;
    auto* stack = vbox(header, 0);

    LayerWidget* circle = roundedBox(30);
    circle->setFixedSize(60, 60);
    QLabel* hand = symbolView(QStringLiteral("hand.raised.fill"));
    vbox(circle, 0)->addWidget(hand);
    style([circle, hand](const Appearance&) {
        setLayer(circle, accent());
        setSymbol(hand, 32, SystemColors::white());
    });
    stack->addWidget(circle, 0, Qt::AlignHCenter);
    stack->addSpacing(16);

    QLabel* title = plainLabel(localized("Unlock Enhanced Mode"), pixelFont(22, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addSpacing(6);

    auto* subtitle = new WrappingLabel(localized("Grant Accessibility permission to enable advanced features."));
    subtitle->setFont(pixelFont(14, QFont::Medium));
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setPreferredMaximumLayoutWidth(viewWidth - 80);
    stack->addWidget(subtitle, 0, Qt::AlignHCenter);
    style([title, subtitle](const Appearance& a) {
        setTextColor(title, named(Name::label, a));
        subtitle->setTextColor(named(Name::secondaryLabel, a));
    });
    return header;
}

QWidget* PermissionViewController::buildFeatureList()
{
    auto* list = new QWidget;
    auto* stack = vbox(list, 8);
    const std::pair<const char*, const char*> features[] = {
        {"hand.point.up.left", "Trigger toolbar instantly via text selection gesture"},
        {"eye.slash", "Auto-dismiss toolbar smoothly when clicking outside"},
        {"scissors", "Enable direct Cut and Paste actions in the toolbar"},
    };
    for (const auto& [symbol, text] : features) {
        LayerWidget* row = roundedBox(8);
        auto* inner = hbox(row, 12, QMargins(12, 12, 12, 12));
        QLabel* icon = symbolView(QLatin1String(symbol));
        icon->setFixedSize(20, 20);
        inner->addWidget(icon, 0, Qt::AlignVCenter);
        auto* label = new WrappingLabel(localized(text));
        label->setFont(pixelFont(14, QFont::Medium));
        inner->addWidget(label, 1, Qt::AlignVCenter);
        style([row, icon, label](const Appearance& a) {
            setLayer(row, textAt(a, 0.05), textAt(a, 0.05), 1);
            setSymbol(icon, 16, accent(), SymbolImages::Weight::medium);
            label->setTextColor(named(Name::label, a));
        });
        stack->addWidget(row);
    }
    return list;
}

QWidget* PermissionViewController::buildSettingsPicture()
{
    LayerWidget* picture = roundedBox(12);
    picture->setFixedHeight(180);
    style([picture](const Appearance& a) { setLayer(picture, named(Name::windowBackground, a), textAt(a, 0.05), 1); });
    // The panes sit inside the one-point border, clipped to the box's rounded corners.
    auto* clip = new QWidget;
    vbox(picture, 0, QMargins(1, 1, 1, 1))->addWidget(clip);
    auto* split = hbox(clip, 0);
    split->addWidget(buildSidebar(clip), 33);
    split->addWidget(buildMainPane(clip), 67);
    return picture;
}

QWidget* PermissionViewController::buildSidebar(QWidget* clip)
{
    PaintedView* sidebar =
        clippedFill(clip, 11, [](const Appearance& a) { return named(Name::underPageBackground, a); });
    auto* stack = vbox(sidebar, 6, QMargins(12, 12, 12, 12));

    LayerWidget* search = roundedBox(4);
    search->setFixedHeight(20);
    auto* searchRow = hbox(search, 6, QMargins(6, 0, 0, 0));
    QLabel* magnifier = symbolView(QStringLiteral("magnifyingglass"));
    searchRow->addWidget(magnifier, 0, Qt::AlignVCenter);
    LayerWidget* bar = roundedBox(2);
    bar->setFixedSize(32, 4);
    searchRow->addWidget(bar, 0, Qt::AlignVCenter);
    searchRow->addStretch(1);
    stack->addWidget(search);

    LayerWidget* selected = roundedBox(4);
    auto* selectedRow = hbox(selected, 8, QMargins(6, 4, 6, 4));
    LayerWidget* square = roundedBox(4);
    square->setFixedSize(16, 16);
    QLabel* hand = symbolView(QStringLiteral("hand.raised.fill"));
    vbox(square, 0)->addWidget(hand);
    selectedRow->addWidget(square, 0, Qt::AlignVCenter);
    QLabel* privacy = plainLabel(localized("Privacy & Security"), pixelFont(10, QFont::Bold));
    selectedRow->addWidget(privacy, 1, Qt::AlignVCenter);
    stack->addWidget(selected);
    stack->addStretch(1);

    style([search, magnifier, bar, selected, square, hand, privacy](const Appearance& a) {
        setLayer(search, textAt(a, 0.05));
        setSymbol(magnifier, 10, named(Name::tertiaryLabel, a));
        setLayer(bar, named(Name::quaternaryLabel, a));
        setLayer(selected, accent(0.15), accent(0.2), 1);
        setLayer(square, accent());
        setSymbol(hand, 10, SystemColors::white(), SymbolImages::Weight::bold);
        setTextColor(privacy, accent());
    });
    return sidebar;
}

QWidget* PermissionViewController::buildMainPane(QWidget* clip)
{
    PaintedView* pane = clippedFill(clip, 11, [](const Appearance& a) { return textAt(a, 0.02); });
    auto* stack = vbox(pane, 12, QMargins(16, 16, 16, 16));

    auto* titleRow = hbox(nullptr, 8);
    QLabel* back = symbolView(QStringLiteral("chevron.left"));
    QLabel* forward = symbolView(QStringLiteral("chevron.right"));
    QLabel* title = plainLabel(localized("Accessibility"), pixelFont(12, QFont::Bold));
    titleRow->addWidget(back, 0, Qt::AlignVCenter);
    titleRow->addWidget(forward, 0, Qt::AlignVCenter);
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    stack->addLayout(titleRow);
    style([back, forward, title](const Appearance& a) {
        setSymbol(back, 12, named(Name::tertiaryLabel, a), SymbolImages::Weight::semibold);
        setSymbol(forward, 12, named(Name::quaternaryLabel, a), SymbolImages::Weight::semibold);
        setTextColor(title, named(Name::label, a));
    });

    stack->addWidget(buildListCard());
    stack->addStretch(1);
    return pane;
}

QWidget* PermissionViewController::buildListCard()
{
    LayerWidget* card = roundedBox(8);
    style([card](const Appearance& a) { setLayer(card, named(Name::controlBackground, a), textAt(a, 0.05), 1); });
    auto* clip = new QWidget;
    vbox(card, 0, QMargins(1, 1, 1, 1))->addWidget(clip);
    auto* bands = vbox(clip, 0);
    auto faint = [](const Appearance& a) { return textAt(a, 0.02); };
    auto line = [](const Appearance& a) { return textAt(a, 0.05); };

    PaintedView* description = clippedFill(clip, 7, faint);
    auto* descriptionText = new WrappingLabel(localized("Allow the following applications to control your computer."));
    descriptionText->setFont(pixelFont(10, QFont::Normal));
    vbox(description, 0, QMargins(10, 8, 10, 8))->addWidget(descriptionText);
    bands->addWidget(description);

    PaintedView* topSeparator = clippedFill(clip, 7, line);
    topSeparator->setFixedHeight(1);
    bands->addWidget(topSeparator);

    auto* appRow = new QWidget;
    appRow->setFixedHeight(36);
    auto* appLayout = hbox(appRow, 0, QMargins(12, 0, 12, 0));
    auto* iconHolder = new QLabel;
    iconHolder->setTextFormat(Qt::PlainText);
    iconHolder->setFixedSize(20, 20);
    iconHolder->setAlignment(Qt::AlignCenter);
    iconHolder->setPixmap(applicationIcon().pixmap(QSize(18, 18), 2.0));
    appLayout->addWidget(iconHolder, 0, Qt::AlignVCenter);
    appLayout->addSpacing(8);
    // The product name is the same in every language.
    QLabel* name = plainLabel(QStringLiteral("Quivyx"), pixelFont(11, QFont::Bold));
    appLayout->addWidget(name, 0, Qt::AlignVCenter);
    appLayout->addStretch(1);
    m_switch = new PaintedView([this](QPainter& p, const QWidget& self) {
        const Appearance a = AppearanceManager::effectiveAppearance(&self);
        const QRectF track(0, 0, 26, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(named(Name::green, a));
        p.drawPath(continuousRoundedRect(track, 7));
        // The knob: trailing edge one point inside the track's, scaled about its centre.
        const QPointF centre(track.right() - 1 - 6, track.center().y());
        const double half = 6 * knobScale();
        const QRectF knob(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
        p.setBrush(SystemColors::black(0.1));
        p.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setBrush(knobColor());
        p.drawEllipse(knob);
    });
    m_switch->setFixedSize(26, 14);
    appLayout->addWidget(m_switch, 0, Qt::AlignVCenter);
    bands->addWidget(appRow);

    PaintedView* bottomSeparator = clippedFill(clip, 7, line);
    bottomSeparator->setFixedHeight(1);
    bands->addWidget(bottomSeparator);

    PaintedView* bottomBar = clippedFill(clip, 7, faint);
    auto* badges = hbox(bottomBar, 4, QMargins(8, 4, 8, 4));
    QList<std::pair<LayerWidget*, QLabel*>> badgeViews;
    for (const char* symbol : {"plus", "minus"}) {
        LayerWidget* badge = roundedBox(4);
        badge->setFixedSize(16, 16);
        QLabel* sign = symbolView(QLatin1String(symbol));
        vbox(badge, 0)->addWidget(sign);
        badges->addWidget(badge);
        badgeViews.append({badge, sign});
    }
    badges->addStretch(1);
    bands->addWidget(bottomBar);

    style([descriptionText, name, badgeViews](const Appearance& a) {
        descriptionText->setTextColor(named(Name::secondaryLabel, a));
        setTextColor(name, named(Name::label, a));
        for (const auto& [badge, sign] : badgeViews) {
            setLayer(badge, textAt(a, 0.05));
            setSymbol(sign, 10, named(Name::tertiaryLabel, a));
        }
    });

    // The pulse: one eased second out, one back, without end.
    QEasingCurve easeInEaseOut(QEasingCurve::BezierSpline);
    easeInEaseOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    auto* pulse = new QSequentialAnimationGroup(this);
    for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
        auto* half = new QVariantAnimation(pulse);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setDuration(int(pulseSeconds * 1000));
        half->setEasingCurve(easeInEaseOut);
        connect(half, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setPulseProgress(v.toDouble()); });
        pulse->addAnimation(half);
    }
    pulse->setLoopCount(-1);
    m_pulse = pulse;
    return card;
}

QWidget* PermissionViewController::buildSteps()
{
    auto* steps = new QWidget;
    auto* stack = vbox(steps, 0);
    const char* texts[] = {"Click the button below to open System Settings",
                           "Find 'Accessibility' in 'Privacy & Security'", "Find and toggle 'Quivyx' switch"};
    for (int i = 0; i < 3; ++i) {
        auto* row = hbox(nullptr, 12);
        LayerWidget* circle = roundedBox(9);
        circle->setFixedSize(18, 18);
        QLabel* number = plainLabel(QString::number(i + 1), pixelFont(10, QFont::Bold));
        number->setAlignment(Qt::AlignCenter);
        vbox(circle, 0)->addWidget(number);
        row->addWidget(circle, 0, Qt::AlignTop);
        auto* text = new WrappingLabel(localized(texts[i]));
        text->setFont(pixelFont(13, QFont::Normal));
        row->addWidget(text, 1, Qt::AlignTop);
        style([circle, number, text](const Appearance& a) {
            setLayer(circle, textAt(a, 0.1));
            setTextColor(number, named(Name::secondaryLabel, a));
            text->setTextColor(named(Name::secondaryLabel, a));
        });
        stack->addLayout(row);
        stack->addSpacing(i < 2 ? 14 : 10);
    }
    auto* hint = hbox(nullptr, 12);
    QLabel* info = symbolView(QStringLiteral("info.circle"));
    info->setFixedWidth(18);
    info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint->addWidget(info, 0, Qt::AlignTop);
    auto* hintText = new WrappingLabel(
        localized("If it doesn't work, try toggling it off and on again, or remove and re-add the app"));
    hintText->setFont(pixelFont(13, QFont::Normal, true));
    hint->addWidget(hintText, 1, Qt::AlignTop);
    style([info, hintText](const Appearance& a) {
        setSymbol(info, 14, named(Name::tertiaryLabel, a));
        hintText->setTextColor(named(Name::tertiaryLabel, a));
    });
    stack->addLayout(hint);
    return steps;
}

QWidget* PermissionViewController::buildButtons()
{
    auto* row = new QWidget;
    auto* layout = hbox(row, 12);
    m_later = new KitButton;
    m_later->setText(localized("Later (Use Basic Mode)"));
    m_open = new KitButton;
    m_open->setText(localized("Open System Settings"));
    for (KitButton* b : {m_later, m_open}) {
        b->setFont(pixelFont(13, QFont::DemiBold));
        b->layer().cornerRadius = 6;
        b->setFixedHeight(30);
        // Both fill half the row whatever their titles.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(b, 1);
    }
    // The default button: Return presses it wherever the focus is in the window.
    m_open->setShortcut(QKeySequence(Qt::Key_Return));

    QPointer<KitButton> later(m_later), open(m_open);
    Styler styleButtons = [later, open](const Appearance& a) {
        if (!later || !open) return;
        const bool dark = isDarkAppearance(a);
        later->layer().backgroundColor =
            dark ? SystemColors::white(later->isDown() ? 0.26 : 0.18)
                 : (later->isDown() ? SystemColors::rgb(228, 228, 228) : SystemColors::white());
        later->layer().borderColor = dark ? SystemColors::white(0.06) : SystemColors::black(0.12);
        later->layer().borderWidth = 0.5;
        later->layer().shadowOpacity = dark ? 0.f : 0.08f;
        later->layer().shadowRadius = 1;
        later->layer().shadowOffset = QPointF(0, -0.5);
        later->setTitleColor(named(Name::label, a));
        later->layerDidChange();
        const QColor fill = AppearanceManager::accentColor();
        open->layer().backgroundColor = open->isDown() ? fill.darker(115) : fill;
        open->layer().borderWidth = 0;
        open->setContentTintColor(SystemColors::white());
        open->setTitleColor(SystemColors::white());
        open->layerDidChange();
    };
    style(styleButtons);
    for (KitButton* b : {m_later, m_open}) {
        connect(b, &QAbstractButton::pressed, this,
                [this, styleButtons] { styleButtons(AppearanceManager::effectiveAppearance(this)); });
        connect(b, &QAbstractButton::released, this,
                [this, styleButtons] { styleButtons(AppearanceManager::effectiveAppearance(this)); });
    }
    connect(m_later, &QAbstractButton::clicked, this, [this] { skipForNow(); });
    connect(m_open, &QAbstractButton::clicked, this, [this] { openAccessibilitySettings(); });
    return row;
}

void PermissionViewController::setPulseProgress(double progress)
{
    m_pulseProgress = progress;
    if (m_switch) m_switch->update();
}

double PermissionViewController::knobScale() const
{
    return 1.0 + (pulseScale - 1.0) * m_pulseProgress;
}

QColor PermissionViewController::knobColor() const
{
    const QColor to = pulseColor();
    const double t = m_pulseProgress;
    return QColor::fromRgbF(float(1 + (to.redF() - 1) * t), float(1 + (to.greenF() - 1) * t),
                            float(1 + (to.blueF() - 1) * t), 1.0f);
}

bool PermissionViewController::isPulsing() const
{
    return m_pulse && m_pulse->state() == QAbstractAnimation::Running;
}

void PermissionViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitHeight();
    if (m_pulse && UiAnimations::enabled() && m_pulse->state() != QAbstractAnimation::Running) m_pulse->start();
}

void PermissionViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_pulse) m_pulse->stop();
    setPulseProgress(0);
}

void PermissionViewController::startPermissionPolling()
{
    QPointer<PermissionViewController> self(this);
    m_timer = Scheduler::shared().every(std::chrono::seconds(1), [self] {
        if (self && trusted()) self->stopPermissionPolling();
    });
}

void PermissionViewController::stopPermissionPolling()
{
    if (m_timer) Scheduler::shared().cancel(m_timer);
    m_timer = 0;
    QPointer<PermissionViewController> self(this);
    MainQueue::async([self] {
        NotificationCenter::defaultCenter().post(permissionGrantedNotification);
        if (!self) return;
        QWidget* w = self->window();
        if (!w->windowFlags().testFlag(Qt::WindowCloseButtonHint)) w->setWindowFlag(Qt::WindowCloseButtonHint, true);
        if (self) self->window()->close();
    });
}

void PermissionViewController::openAccessibilitySettings()
{
    // The desktop's accessibility settings stand in for the system's privacy pane. Whatever
    // happens, the window stays and keeps polling; the written steps remain.
    if (Workspace* workspace = Platform::current().workspace) workspace->openAccessibilitySettings();
}

void PermissionViewController::skipForNow()
{
    if (window()) window()->close();
}
