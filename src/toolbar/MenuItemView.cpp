#include "toolbar/MenuItemView.h"

#include "actions/ActionContentKinds.h"
#include "actions/PasteAction.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "foundation/Localization.h"
#include "platform/Pasteboard.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "toolbar/PluginIconRenderView.h"
#include "toolbar/AnimatedIconDocument.h"
#include "toolbar/PluginIcons.h"
#include "toolbar/ToolbarHintProviding.h"
#include "toolbar/ToolbarItemDisplayOptions.h"
#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarStyle.h"
#include "toolbar/TooltipManager.h"
#include "ui/Colors.h"
#include "ui/SymbolImages.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>
#include <qcoro/qcorotask.h>

namespace {
const QString kMenuItemPasteIdentifier = QStringLiteral("com.Quivyx.actions.paste");
const QString kMenuItemFallbackSymbol = QStringLiteral("puzzlepiece.extension");

QFont menuItemFont()
{
    return QApplication::font("QMenu");
}

// The size a plain-text label gives a single line. Kept per font and text: the same titles are
// measured for the rows and again by their items on every show.
QSize menuItemTextSize(const QFont& font, const QString& text)
{
    static QHash<QString, QSize> sizes;
    const QString key = font.key() + QChar(0x1f) + text;
    if (const auto it = sizes.constFind(key); it != sizes.constEnd()) return *it;
    if (sizes.size() >= 4096) sizes.clear();  // titles are few; this only stops unbounded growth
    const QSize size = QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).size();
    sizes.insert(key, size);
    return size;
}

// One interface per item: a button named by its title that clicks when pressed.
class MenuItemAccessible : public QAccessibleWidget {
public:
    explicit MenuItemAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        auto* item = qobject_cast<MenuItemView*>(widget());
        if (item && name == pressAction() && item->onClick) item->onClick();
    }
};

QAccessibleInterface* menuItemAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MenuItemView") && object && object->isWidgetType())
        return new MenuItemAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Insets, icon, title, the gap between them and the hint with its leading space; at least square.
double menuItemWidth(bool showIcon, std::optional<double> titleWidth, std::optional<double> hintWidth)
{
    const EdgeInsets insets = resolveToolbarItemInsets();
    double w = insets.left + insets.right;
    if (showIcon) w += 16;
    if (titleWidth) w += std::ceil(*titleWidth);
    if (showIcon && titleWidth) w += 6;
    if (hintWidth) w += std::ceil(*hintWidth) + 24;
    return std::ceil(std::max(w, ToolbarMetrics::current().itemHeight));
}

QImage menuItemSymbol(const QString& name)
{
    const QString symbol = SymbolImages::exists(name) ? name : kMenuItemFallbackSymbol;
    return SymbolImages::image(symbol, 13, Qt::black);
}
}  // namespace

ToolbarItemDisplayOptions ToolbarItemDisplayOptions::fromSettings()
{
    PreferencesManager& p = PreferencesManager::shared();
    return {p.value(Settings::toolbarShowIcon), p.value(Settings::toolbarShowText),
            p.value(Settings::toolbarShowShortcut)};
}

