#include "plugins/PluginNetworkAuthorizationDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/Localization.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "toolbar/PluginIcons.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/KitWindows.h"
#include "ui/LayerStyle.h"
#include "ui/PriorityHitTesting.h"
#include "ui/SymbolImages.h"
#include "ui/WrappingLabel.h"

namespace {

using Tone = PluginNetworkAuthorizationDialogTone;

namespace NetworkDialogStyle {

QFont textFont(double pixels, QFont::Weight weight = QFont::Normal, bool monospaced = false)
{
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QApplication::font();
    f.setPixelSize(qMax(1, qRound(pixels)));
    f.setWeight(weight);
    return f;
}

QColor primaryText(bool dark)
{
    return dark ? SystemColors::white(0.92) : SystemColors::rgb(0x17, 0x20, 0x33, 0.94);
}

QColor secondaryText(bool dark)
{
    return dark ? SystemColors::white(0.52) : SystemColors::rgb(0x6B, 0x78, 0x8D, 0.78);
}

QColor toneForeground(Tone tone, bool dark)
{
    const Appearance appearance = dark ? Appearance::darkAqua() : Appearance::aqua();
    switch (tone) {
    case Tone::positive: return SystemColors::color(SystemColors::Name::green, appearance);
    case Tone::accent: return SystemColors::color(SystemColors::Name::blue, appearance);
    case Tone::warning: return SystemColors::color(SystemColors::Name::orange, appearance);
    case Tone::critical: return SystemColors::color(SystemColors::Name::red, appearance);
    case Tone::neutral: break;
    }
    return dark ? SystemColors::white(0.68) : SystemColors::rgb(0x4D, 0x5B, 0x70, 0.82);
}

QColor toneFill(Tone tone, bool dark)
{
    if (tone == Tone::neutral) return dark ? SystemColors::white(0.055) : SystemColors::black(0.045);
    return SystemColors::withAlpha(toneForeground(tone, dark), dark ? 0.11 : 0.06);
}

QColor toneBorder(Tone tone, bool dark)
{
    if (tone == Tone::neutral) return dark ? SystemColors::white(0.08) : SystemColors::black(0.06);
    return SystemColors::withAlpha(toneForeground(tone, dark), dark ? 0.22 : 0.16);
}

bool applicationIsDark()
{
    return isDarkAppearance(AppearanceManager::applicationAppearance());
}

QImage symbol(const QString& name, double pointSize, const QColor& tint, SymbolImages::Weight weight)
{
    const QString shown = SymbolImages::exists(name) ? name : QStringLiteral("info.circle");
    return SymbolImages::image(shown, pointSize, tint, 2.0, weight);
}

void styleBox(LayerWidget* box, double radius, const QColor& fill, const QColor& border)
{
    LayerStyle& layer = box->layer();
    layer.cornerRadius = radius;
    layer.backgroundColor = fill;
    layer.borderColor = border;
    layer.borderWidth = 1;
    box->layerDidChange();
}

}  // namespace NetworkDialogStyle

namespace Style = NetworkDialogStyle;

// A one-line label that elides instead of growing.
class NetworkDialogLabel : public QWidget {
public:
    NetworkDialogLabel(const QString& text, const QFont& font, const QColor& color,
                       Qt::TextElideMode elide = Qt::ElideRight, Qt::Alignment alignment = Qt::AlignLeft,
                       QWidget* parent = nullptr)
        : QWidget(parent), m_text(text), m_color(color), m_elide(elide), m_alignment(alignment)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.setFont(font());
        const QString shown = QFontMetrics(font()).elidedText(m_text, m_elide, width());
        painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter), shown);
    }

private:
    QString m_text;
    QColor m_color;
    Qt::TextElideMode m_elide;
    Qt::Alignment m_alignment;
};

