#include "Gallery.h"

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/AdaptiveGlassSeparatorView.h"
#include "ui/AdvancedTextView.h"
#include "ui/Appearance.h"
#include "ui/Colors.h"
#include "ui/EditableSecureTextField.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/GlassPaddedButton.h"
#include "ui/LoadingIndicatorController.h"
#include "ui/PreferenceGlassActionButton.h"
#include "ui/PreferenceGlassIconButton.h"
#include "ui/PreferenceHeaderHintButton.h"
#include "ui/PreferenceSheetButton.h"
#include "ui/PreferencesHoverIconButton.h"
#include "ui/TooltipWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* c : widgets)
        l->addWidget(c, 0, Qt::AlignVCenter);
    l->addStretch();
    return w;
}

// A window's picture as the screen shows it: outside its mask nothing.
QPixmap grabWindow(QWidget* w)
{
    QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!w->mask().isEmpty()) {
        QImage out(img.size(), img.format());
        out.setDevicePixelRatio(img.devicePixelRatio());
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setClipRegion(w->mask());
        p.drawImage(0, 0, img);
        p.end();
        img = out;
    }
    return QPixmap::fromImage(img);
}

QLabel* text(const QString& t, QWidget* parent = nullptr)
{
    auto* l = new QLabel(t, parent);
    return l;
}

QWidget* glassSurface(AdaptiveGlassConfiguration c, const QString& caption)
{
    auto* g = new AdaptiveGlassEffectView(c);
    auto* l = new QVBoxLayout(g->contentHostView());
    l->setContentsMargins(12, 8, 12, 8);
    auto* label = text(caption);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    l->addWidget(label);
    g->setFixedSize(118, 46);
    return g;
}

// Surfaces are built from the configuration of the appearance they are drawn in.
struct AppearanceScope {
    static inline Appearance current = Appearance::aqua();
};

QList<GalleryEntry> entries()
{
    QList<GalleryEntry> e;
    e.append({QStringLiteral("Glass surfaces"), [] {
                  const Appearance a = AppearanceScope::current;
                  auto* w = new QWidget;
                  auto* l = new QGridLayout(w);
                  l->setContentsMargins(12, 12, 12, 12);
                  l->setSpacing(14);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::content(12, a), QStringLiteral("content")), 0, 0);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::header(12, a), QStringLiteral("header")), 0, 1);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::footer(12, a), QStringLiteral("footer")), 0, 2);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::badge(12, a), QStringLiteral("badge")), 0, 3);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::card(12, a), QStringLiteral("card")), 1, 0);
                  l->addWidget(glassSurface(AdaptiveGlassConfiguration::elevatedCard(12, a), QStringLiteral("elevatedCard")), 1, 1);
                  AdaptiveGlassConfiguration item;
                  item.kind = AdaptiveGlassSurfaceKind::listItem;
                  item.cornerRadius = 8;
                  item.tintColor = SystemColors::white(isDarkAppearance(a) ? 0.07 : 0.62);
                  item.fallbackTintOpacity = 0.18;
                  l->addWidget(glassSurface(item, QStringLiteral("listItem")), 1, 2);
                  AdaptiveGlassConfiguration dock = item;
                  dock.kind = AdaptiveGlassSurfaceKind::dock;
                  dock.cornerRadius = 23;
                  l->addWidget(glassSurface(dock, QStringLiteral("dock (capsule)")), 1, 3);
                  auto* sep = new AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem);
                  sep->setFixedWidth(500);
                  l->addWidget(sep, 2, 0, 1, 4);
                  return w;
              }});
    e.append({QStringLiteral("Tooltip and loading badge"), [] {
                  auto* w = new QWidget;
                  auto* l = new QHBoxLayout(w);
                  l->setContentsMargins(12, 12, 12, 12);
                  auto* tip = new TooltipWindow;
                  tip->setText(QStringLiteral("Translate the selection\nwith the default engine"));
                  auto* tipHost = new QLabel;
                  tipHost->setPixmap(grabWindow(tip));
                  auto* loading = new LoadingIndicatorController;
                  loading->show([] {}, QPointF(0, 0));
                  auto* loadingHost = new QLabel;
                  loadingHost->setPixmap(grabWindow(loading->window()));
                  loading->hide();
                  l->addWidget(tipHost);
                  l->addSpacing(20);
                  l->addWidget(loadingHost);
                  l->addStretch();
                  return w;
              }});
    e.append({QStringLiteral("Floating glass panel"), [] {
                  FloatingGlassPanel::Options o;
                  o.contentRect = QRect(0, 0, 300, 90);
                  o.glassConfiguration = AdaptiveGlassConfiguration::content(16, AppearanceScope::current);
                  auto* panel = new FloatingGlassPanel(o);
                  auto* content = new QWidget;
                  auto* l = new QVBoxLayout(content);
                  l->setContentsMargins(16, 12, 16, 12);
                  l->addWidget(text(QStringLiteral("Bonjour tout le monde")));
                  l->addWidget(text(QStringLiteral("Hello, world")));
                  panel->setHostedContentView(content);
                  auto* host = new QLabel;
                  host->setPixmap(grabWindow(panel));
                  delete panel;
                  return row({host});
              }});
    e.append({QStringLiteral("Preference buttons"), [] {
                  auto* cancel = new PreferenceSheetButton(QStringLiteral("Cancel"), PreferenceSheetButton::Style::secondary);
                  auto* save = new PreferenceSheetButton(QStringLiteral("Save"), PreferenceSheetButton::Style::primary);
                  auto* del = new PreferenceSheetButton(QStringLiteral("Delete"), PreferenceSheetButton::Style::destructive);
                  auto* icon = new PreferenceGlassIconButton;
                  icon->setSymbol(QStringLiteral("xmark"), 12);
                  auto* hint = new PreferenceHeaderHintButton(QStringLiteral("Permission needed"), QStringLiteral("info.circle"));
                  auto* primary = new PreferenceGlassActionButton(PreferenceGlassActionButton::Role::primary);
                  primary->setTitle(QStringLiteral("Install"));
                  auto* secondary = new PreferenceGlassActionButton(PreferenceGlassActionButton::Role::secondary);
                  secondary->setTitle(QStringLiteral("Details"));
                  auto* disabled = new PreferenceGlassActionButton(PreferenceGlassActionButton::Role::destructive);
                  disabled->setTitle(QStringLiteral("Remove"));
                  auto* disabled2 = new PreferenceGlassActionButton(PreferenceGlassActionButton::Role::primary);
                  disabled2->setTitle(QStringLiteral("Disabled"));
                  disabled2->setEnabled(false);
                  auto* hover = new PreferencesHoverIconButton;
                  hover->setSymbol(QStringLiteral("trash"), 14);
                  hover->setFixedSize(24, 24);
                  auto* w = new QWidget;
                  auto* v = new QVBoxLayout(w);
                  v->setContentsMargins(12, 12, 12, 12);
                  v->addWidget(row({cancel, save, del, icon, hover}));
                  v->addWidget(row({hint, primary, secondary, disabled, disabled2}));
                  return w;
              }});
    e.append({QStringLiteral("Text fields"), [] {
                  auto* field = new EditableTextField;
                  field->setText(QStringLiteral("Plain text field"));
                  auto* secure = new EditableSecureTextField;
                  secure->setText(QStringLiteral("secret"));
                  auto* editor = new AdvancedTextView;
                  editor->setPlainText(QStringLiteral("function run(input) {\n\treturn input.trim();\n}"));
                  editor->setFixedSize(260, 70);
                  auto* w = new QWidget;
                  auto* v = new QVBoxLayout(w);
                  v->setContentsMargins(12, 12, 12, 12);
                  v->addWidget(row({field, secure}));
                  v->addWidget(row({editor}));
                  return w;
              }});
    return e;
}

} // namespace