MenuItemView::MenuItemView(QuivyxActionPtr action, bool showIcon, bool showText, bool showShortcut,
                           ToolbarOrientation layoutOrientation, bool startsLottiePlayback, bool acceptsFileDrops,
                           QWidget* parent)
    : QWidget(parent),
      m_action(std::move(action)),
      m_showIcon(showIcon),
      m_showText(showText),
      m_showShortcut(showShortcut),
      m_layoutOrientation(layoutOrientation),
      m_startsLottiePlayback(startsLottiePlayback),
      m_acceptsFileDrops(acceptsFileDrops)
{
    static const bool factoryInstalled = (QAccessible::installFactory(menuItemAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(int(ToolbarMetrics::current().itemHeight));
    const QFont font = menuItemFont();
    m_title = m_action->title();
    if (m_showText) m_titleSize = menuItemTextSize(font, m_title);
    if (m_showShortcut) m_hint = shortcutText();
    if (!m_hint.isEmpty()) m_hintSize = menuItemTextSize(font, m_hint);
    updateToolTips();
    configureIcon();
    setObjectName(QStringLiteral("toolbar.item.") + m_action->identifier());
    setAccessibleName(m_action->title());
    setAccessibleDescription(tooltipText(*m_action));
    setAcceptDrops(m_acceptsFileDrops);
    if (m_startsLottiePlayback && isPasteAction()) {
        // The pasteboard is read off the main thread; the tooltip follows when it answers.
        [](MenuItemView* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
            const QString preview = co_await PasteAction::clipboardPreviewText();
            if (!*alive) co_return;
            self->m_pastePreview = preview;
            self->updateToolTips();
        }(this, m_alive);
    }
    refreshVisualState();
}

QString MenuItemView::titleText() const
{
    return m_title;
}

QString MenuItemView::shortcutText() const
{
    return shortcutText(*m_action);
}

QString MenuItemView::shortcutText(const QuivyxAction& action)
{
    const std::shared_ptr<const Plugin> plugin = action.plugin();
    const QString key = plugin ? plugin->id() : action.identifier();
    const QMap<QString, ShortcutRecord> shortcuts = PreferencesManager::shared().extensionShortcuts();
    const auto it = shortcuts.constFind(key);
    return it == shortcuts.constEnd() ? QString() : it->displayString();
}

void MenuItemView::configureIcon()
{
    std::optional<QString> spec;
    std::optional<PluginIconType> declaredKind;
    std::optional<double> scale;
    const std::shared_ptr<const Plugin> plugin = m_action->plugin();
    if (plugin) {
        spec = m_action->iconName();
        declaredKind = plugin->manifest.iconType;
        scale = plugin->manifest.iconScale;
    } else {
        const BuiltInActionIconSource source = BuiltInActionIconSource::forAction(*m_action);
        if (!source.iconName) {
            showStaticIcon(menuItemSymbol(m_action->iconName().value_or(kMenuItemFallbackSymbol)), true);
            return;
        }
        spec = source.iconName;
        declaredKind = source.iconType;
        scale = source.iconScale;
    }
    const std::optional<PluginIcons::Spec> parsed = PluginIcons::parse(spec, declaredKind);
    if (parsed && parsed->kind == PluginIconType::lottie) {
        std::optional<QByteArray> document;
        if (plugin) {
            document = AnimatedIconDocument::loadPluginLottieData(plugin, *spec);
        } else {
            QString value = *spec;
            value.remove(QRegularExpression(QStringLiteral("^lottie:"), QRegularExpression::CaseInsensitiveOption));
            value = value.trimmed();
            if (value.startsWith(QLatin1String("data:"))) document = PluginIcons::decodeDataURL(value);
        }
        const bool autoplay = m_startsLottiePlayback && (iconAnimationIsAutomatic() || m_isHighlighted);
        const BuiltInActionIconSource source = BuiltInActionIconSource::forAction(*m_action);
        m_iconImageView = new PluginIconRenderView(this);
        m_iconImageView->setGeometry(partRects().icon);
        m_iconImageView->setTintColor(m_textColor);
        m_iconImageView->setVisible(m_showIcon);
        m_iconImageView->configure(document, plugin ? plugin->manifest.iconLottieStillFrame : source.lottieStillFrame,
                                   scale, menuItemSymbol(QStringLiteral("play.circle")), m_action->title(), autoplay);
        m_iconScale = m_iconImageView->currentIconScale();
        return;
    }
    m_iconScale = PluginIconRenderView::clampedIconScale(scale);
    QPointer<MenuItemView> self = this;
    const PluginIcons::Image image =
        PluginIcons::resolve(plugin, spec, declaredKind, [self](const PluginIcons::Image& delivered) {
            if (self) self->showStaticIcon(delivered.image, delivered.isTemplate);
        });
    showStaticIcon(image.image, image.isTemplate);
}

void MenuItemView::showStaticIcon(const QImage& image, bool isTemplate)
{
    m_iconImage = image;
    m_iconIsTemplate = isTemplate;
    update();
}

MenuItemView::PartRects MenuItemView::partRects() const
{
    // Icon, title and hint 6 apart from the leading inset; in a column the hint ends the row.
    const EdgeInsets insets = resolveToolbarItemInsets();
    const int h = height();
    const bool hasTitle = m_showText, hasHint = !m_hint.isEmpty();
    int used = int(insets.left) + int(insets.right);
    int parts = 0;
    if (m_showIcon) used += 16, ++parts;
    if (hasTitle) used += m_titleSize.width(), ++parts;
    if (hasHint) used += m_hintSize.width(), ++parts;
    used += 6 * std::max(0, parts - 1);
    const int free = std::max(0, width() - used);
    const int hintExtra = hasHint && m_layoutOrientation == ToolbarOrientation::vertical ? free : 0;
    PartRects rects;
    int x = int(insets.left);
    if (m_showIcon) {
        rects.icon = QRect(x, (h - 16) / 2, 16, 16);
        x += 16 + 6;
    }
    if (hasTitle) {
        rects.title = QRect(x, (h - m_titleSize.height()) / 2, m_titleSize.width(), m_titleSize.height());
        x += rects.title.width() + 6;
    }
    if (hasHint) {
        const int hintX = m_layoutOrientation == ToolbarOrientation::vertical ? x + hintExtra : x;
        rects.hint = QRect(hintX, (h - m_hintSize.height()) / 2, m_hintSize.width(), m_hintSize.height());
    }
    return rects;
}

bool MenuItemView::isPasteAction() const
{
    return CloneRegistry::resolve(m_action->identifier()) == kMenuItemPasteIdentifier;
}

void MenuItemView::updateToolTips()
{
    const QString text = tooltipText(*m_action, m_pastePreview);
    setToolTip(text);
    setAccessibleDescription(text);
}

QString MenuItemView::tooltipText(const QuivyxAction& action, const std::optional<QString>& pastePreview)
{
    if (CloneRegistry::resolve(action.identifier()) == kMenuItemPasteIdentifier)
        return pastePreview.value_or(action.title());
    if (const auto* hinting = dynamic_cast<const ToolbarHintProviding*>(&action)) {
        if (const std::optional<QString> hint = hinting->toolbarHint()) return *hint;
        return localized("No paste preview available");
    }
    return action.title();
}

bool MenuItemView::showsTooltipWindowOnHover() const
{
    if (!m_showText) return true;
    return dynamic_cast<const ToolbarHintProviding*>(m_action.get()) || isPasteAction();
}

double MenuItemView::preferredItemWidth() const
{
    return menuItemWidth(m_showIcon, m_showText ? std::optional<double>(m_titleSize.width()) : std::nullopt,
                         m_hint.isEmpty() ? std::nullopt : std::optional<double>(m_hintSize.width()));
}

QList<double> MenuItemView::measureItemWidths(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                              bool showShortcut)
{
    const QFont font = menuItemFont();
    const auto labelWidth = [&font](const QString& text) { return double(menuItemTextSize(font, text).width()); };
    QList<double> widths;
    widths.reserve(actions.size());
    for (const QuivyxActionPtr& action : actions) {
        std::optional<double> title, hint;
        if (showText) title = labelWidth(action->title());
        if (showShortcut) {
            const QString text = shortcutText(*action);
            if (!text.isEmpty()) hint = labelWidth(text);
        }
        widths.append(menuItemWidth(showIcon, title, hint));
    }
    return widths;
}

double MenuItemView::measureColumnWidth(const QList<QuivyxActionPtr>& actions, bool showIcon, bool showText,
                                        bool showShortcut, ToolbarOrientation)
{
    if (actions.isEmpty()) return ToolbarMetrics::current().itemHeight;
    double widest = 0;
    for (double width : measureItemWidths(actions, showIcon, showText, showShortcut)) widest = std::max(widest, width);
    return std::ceil(widest);
}

QSize MenuItemView::sizeHint() const
{
    return {int(preferredItemWidth()), int(ToolbarMetrics::current().itemHeight)};
}

void MenuItemView::refreshVisualState()
{
    const Appearance appearance = ToolbarStyle::resolveToolbarAppearance();
    if (AppearanceManager::effectiveAppearance(this) != appearance) AppearanceManager::setAppearance(this, appearance);
    const ToolbarStyle::ItemLook look = ToolbarStyle::itemLook(m_isPressed, m_isHighlighted, appearance);
    m_textColor = ToolbarStyle::resolveToolbarItemTextColor(appearance);
    m_hintColor = m_textColor;
    m_hintColor.setAlphaF(float(look.shortcutAlpha));
    if (m_iconImageView) m_iconImageView->setTintColor(m_textColor);
    update();
}

bool MenuItemView::iconAnimationIsAutomatic()
{
    return PreferencesManager::shared().value(Settings::toolbarIconAnimationMode) ==
           ToolbarIconAnimationMode::automatic;
}

void MenuItemView::updateIconAnimation()
{
    const bool play = m_startsLottiePlayback && (iconAnimationIsAutomatic() || m_isHighlighted);
    if (m_iconImageView && m_iconImageView->animationView() && m_iconImageView->isLottieAnimationPlaying() != play)
        m_iconImageView->setLottiePlaying(play);
}

bool MenuItemView::event(QEvent* e)
{
    if (e->type() == AppearanceManager::appearanceChangeEventType()) refreshVisualState();
    return QWidget::event(e);
}

void MenuItemView::enterEvent(QEnterEvent*)
{
    m_isHighlighted = true;
    refreshVisualState();
    updateIconAnimation();
    if (showsTooltipWindowOnHover())
        TooltipManager::shared().show(tooltipText(*m_action, m_pastePreview), this, m_layoutOrientation);
}

void MenuItemView::leaveEvent(QEvent*)
{
    m_isHighlighted = false;
    m_isPressed = false;
    refreshVisualState();
    updateIconAnimation();
    TooltipManager::shared().orderOut();
}

void MenuItemView::mousePressEvent(QMouseEvent*)
{
    m_isPressed = true;
    refreshVisualState();
}

void MenuItemView::mouseReleaseEvent(QMouseEvent* event)
{
    m_isPressed = false;
    refreshVisualState();
    if (rect().contains(event->position().toPoint()) && onClick) onClick();
}

void MenuItemView::paintEvent(QPaintEvent*)
{
    const ToolbarStyle::ItemLook look =
        ToolbarStyle::itemLook(m_isPressed, m_isHighlighted, AppearanceManager::effectiveAppearance(this));
    QPainter p(this);
    if (look.background.alpha() != 0 || look.borderWidth != 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const double radius =
            ToolbarMetrics::itemCornerRadius(ToolbarMetrics::currentCornerStyle(), ToolbarMetrics::current());
        const QRectF r = QRectF(rect()).adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2,
                                                 -look.borderWidth / 2);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, look.background);
        if (look.borderWidth > 0) p.strokePath(path, QPen(look.border, look.borderWidth));
        p.restore();
    }
    const PartRects rects = partRects();
    if (m_showIcon && !m_iconImageView && !m_iconImage.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centred on its 16-point box, scaled proportionally; it may reach beyond the box.
        const QSizeF box(std::max(1.0, 16 * m_iconScale), std::max(1.0, 16 * m_iconScale));
        const QSizeF drawn = QSizeF(m_iconImage.size()).scaled(box, Qt::KeepAspectRatio);
        const QRectF target(
            QPointF(rects.icon.x() + (16 - drawn.width()) / 2, rects.icon.y() + (16 - drawn.height()) / 2), drawn);
        p.drawImage(target, m_iconIsTemplate && m_textColor.isValid() ? SymbolImages::tinted(m_iconImage, m_textColor)
                                                                      : m_iconImage);
        p.restore();
    }
    p.setFont(menuItemFont());
    if (m_showText) {
        p.setPen(m_textColor);
        p.drawText(rects.title, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    }
    if (!m_hint.isEmpty()) {
        p.setPen(m_hintColor);
        p.drawText(rects.hint, Qt::AlignLeft | Qt::AlignVCenter, m_hint);
    }
}

void MenuItemView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_iconImageView) m_iconImageView->setGeometry(partRects().icon);
}