// A fixed-size image.
class NetworkDialogImage : public QWidget {
public:
    NetworkDialogImage(const QSize& size, QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setImage(const QImage& image, bool growToFit)
    {
        m_image = image;
        m_grow = growToFit;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF natural = QSizeF(m_image.size()) / m_image.devicePixelRatio();
        QSizeF drawn = natural;
        if (m_grow || natural.width() > width() || natural.height() > height())
            drawn = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                          m_image);
    }

private:
    QImage m_image;
    bool m_grow = false;
};

// The red, yellow and green dots; only the red one acts.
class NetworkDialogTrafficLight : public QAbstractButton {
public:
    NetworkDialogTrafficLight(const QColor& fill, const QColor& border, bool acts, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_fill(fill), m_border(border), m_acts(acts)
    {
        setFixedSize(12, 12);
        setFocusPolicy(Qt::NoFocus);
        if (!acts) setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = m_border;
        border.setAlphaF(0.5);
        painter.setPen(QPen(border, 1));
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    }

private:
    QColor m_fill, m_border;
    bool m_acts;
};

class NetworkDialogShieldTile : public QWidget {
public:
    explicit NetworkDialogShieldTile(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(50, 50); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = AppearanceManager::effectiveAppearance(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, SystemColors::color(SystemColors::Name::blue, appearance));
        gradient.setColorAt(1, SystemColors::color(SystemColors::Name::indigo, appearance));
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), gradient);
        const QImage shield = Style::symbol(QStringLiteral("shield"), 28, Qt::white, SymbolImages::Weight::regular);
        painter.drawImage(QRectF(10, 10, 30, 30), shield);
    }
};

class NetworkDialogPluginIconTile : public LayerWidget {
public:
    NetworkDialogPluginIconTile(std::shared_ptr<const Plugin> plugin, QWidget* parent = nullptr)
        : LayerWidget(parent), m_plugin(std::move(plugin))
    {
        setFixedSize(32, 32);
        m_image = new NetworkDialogImage(QSize(20, 20), this);
        m_image->move(6, 6);
        if (m_plugin) {
            QPointer<NetworkDialogPluginIconTile> self(this);
            m_icon = PluginIcons::resolve(m_plugin, m_plugin->manifest.icon, m_plugin->manifest.iconType,
                                          [self](const PluginIcons::Image& image) {
                                              if (!self) return;
                                              self->m_icon = image.image.isNull() ? PluginIcons::defaultIcon() : image;
                                              self->recolor();
                                          });
        } else {
            m_icon = PluginIcons::defaultIcon();
        }
        recolor();
    }
    void recolor()
    {
        const bool dark = isDarkAppearance(this);
        const QColor palette = m_plugin ? PluginIcons::paletteColor(m_plugin->id(), std::nullopt) : QColor(Qt::gray);
        const bool isTemplate = m_icon.isTemplate;
        Style::styleBox(this, 8,
                        SystemColors::withAlpha(palette, isTemplate ? (dark ? 0.18 : 0.15) : (dark ? 0.14 : 0.10)),
                        SystemColors::withAlpha(palette, isTemplate ? (dark ? 0.28 : 0.18) : (dark ? 0.20 : 0.16)));
        m_image->setImage(isTemplate ? SymbolImages::tinted(m_icon.image, palette) : m_icon.image, !isTemplate);
    }

protected:
    void viewDidChangeEffectiveAppearance() override { recolor(); }

private:
    std::shared_ptr<const Plugin> m_plugin;
    PluginIcons::Image m_icon;
    NetworkDialogImage* m_image;
};

LayerWidget* networkDialogBadge(const QString& text, Tone tone)
{
    const bool dark = Style::applicationIsDark();
    auto* badge = new LayerWidget;
    Style::styleBox(badge, 6, Style::toneFill(tone, dark), Style::toneBorder(tone, dark));
    auto* label = new NetworkDialogLabel(text, Style::textFont(9, QFont::Bold), Style::toneForeground(tone, dark),
                                         Qt::ElideRight, Qt::AlignHCenter, badge);
    auto* layout = new QHBoxLayout(badge);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(label);
    const int natural = QFontMetrics(label->font()).horizontalAdvance(text);
    badge->setFixedSize(qMax(76, natural + 16), 19);
    return badge;
}