QList<GalleryEntry> galleryEntries() { return entries(); }

QImage renderGalleryEntry(const GalleryEntry& entry, bool dark)
{
    const Appearance a = dark ? Appearance::darkAqua() : Appearance::aqua();
    AppearanceScope::current = a;
    AppearanceManager::setApplicationAppearance(a);
    QWidget canvas;
    canvas.setAttribute(Qt::WA_DontShowOnScreen);
    QPalette pal = canvas.palette();
    pal.setColor(QPalette::Window, resolvePreferenceCanvasColor(a));
    pal.setColor(QPalette::WindowText, KitColors::strongText(a));
    pal.setColor(QPalette::Text, KitColors::strongText(a));
    pal.setColor(QPalette::Base, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
    pal.setColor(QPalette::ButtonText, KitColors::strongText(a));
    canvas.setPalette(pal);
    canvas.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&canvas);
    layout->setContentsMargins(8, 8, 8, 8);
    QWidget* component = entry.make();
    layout->addWidget(component);
    canvas.adjustSize();
    canvas.resize(std::max(canvas.width(), 560), canvas.height());
    canvas.show();
    AppearanceManager::notifyAppearanceChanged(&canvas);
    QCoreApplication::processEvents();
    return canvas.grab().toImage();
}

QImage renderGallerySheet(const QList<GalleryEntry>& list)
{
    QList<QPair<QImage, QImage>> images;
    int widthLeft = 0, widthRight = 0, height = 0;
    for (const auto& e : list) {
        const QImage light = renderGalleryEntry(e, false);
        const QImage dark = renderGalleryEntry(e, true);
        widthLeft = std::max(widthLeft, light.width());
        widthRight = std::max(widthRight, dark.width());
        height += std::max(light.height(), dark.height()) + 28;
        images.append({light, dark});
    }
    QImage sheet(widthLeft + widthRight + 30, height + 10, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    int y = 5;
    for (int i = 0; i < list.size(); ++i) {
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(10, y, sheet.width() - 20, 22), Qt::AlignVCenter, list[i].name + QStringLiteral("  (light | dark)"));
        y += 24;
        p.drawImage(10, y, images[i].first);
        p.drawImage(20 + widthLeft, y, images[i].second);
        y += std::max(images[i].first.height(), images[i].second.height()) + 4;
    }
    return sheet;
}