FileDragResourcePayload MenuItemView::payloadFromMimeData(const QMimeData* data)
{
    // One item per dragged URL, as a drag pasteboard holds them; the other forms in one more.
    QList<PasteboardItem> items;
    if (!data) return {};
    for (const QUrl& url : data->urls()) {
        PasteboardItem item;
        item.setData(url.isLocalFile() ? PasteboardType::fileURL : PasteboardType::url, url.toEncoded());
        items.append(item);
    }
    PasteboardItem rest;
    for (const QString& format : data->formats()) {
        if (format == QLatin1String("text/uri-list")) continue;
        if (const std::optional<QString> type = PasteboardTypes::typeForMimeType(format))
            rest.setData(*type, data->data(format));
    }
    if (!rest.types.isEmpty()) items.append(rest);
    return FileDragResourcePayload::fromItems(items);
}

void MenuItemView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void MenuItemView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_acceptsFileDrops) return event->ignore();
    const FileDragResourcePayload payload = payloadFromMimeData(event->mimeData());
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return event->ignore();
    m_isHighlighted = true;
    refreshVisualState();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MenuItemView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (!m_acceptsFileDrops) return;
    m_isHighlighted = false;
    refreshVisualState();
}

void MenuItemView::dropEvent(QDropEvent* event)
{
    if (!m_acceptsFileDrops) return event->ignore();
    const FileDragResourcePayload payload = payloadFromMimeData(event->mimeData());
    if (payload.localFileURLs.isEmpty() && payload.remoteResourceURLs.isEmpty()) return event->ignore();
    m_isHighlighted = false;
    m_isPressed = false;
    refreshVisualState();
    if (onFileDrop) onFileDrop(payload, std::nullopt);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