LayerWidget* networkDialogDiagnosticCard(const PluginNetworkAuthorizationDialogDiagnostic& diagnostic)
{
    const bool dark = Style::applicationIsDark();
    auto* card = new LayerWidget;
    card->setFixedHeight(56);
    Style::styleBox(card, 9, Style::toneFill(diagnostic.tone, dark), Style::toneBorder(diagnostic.tone, dark));
    auto* icon = new NetworkDialogImage(QSize(17, 17), card);
    icon->setImage(Style::symbol(diagnostic.symbolName, 16, Style::toneForeground(diagnostic.tone, dark),
                                 SymbolImages::Weight::semibold),
                   false);
    icon->move(10, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(
        new NetworkDialogLabel(diagnostic.title, Style::textFont(10.5, QFont::Bold), Style::primaryText(dark)));
    texts->addWidget(new NetworkDialogLabel(diagnostic.detail, Style::textFont(9.5), Style::secondaryText(dark)));
    texts->addStretch();
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(10 + 17 + 8, 0, 10, 0);
    layout->addLayout(texts);
    return card;
}

LayerWidget* networkDialogBanner(const PluginNetworkAuthorizationDialogBanner& banner)
{
    const bool dark = Style::applicationIsDark();
    auto* view = new LayerWidget;
    view->setMinimumHeight(52);
    Style::styleBox(view, 12, Style::toneFill(banner.tone, dark), Style::toneBorder(banner.tone, dark));
    auto* icon = new NetworkDialogImage(QSize(18, 18), view);
    icon->setImage(
        Style::symbol(banner.symbolName, 18, Style::toneForeground(banner.tone, dark), SymbolImages::Weight::semibold),
        false);
    icon->move(12, 12);
    auto* text = new WrappingLabel(banner.text);
    text->setObjectName(QStringLiteral("bannerText"));
    text->setFont(Style::textFont(11));
    text->setTextColor(Style::toneForeground(banner.tone, dark));
    text->setMaximumLines(3);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(12 + 18 + 10, 10, 12, 10);
    layout->addWidget(text);
    return view;
}

}  // namespace

// MARK: - Action button

PluginNetworkAuthorizationActionButton::PluginNetworkAuthorizationActionButton(const QString& title,
                                                                               const QString& symbolName, Style style,
                                                                               QWidget* parent)
    : QPushButton(title, parent), m_style(style), m_symbolName(symbolName)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(NetworkDialogStyle::textFont(13, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(36);
    connect(this, &QPushButton::clicked, this, [this] {
        if (actionHandler) actionHandler();
    });
}

QColor PluginNetworkAuthorizationActionButton::fillColor() const
{
    const bool dark = isDarkAppearance(this);
    const bool pressed = isDown();
    switch (m_style) {
    case Style::deny: {
        const double alpha = pressed ? (dark ? 0.18 : 0.13) : (dark ? 0.10 : 0.11);
        return dark ? SystemColors::white(alpha) : SystemColors::black(alpha);
    }
    case Style::secondary:
        if (pressed) return dark ? SystemColors::white(0.10) : SystemColors::black(0.06);
        return dark ? SystemColors::white(0.05) : SystemColors::white(1);
    case Style::primary: {
        const QColor accent = AppearanceManager::accentColor();
        if (!pressed) return accent;
        return QColor::fromRgbF(accent.redF() * 0.9, accent.greenF() * 0.9, accent.blueF() * 0.9, accent.alphaF());
    }
    }
    return {};
}

QSize PluginNetworkAuthorizationActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int natural = metrics.horizontalAdvance(text());
    if (!m_symbolName.isEmpty()) natural += 14 + 5;
    return {qMax(70, natural + 26), 36};
}

bool PluginNetworkAuthorizationActionButton::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType()) update();
    return QPushButton::event(event);
}

void PluginNetworkAuthorizationActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(this);
    QColor border;
    QColor text = NetworkDialogStyle::primaryText(dark);
    switch (m_style) {
    case Style::deny: border = Qt::transparent; break;
    case Style::secondary: border = dark ? SystemColors::white(0.10) : SystemColors::black(0.10); break;
    case Style::primary:
        border = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.36);
        text = Qt::white;
        break;
    }
    LayerStyle layer;
    layer.cornerRadius = 8;
    layer.borderWidth = 1;
    layer.backgroundColor = fillColor();
    layer.borderColor = border;
    paintLayer(painter, QRectF(rect()), layer);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(this->text());
    const int imageWidth = m_symbolName.isEmpty() ? 0 : 14 + 5;
    double x = (width() - textWidth - imageWidth) / 2.0;
    if (!m_symbolName.isEmpty()) {
        const QImage image = NetworkDialogStyle::symbol(m_symbolName, 14, text, SymbolImages::Weight::semibold);
        painter.drawImage(QRectF(x, (height() - 14) / 2.0, 14, 14), image);
        x += imageWidth;
    }
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, this->text());
}

// MARK: - Dialog view

PluginNetworkAuthorizationDialogView::PluginNetworkAuthorizationDialogView(
    const PluginNetworkAuthorizationDialogContext& context, std::function<void(int)> onDecision, QWidget* parent)
    : LayerWidget(parent), m_context(context), m_onDecision(std::move(onDecision))
{
    using namespace NetworkDialogStyle;
    const bool dark = applicationIsDark();
    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::panel;
    glass.cornerRadius = 16;
    glass.tintColor = dark ? SystemColors::rgb(0x1E, 0x1E, 0x1E, 0.75) : SystemColors::rgb(0xF5, 0xF5, 0xF7, 0.82);
    glass.fallbackTintOpacity = dark ? 0.75 : 0.82;
    m_glassView = new AdaptiveGlassEffectView(glass, this);
    m_glassView->setFallbackVisualEffectEnabled(true);
    m_glassView->setFallbackHighlightEnabled(false);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_glassView);
    QWidget* host = m_glassView->contentHostView();

    // Window controls.
    auto* red = new NetworkDialogTrafficLight(QColor(0xFF, 0x5F, 0x57), QColor(0xE0, 0x44, 0x3E), true, host);
    red->setToolTip(localized("Deny"));
    red->setObjectName(QStringLiteral("denyWindowControl"));
    auto* yellow = new NetworkDialogTrafficLight(QColor(0xFE, 0xBC, 0x2E), QColor(0xD8, 0x9E, 0x24), false, host);
    auto* green = new NetworkDialogTrafficLight(QColor(0x28, 0xC8, 0x40), QColor(0x1A, 0xAB, 0x29), false, host);
    red->move(16, 14);
    yellow->move(16 + 20, 14);
    green->move(16 + 40, 14);
    QPointer<PluginNetworkAuthorizationDialogView> self(this);
    connect(red, &QAbstractButton::clicked, this, [self] {
        if (self) self->decide(PluginNetworkAuthorizationDecision::deny);
    });
    m_priorityButtons.append(red);

    auto* stack = new QVBoxLayout(host);
    stack->setContentsMargins(30, 48, 30, 20);
    stack->setSpacing(14);

    // Header.
    auto* header = new QWidget;
    header->setFixedHeight(72);
    auto* shield = new NetworkDialogShieldTile(header);
    shield->move(0, 0);
    auto* headerTexts = new QVBoxLayout(header);
    headerTexts->setContentsMargins(50 + 16, 2, 0, 0);
    headerTexts->setSpacing(3);
    headerTexts->addWidget(new NetworkDialogLabel(context.title, textFont(17, QFont::Bold), primaryText(dark)));
    auto* subtitle = new WrappingLabel(context.subtitle);
    subtitle->setFont(textFont(12));
    subtitle->setTextColor(secondaryText(dark));
    subtitle->setMaximumLines(2);
    headerTexts->addWidget(subtitle);
    headerTexts->addStretch();
    auto* separator = new QWidget(header);
    separator->setAutoFillBackground(true);
    QPalette separatorPalette;
    separatorPalette.setColor(QPalette::Window, dark ? SystemColors::white(0.055) : SystemColors::black(0.05));
    separator->setPalette(separatorPalette);
    separator->setGeometry(0, 71, 480, 1);
    stack->addWidget(header);

    // Plug-in card.
    auto* pluginCard = new LayerWidget;
    pluginCard->setFixedHeight(56);
    styleBox(pluginCard, 12, dark ? SystemColors::white(0.055) : SystemColors::black(0.045),
             dark ? SystemColors::white(0.065) : SystemColors::black(0.055));
    auto* pluginRow = new QHBoxLayout(pluginCard);
    pluginRow->setContentsMargins(12, 0, 12, 0);
    pluginRow->setSpacing(12);
    pluginRow->addWidget(new NetworkDialogPluginIconTile(context.plugin));
    auto* pluginTexts = new QVBoxLayout;
    pluginTexts->setSpacing(2);
    const QString pluginName = context.plugin ? context.plugin->manifest.name.localizedValue() : QString();
    pluginTexts->addStretch();
    pluginTexts->addWidget(new NetworkDialogLabel(pluginName, textFont(12, QFont::DemiBold), primaryText(dark)));
    pluginTexts->addWidget(
        new NetworkDialogLabel(PluginNetworkAuthorizationDialogContent::checksumLabel(context.checksum),
                               textFont(9.5, QFont::Normal, true), secondaryText(dark), Qt::ElideMiddle));
    pluginTexts->addStretch();
    pluginRow->addLayout(pluginTexts, 1);
    m_badge = networkDialogBadge(context.packageStatusTitle.toUpper(), context.packageTone);
    pluginRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    stack->addWidget(pluginCard);

    // Target card.
    auto* targetCard = new LayerWidget;
    targetCard->setFixedHeight(62);
    styleBox(targetCard, 12, dark ? SystemColors::white(0.055) : SystemColors::white(1),
             dark ? SystemColors::white(0.08) : SystemColors::black(0.06));
    auto* targetTexts = new QVBoxLayout(targetCard);
    targetTexts->setContentsMargins(12, 10, 12, 0);
    targetTexts->setSpacing(6);
    targetTexts->addWidget(
        new NetworkDialogLabel(context.targetTitle.toUpper(), textFont(9.5, QFont::Bold), secondaryText(dark)));
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(12);
    valueRow->addWidget(
        new NetworkDialogLabel(context.targetValue, textFont(14, QFont::Bold), primaryText(dark), Qt::ElideMiddle), 1);
    auto* detail = new NetworkDialogLabel(context.targetDetail, textFont(10, QFont::DemiBold, true),
                                          AppearanceManager::accentColor(), Qt::ElideMiddle, Qt::AlignRight);
    detail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    detail->setMaximumWidth(180);
    valueRow->addWidget(detail);
    targetTexts->addLayout(valueRow);
    targetTexts->addStretch();
    stack->addWidget(targetCard);

    // Diagnostics: two rows of two, both rows kept when empty.
    auto* grid = new QVBoxLayout;
    grid->setSpacing(10);
    const QList<PluginNetworkAuthorizationDialogDiagnostic> shown = context.diagnostics.mid(0, 4);
    for (int row = 0; row < 2; ++row) {
        auto* rowWidget = new QWidget;
        rowWidget->setFixedHeight(56);
        auto* rowLayout = new QHBoxLayout(rowWidget);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        QList<QWidget*> cards;
        for (int column = 0; column < 2; ++column) {
            const int index = row * 2 + column;
            if (index >= shown.size()) break;
            QWidget* card = networkDialogDiagnosticCard(shown[index]);
            rowLayout->addWidget(card, 1);
            cards.append(card);
        }
        m_diagnosticRows.append(cards);
        grid->addWidget(rowWidget);
    }
    stack->addLayout(grid);

    // Banner.
    m_banner = networkDialogBanner(context.banner);
    stack->addWidget(m_banner);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    using ActionStyle = PluginNetworkAuthorizationActionButton::Style;
    const struct {
        const char* title;
        const char* symbol;
        ActionStyle style;
        int code;
    } actions[] = {{"Deny", "", ActionStyle::deny, PluginNetworkAuthorizationDecision::deny},
                   {"Allow Once", "", ActionStyle::secondary, PluginNetworkAuthorizationDecision::allowOnce},
                   {"Always Allow", "checkmark.shield.fill", ActionStyle::primary,
                    PluginNetworkAuthorizationDecision::alwaysAllow}};
    for (const auto& action : actions) {
        auto* button = new PluginNetworkAuthorizationActionButton(localized(action.title), QLatin1String(action.symbol),
                                                                  action.style);
        const int code = action.code;
        button->actionHandler = [self, code] {
            if (self) self->decide(code);
        };
        buttons->addWidget(button);
        m_priorityButtons.append(button);
    }
    auto* buttonRow = new QWidget;
    buttonRow->setFixedHeight(36);
    buttonRow->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(buttonRow);

    // Footer.
    auto* footer = new NetworkDialogLabel(context.footerText, textFont(9.5), secondaryText(dark), Qt::ElideRight,
                                          Qt::AlignHCenter);
    footer->setFixedHeight(16);
    stack->addWidget(footer);
    stack->addStretch();
    qApp->installEventFilter(this);
}

