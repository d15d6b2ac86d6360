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
#include "ui/CustomSegmentedControl.h"
#include "ui/DraggableMenuSwitchRowView.h"
#include "ui/PreferenceCompressionSettingsCardView.h"
#include "ui/PreferenceCompressionSettingsRowView.h"
#include "ui/PreferenceSheetRootView.h"
#include "ui/PreferenceHeaderDescriptionView.h"
#include "ui/PreferenceSettingRowCardView.h"
#include "ui/PreferenceSettingRowGroupView.h"
#include "ui/PreferenceStyling.h"
#include "ui/SettingRowView.h"
#include "ui/SettingsCardView.h"
#include "ui/UnifiedListRowView.h"
#include "files/FileAccessPreferencesViewController.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>

#include <QApplication>
#include <QDir>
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
    for (QWidget* c : widgets) l->addWidget(c, 0, Qt::AlignVCenter);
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
    e.append(
        {QStringLiteral("Glass surfaces"), [] {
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
             l->addWidget(glassSurface(AdaptiveGlassConfiguration::elevatedCard(12, a), QStringLiteral("elevatedCard")),
                          1, 1);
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
                  auto* cancel =
                      new PreferenceSheetButton(QStringLiteral("Cancel"), PreferenceSheetButton::Style::secondary);
                  auto* save = new PreferenceSheetButton(QStringLiteral("Save"), PreferenceSheetButton::Style::primary);
                  auto* del =
                      new PreferenceSheetButton(QStringLiteral("Delete"), PreferenceSheetButton::Style::destructive);
                  auto* icon = new PreferenceGlassIconButton;
                  icon->setSymbol(QStringLiteral("xmark"), 12);
                  auto* hint = new PreferenceHeaderHintButton(QStringLiteral("Permission needed"),
                                                              QStringLiteral("info.circle"));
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

    e.append({QStringLiteral("Setting rows in a group"), [] {
                  auto* group = new PreferenceSettingRowGroupView(12);
                  auto* sw = new QCheckBox;
                  sw->setChecked(true);
                  auto* r1 = SettingRowView::initWithSymbol(
                      QStringLiteral("Show toolbar on selection"),
                      QStringLiteral("Offer actions as soon as text is selected."), std::nullopt,
                      QStringLiteral("sparkles"),
                      SystemColors::color(SystemColors::Name::blue, AppearanceScope::current), sw);
                  auto* r2 = SettingRowView::initWithSymbol(
                      QStringLiteral("[DEBUG] Quick trigger"), QString(), QStringLiteral("Quivyx"),
                      QStringLiteral("bolt.fill"),
                      SystemColors::color(SystemColors::Name::orange, AppearanceScope::current), new QCheckBox);
                  r2->setSecondaryText(QStringLiteral("Left Swipe + Double-tap (Hold)"),
                                       SettingRowView::SecondaryStyle::summaryPill);
                  auto* shortcut = new PreferenceGlassActionButton(PreferenceGlassActionButton::Role::secondary);
                  shortcut->setTitle(QStringLiteral("Ctrl+Shift+T"));
                  auto* r3 = SettingRowView::initWithSymbol(
                      QStringLiteral("Translate"),
                      QStringLiteral("A longer description that wraps onto a second line because the page asked for "
                                     "two lines of secondary text."),
                      QStringLiteral("QuivyxX"), QStringLiteral("globe"), QColor(120, 90, 40), shortcut);
                  r3->setSecondaryTextMaxLines(2);
                  auto* r4 = SettingRowView::initWithSymbol(
                      QStringLiteral("Hovered row"), QStringLiteral("The accent highlight under the pointer."),
                      std::nullopt, QStringLiteral("keyboard"),
                      SystemColors::color(SystemColors::Name::purple, AppearanceScope::current), new QWidget);
                  r4->setHovered(true, false);
                  group->addRow(r1, false);
                  group->addRow(r2, true);
                  group->addRow(r3, true);
                  group->addRow(r4, true);
                  group->setFixedWidth(540);
                  return group;
              }});
    e.append({QStringLiteral("Row card, settings card, header"), [] {
                  auto* w = new QWidget;
                  auto* v = new QVBoxLayout(w);
                  v->setContentsMargins(0, 0, 0, 0);
                  auto [header, close] = makePreferenceSheetHeader(QStringLiteral("Plug-in Settings"), nullptr);
                  (void)close;
                  v->addWidget(header);
                  auto* desc = new PreferenceHeaderDescriptionView(
                      QStringLiteral("Configure how plug-ins reach your files."), QStringLiteral("Long description."));
                  v->addWidget(row({desc}));
                  auto* card = new PreferenceSettingRowCardView(12);
                  card->rowView()->setTitle(QStringLiteral("Open the plug-in store"));
                  card->rowView()->setSecondaryText(QStringLiteral("A whole-row button"),
                                                    SettingRowView::SecondaryStyle::text);
                  card->setClickAction([] {});
                  v->addWidget(card);
                  auto* sc = new SettingsCardView;
                  sc->addRow(SettingRowView::initWithSymbol(
                      QStringLiteral("Clipboard history"), QStringLiteral("Keep what you copy."), std::nullopt,
                      QStringLiteral("doc.on.doc"),
                      SystemColors::color(SystemColors::Name::teal, AppearanceScope::current), new QCheckBox));
                  sc->addRow(SettingRowView::initWithSymbol(
                      QStringLiteral("Text recognition"), QStringLiteral("Read text on screen."), std::nullopt,
                      QStringLiteral("doc.text.magnifyingglass"),
                      SystemColors::color(SystemColors::Name::green, AppearanceScope::current), new QCheckBox));
                  v->addWidget(sc);
                  w->setFixedWidth(540);
                  return w;
              }});
    e.append({QStringLiteral("Glass fields and labels"), [] {
                  const Appearance a = AppearanceScope::current;
                  auto* field = new EditableTextField;
                  field->setText(QStringLiteral("80"));
                  stylePreferenceGlassTextField(field, 62.0, true, a);
                  auto* free = new EditableTextField;
                  free->setPlaceholderText(QStringLiteral("Placeholder"));
                  stylePreferenceGlassTextField(free, 180.0, false, a);
                  auto* popup = new QComboBox;
                  popup->addItems({QStringLiteral("Automatic"), QStringLiteral("Manual")});
                  stylePreferenceGlassPopUpButton(popup, 140.0, a);
                  auto* w = new QWidget;
                  auto* v = new QVBoxLayout(w);
                  v->setContentsMargins(12, 12, 12, 12);
                  v->addWidget(makePreferenceCaptionLabel(QStringLiteral("Image quality")));
                  v->addWidget(makePreferenceControlRow(QStringLiteral("Quality"),
                                                        QStringLiteral("Higher keeps more detail."),
                                                        makeControlWithUnitLabel(field, QStringLiteral("%"))));
                  v->addWidget(makePreferenceControlRow(QStringLiteral("Name"), std::nullopt, free));
                  v->addWidget(makePreferenceControlRow(QStringLiteral("Mode"), std::nullopt, popup));
                  w->setFixedWidth(540);
                  return w;
              }});
    e.append({QStringLiteral("Compression card and list cells"), [] {
                  const Appearance a = AppearanceScope::current;
                  auto* card = new PreferenceCompressionSettingsCardView;
                  auto* v = new QVBoxLayout(card);
                  v->setContentsMargins(0, 0, 0, 0);
                  v->setSpacing(0);
                  auto* quality = new QComboBox;
                  quality->addItems({QStringLiteral("High")});
                  stylePreferenceGlassPopUpButton(quality, 110.0, a);
                  v->addWidget(new PreferenceCompressionSettingsRowView(
                      QStringLiteral("slider.horizontal.3"), SystemColors::color(SystemColors::Name::blue, a),
                      QStringLiteral("Quality"), QStringLiteral("How much detail to keep"), quality, true));
                  v->addWidget(new PreferenceCompressionSettingsRowView(
                      QStringLiteral("photo.on.rectangle.angled"), SystemColors::color(SystemColors::Name::purple, a),
                      QStringLiteral("Format"), QStringLiteral("Keep the original format"), new QCheckBox, false));
                  card->setFixedWidth(520);
                  auto* cell = new PreferenceGlassListCellBackgroundView;
                  cell->setFixedSize(250, 44);
                  auto* hovered = new PreferenceGlassListCellBackgroundView;
                  hovered->tracksHover = false;
                  hovered->isHovered = true;
                  hovered->updateAppearance();
                  hovered->setFixedSize(250, 44);
                  auto* w = new QWidget;
                  auto* l = new QVBoxLayout(w);
                  l->setContentsMargins(8, 8, 8, 8);
                  l->addWidget(card);
                  l->addWidget(row({cell, hovered}));
                  return w;
              }});
    e.append({QStringLiteral("Segmented controls"), [] {
                  auto* tab = new CustomSegmentedControl({QStringLiteral("Image"), QStringLiteral("Video")},
                                                         CustomSegmentedControl::ControlStyle::tab);
                  auto* option = new CustomSegmentedControl(
                      {QStringLiteral("Off"), QStringLiteral("Automatic"), QStringLiteral("On")},
                      CustomSegmentedControl::ControlStyle::option);
                  option->setSelectedSegment(1);
                  auto* equal =
                      new CustomSegmentedControl({QStringLiteral("S"), QStringLiteral("Medium"), QStringLiteral("L")},
                                                 CustomSegmentedControl::ControlStyle::option);
                  equal->setSegmentWidthMode(CustomSegmentedControl::SegmentWidthMode::equal);
                  equal->setSelectedSegment(2);
                  auto* opaque = new CustomSegmentedControl({QStringLiteral("Compact"), QStringLiteral("Standard")},
                                                            CustomSegmentedControl::ControlStyle::option);
                  opaque->setUseTransparentTrackStyle(false);
                  auto* w = new QWidget;
                  auto* v = new QVBoxLayout(w);
                  v->setContentsMargins(12, 12, 12, 12);
                  v->addWidget(row({tab, option}));
                  v->addWidget(row({equal, opaque}));
                  return w;
              }});
    e.append({QStringLiteral("Menu rows and unified list row"), [] {
                  auto* panel = new AdaptiveGlassEffectView([] {
                      AdaptiveGlassConfiguration c;
                      c.kind = AdaptiveGlassSurfaceKind::menu;
                      c.cornerRadius = 6;
                      c.tintColor = resolveMenuPanelBackgroundColor(AppearanceScope::current);
                      c.fallbackTintOpacity = 1;
                      return c;
                  }());
                  auto* v = new QVBoxLayout(panel->contentHostView());
                  v->setContentsMargins(6, 6, 6, 6);
                  v->setSpacing(2);
                  auto* a =
                      new MenuSwitchRowView(QStringLiteral("doc.on.doc"), QStringLiteral("Clipboard History"), true);
                  auto* b = new DraggableMenuSwitchRowView(QStringLiteral("globe"), QStringLiteral("Translate"), false);
                  auto* c = new DraggableMenuSwitchRowView(QStringLiteral("sparkles"),
                                                           QStringLiteral("Ask AI (highlighted)"), true);
                  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                  QCoreApplication::sendEvent(c, &enter);
                  v->addWidget(a);
                  v->addWidget(b);
                  v->addWidget(c);
                  panel->setFixedWidth(260);
                  auto* list = new UnifiedListRowView;
                  list->titleLabel()->setText(QStringLiteral("Word counter"));
                  list->setIcon(QStringLiteral("doc.text.magnifyingglass"));
                  list->setFixedSize(300, 56);
                  auto* on = new UnifiedListRowView;
                  on->titleLabel()->setText(QStringLiteral("Enabled item"));
                  on->setIcon(QStringLiteral("bolt.fill"));
                  on->statusIndicatorView()->setEnabledState(true);
                  on->setFixedSize(300, 56);
                  auto* col = new QWidget;
                  auto* cl = new QVBoxLayout(col);
                  cl->setContentsMargins(0, 0, 0, 0);
                  cl->addWidget(list);
                  cl->addWidget(on);
                  auto* w = new QWidget;
                  auto* h = new QHBoxLayout(w);
                  h->setContentsMargins(8, 8, 8, 8);
                  h->addWidget(panel, 0, Qt::AlignTop);
                  h->addWidget(col, 0, Qt::AlignTop);
                  h->addStretch();
                  return w;
              }});
    e.append({QStringLiteral("Kind tags"), [] {
                  auto* w = new QWidget;
                  auto* h = new QHBoxLayout(w);
                  h->setContentsMargins(12, 12, 12, 12);
                  const char* names[] = {"File", "Web App", "Text"};
                  for (int tone = 0; tone < 3; ++tone) {
                      const KindTagColors c = resolveKindTagColors(tone, AppearanceScope::current);
                      auto* tag = new LayerWidget;
                      tag->layer().backgroundColor = c.background;
                      tag->layer().borderColor = c.border;
                      tag->layer().borderWidth = 1;
                      tag->layer().cornerRadius = 5;
                      auto* l = new QHBoxLayout(tag);
                      l->setContentsMargins(8, 2, 8, 2);
                      auto* t = text(QLatin1String(names[tone]));
                      QPalette p = t->palette();
                      p.setColor(QPalette::WindowText, c.text);
                      t->setPalette(p);
                      l->addWidget(t);
                      h->addWidget(tag);
                  }
                  h->addStretch();
                  return w;
              }});
    e.append({QStringLiteral("Folder authorization page"), [] {
                  // Two grants: the home folder (the recommended row) and one more folder.
                  UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
                  const QString home = FileAccessPreferencesViewController::homeFolderURL().toLocalFile();
                  QDir().mkpath(QDir::tempPath() + QStringLiteral("/quivyx-gallery/Projects"));
                  auto& m = SandboxFileAccessManager::shared();
                  m.authorizeLocation(QUrl::fromLocalFile(home));
                  m.authorizeLocation(
                      QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/quivyx-gallery/Projects")));
                  auto* page = new FileAccessPreferencesViewController;
                  QWidget* view = page->view();
                  view->setFixedSize(600, 500);
                  QObject::connect(view, &QObject::destroyed, page, &QObject::deleteLater);
                  return view;
              }});
    e.append({QStringLiteral("Folder authorization page, empty"), [] {
                  UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
                  auto* page = new FileAccessPreferencesViewController;
                  QWidget* view = page->view();
                  view->setFixedSize(600, 500);
                  QObject::connect(view, &QObject::destroyed, page, &QObject::deleteLater);
                  return view;
              }});
    return e;
}

}  // namespace

QList<GalleryEntry> galleryEntries()
{
    return entries();
}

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
        p.drawText(QRect(10, y, sheet.width() - 20, 22), Qt::AlignVCenter,
                   list[i].name + QStringLiteral("  (light | dark)"));
        y += 24;
        p.drawImage(10, y, images[i].first);
        p.drawImage(20 + widthLeft, y, images[i].second);
        y += std::max(images[i].first.height(), images[i].second.height()) + 4;
    }
    return sheet;
}