void PluginNetworkAuthorizationDialogView::viewDidChangeEffectiveAppearance()
{
    const bool dark = isDarkAppearance(this);
    AdaptiveGlassConfiguration glass = m_glassView->configuration();
    glass.tintColor = dark ? SystemColors::rgb(0x1E, 0x1E, 0x1E, 0.75) : SystemColors::rgb(0xF5, 0xF5, 0xF7, 0.82);
    glass.fallbackTintOpacity = dark ? 0.75 : 0.82;
    m_glassView->setConfiguration(glass);
}

bool PluginNetworkAuthorizationDialogView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || !receiver->isWidgetType() || receiver->window() != window() || !isAncestorOf(receiver))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mapFromGlobal(mouse->globalPosition().toPoint());
    const QList<QPointer<QWidget>> controls(m_priorityButtons.cbegin(), m_priorityButtons.cend());
    QWidget* hit = priorityHitTest(this, controls, point);
    QAbstractButton* control = nullptr;
    for (const auto& button : m_priorityButtons)
        if (button && (hit == button || button->isAncestorOf(hit))) control = button;
    if (!control || control == receiver || control->isAncestorOf(receiver)) return false;
    QMouseEvent redirected(type, control->mapFromGlobal(mouse->globalPosition()), mouse->scenePosition(),
                           mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
    QCoreApplication::sendEvent(control, &redirected);
    return true;
}

void PluginNetworkAuthorizationDialogView::decide(int code)
{
    if (m_onDecision) m_onDecision(code);
}

// MARK: - Panel

namespace {
// Whether the decision key is down on the keyboard now; none without an input monitor.
std::optional<bool> networkDialogKeyIsDown(int qtKey)
{
    InputMonitor* monitor = Platform::current().inputMonitor;
    if (!monitor) return std::nullopt;
    const quint16 macKeyCode = qtKey == Qt::Key_Return   ? 36
                               : qtKey == Qt::Key_Enter  ? 76
                               : qtKey == Qt::Key_Escape ? 53
                                                         : 0;
    if (!macKeyCode) return std::nullopt;
    return monitor->isKeyDown(macKeyCode);
}
}  // namespace

PluginNetworkAuthorizationDialogPanel::PluginNetworkAuthorizationDialogPanel(const QRect& contentRect)
    : BorderlessWindow(contentRect)
{
    setFocusPolicy(Qt::StrongFocus);
    setWindowModality(Qt::ApplicationModal);
}

bool PluginNetworkAuthorizationDialogPanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        m_isActive = true;
        // Keys already down now were pressed for something else; their repeats are not always
        // marked as such (the first one the panel sees looks like a fresh press).
        m_keysHeldAtActivation.clear();
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)})
            if (networkDialogKeyIsDown(key).value_or(false)) m_keysHeldAtActivation.insert(key);
    } else if (event->type() == QEvent::WindowDeactivate) {
        m_isActive = false;
        m_keysPressedWhileActive.clear();
    }
    return BorderlessWindow::event(event);
}

void PluginNetworkAuthorizationDialogPanel::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!event->isAutoRepeat() && m_isActive && !m_keysHeldAtActivation.contains(event->key()))
        m_keysPressedWhileActive.insert(event->key());
}

void PluginNetworkAuthorizationDialogPanel::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    if (event->isAutoRepeat()) return;
    // A repeat that was not marked as one: the key is still down.
    if (networkDialogKeyIsDown(event->key()).value_or(false)) return;
    m_keysHeldAtActivation.remove(event->key());
    if (!m_keysPressedWhileActive.remove(event->key())) return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onDecision && !m_decided) {
            m_decided = true;
            onDecision(PluginNetworkAuthorizationDecision::alwaysAllow);
        }
    } else if (event->key() == Qt::Key_Escape) {
        cancelOperation();
    }
}

void PluginNetworkAuthorizationDialogPanel::closeEvent(QCloseEvent* event)
{
    cancelOperation();
    event->accept();
}

void PluginNetworkAuthorizationDialogPanel::cancelOperation()
{
    if (m_decided || !onDecision) return;
    m_decided = true;
    onDecision(PluginNetworkAuthorizationDecision::deny);
}

// MARK: - Modal run

namespace PluginNetworkAuthorizationDialog {

namespace {
PluginWindowHooks& networkDialogHooks()
{
    static PluginWindowHooks hooks;
    return hooks;
}
std::function<void(PluginNetworkAuthorizationDialogPanel*)>& networkDialogShownObserver()
{
    static std::function<void(PluginNetworkAuthorizationDialogPanel*)> observer;
    return observer;
}
}  // namespace

void setPluginWindowHooks(PluginWindowHooks hooks)
{
    networkDialogHooks() = std::move(hooks);
}

void setPanelShownObserver(std::function<void(PluginNetworkAuthorizationDialogPanel*)> observer)
{
    networkDialogShownObserver() = std::move(observer);
}

int runConsentDialog(const PluginNetworkAuthorizationDialogContext& context)
{
    // No widgets, no one to ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return PluginNetworkAuthorizationDecision::deny;
    const QString pluginIdentifier = context.plugin ? context.plugin->id() : QString();
    const PluginWindowHooks hooks = networkDialogHooks();
    if (hooks.beginOutsideClickSuppression) hooks.beginOutsideClickSuppression(pluginIdentifier);

    QEventLoop loop;
    int decision = PluginNetworkAuthorizationDecision::deny;
    bool decided = false;
    auto decide = [&](int code) {
        if (decided) return;
        decided = true;
        decision = code;
        loop.exit();
    };
    auto* panel = new PluginNetworkAuthorizationDialogPanel(QRect(0, 0, 540, 600));
    panel->onDecision = decide;
    auto* view = new PluginNetworkAuthorizationDialogView(context, decide, panel);
    view->setGeometry(0, 0, 540, 600);
    panel->setFixedSize(540, 600);
    KitWindows::applySurfaceShape(panel, 16);
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) panel->move(screen->availableGeometry().center() - QPoint(270, 300));
    if (hooks.nativeParentWindow)
        if (const std::optional<quint64> parent = hooks.nativeParentWindow(pluginIdentifier))
            KitWindows::setTransientForNative(panel, *parent);
    panel->show();
    panel->raise();
    KitWindows::activate(panel);
    panel->setFocus();
    if (auto observer = networkDialogShownObserver()) observer(panel);
    if (!decided) loop.exec();
    panel->onDecision = nullptr;
    panel->hide();
    delete panel;
    if (hooks.endOutsideClickSuppression) hooks.endOutsideClickSuppression(pluginIdentifier);
    return decision;
}

}  // namespace PluginNetworkAuthorizationDialog
