#include "files/FileAccessPreferencesViewController.h"

#include "files/SandboxFileAccessManager.h"
#include "foundation/Localization.h"
#include "ui/Colors.h"
#include "ui/GlassPaddedButton.h"
#include "ui/PreferenceCompressionIconBadgeView.h"
#include "ui/PreferenceGlassListCellBackgroundView.h"
#include "ui/PreferenceSheetRootView.h"
#include "ui/PreferenceStyling.h"
#include "ui/PreferencesGlassButtonChrome.h"
#include "ui/SymbolImages.h"
#include "ui/WrappingLabel.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
void setTextColor(QLabel* l, const QColor& c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

QString tr_(const char* text)
{
    return localized(text);
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint)
{
    return QPixmap::fromImage(SymbolImages::image(name, size, tint));
}

// Applies a never-highlighted glass chrome to a padded button.
void applyChrome(GlassPaddedButton* b, PreferencesGlassButtonProminence prominence, double minimumWidth)
{
    const auto chrome = PreferencesGlassButtonChrome::resolve(prominence, b->effectiveAppearance(), false);
    LayerStyle& l = b->layer();
    l.cornerRadius = 8;
    l.borderWidth = 0.5;
    l.backgroundColor = chrome.backgroundColor;
    l.borderColor = chrome.borderColor;
    l.shadowColor = chrome.shadowColor;
    l.shadowOpacity = chrome.shadowOpacity;
    l.shadowOffset = chrome.shadowOffset;
    l.shadowRadius = chrome.shadowRadius;
    b->setContentTintColor(chrome.titleColor);
    b->setTitleColor(chrome.titleColor);
    b->setContentPadding({5, 13, 5, 13});
    b->setMinimumHeightValue(30);
    b->setMinimumWidthValue(minimumWidth);
    b->layerDidChange();
    b->updateGeometry();
}

// The page's appearance follows its root view.
class AppearanceForwarder : public QObject {
public:
    AppearanceForwarder(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == AppearanceManager::appearanceChangeEventType()) m_fn();
        return false;
    }

private:
    std::function<void()> m_fn;
};
}  // namespace

FileAccessFolderCellView::FileAccessFolderCellView(QWidget* parent)
    : LayerWidget(parent),
      m_container(new PreferenceGlassListCellBackgroundView),
      m_iconBadge(new PreferenceCompressionIconBadgeView),
      m_iconImageView(new QLabel),
      m_pathLabel(new QLabel),
      m_detailLabel(new QLabel),
      m_deleteButton(new KitButton)
{
    setupViews();
}

void FileAccessFolderCellView::setupViews()
{
    layer().backgroundColor = SystemColors::clear();
    setFixedHeight(60);
    // The folder's path is the user's own text.
    for (QLabel* label : {m_iconImageView, m_pathLabel, m_detailLabel}) label->setTextFormat(Qt::PlainText);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(8, 4, 8, 4);
    outer->addWidget(m_container, 0, 0);
    m_iconBadge->layer().cornerRadius = 7;
    m_iconBadge->setFixedSize(28, 28);
    m_iconImageView->setParent(m_iconBadge);
    m_iconImageView->setGeometry(5, 5, 18, 18);
    m_iconImageView->setAlignment(Qt::AlignCenter);
    m_pathLabel->setFont(pixelFont(12, QFont::Medium));
    setTextColor(m_pathLabel, KitColors::strongText(AppearanceManager::applicationAppearance()));
    m_detailLabel->setFont(pixelFont(11));
    m_deleteButton->setImagePosition(KitButton::ImagePosition::imageOnly);
    m_deleteButton->setSymbol(QStringLiteral("trash"), 14, SymbolImages::Weight::regular, tr_("Remove Folder Access"));
    m_deleteButton->setToolTipAndAccessibility(tr_("Remove Folder Access"));
    m_deleteButton->setFixedSize(24, 24);
    QObject::connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteTapped(); });
    auto* text = new QWidget;
    auto* tv = new QVBoxLayout(text);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    tv->addWidget(m_pathLabel);
    tv->addWidget(m_detailLabel);
    m_pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detailLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* h = new QHBoxLayout(m_container->contentView());
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(10);
    h->addWidget(m_iconBadge, 0, Qt::AlignVCenter);
    h->addWidget(text, 1, Qt::AlignVCenter);
    h->addWidget(m_deleteButton, 0, Qt::AlignVCenter);
}

void FileAccessFolderCellView::configure(const QString& path, const QString& detailText, bool isRecommendedScope)
{
    m_isRecommendedScope = isRecommendedScope;
    const QString shown = FileAccessPreferencesViewController::abbreviatingWithTilde(path);
    m_pathLabel->setText(QFontMetrics(m_pathLabel->font()).elidedText(shown, Qt::ElideMiddle, 420));
    m_pathLabel->setToolTip(shown);
    m_detailLabel->setText(detailText);
    m_iconSymbol = isRecommendedScope ? QStringLiteral("house") : QStringLiteral("folder");
    applyAppearance();
}

void FileAccessFolderCellView::applyAppearance()
{
    const Appearance a = effectiveAppearance();
    const QColor tint =
        SystemColors::color(m_isRecommendedScope ? SystemColors::Name::blue : SystemColors::Name::teal, a);
    m_iconBadge->setIconColor(tint);
    m_iconImageView->setPixmap(symbolPixmap(m_iconSymbol, 17, tint));
    setTextColor(m_pathLabel, KitColors::strongText(a));
    setTextColor(m_detailLabel, KitColors::secondaryText(a));
    m_deleteButton->setContentTintColor(SystemColors::color(SystemColors::Name::red, a));
}

void FileAccessFolderCellView::deleteTapped()
{
    // The page refills its rows from inside the callback, replacing it: run a copy.
    if (auto callback = onDelete) callback();
}

FileAccessEmptyStateView::FileAccessEmptyStateView(QWidget* parent)
    : LayerWidget(parent),
      m_iconBadge(new PreferenceCompressionIconBadgeView),
      m_iconImageView(new QLabel),
      m_titleLabel(new QLabel(tr_("No folders authorized yet"))),
      m_detailLabel(new WrappingLabel(
          tr_("Use the recommended user folder access for fewer prompts, or add only the folders you need.")))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    m_iconBadge->layer().cornerRadius = 9;
    m_iconBadge->setFixedSize(38, 38);
    m_iconImageView->setParent(m_iconBadge);
    m_iconImageView->setGeometry(8, 8, 22, 22);
    m_iconImageView->setTextFormat(Qt::PlainText);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(pixelFont(13, QFont::DemiBold));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_detailLabel->setFont(pixelFont(11));
    m_detailLabel->setAlignment(Qt::AlignHCenter);
    m_detailLabel->setMaximumLines(2);
    m_detailLabel->setPreferredMaximumLayoutWidth(360);
    m_detailLabel->setFixedWidth(360);
    v->addWidget(m_iconBadge, 0, Qt::AlignHCenter);
    v->addWidget(m_titleLabel, 0, Qt::AlignHCenter);
    v->addWidget(m_detailLabel, 0, Qt::AlignHCenter);
    applyAppearance(effectiveAppearance());
}

void FileAccessEmptyStateView::applyAppearance(const Appearance& a)
{
    const QColor teal = SystemColors::color(SystemColors::Name::teal, a);
    m_iconBadge->setIconColor(teal);
    m_iconImageView->setPixmap(symbolPixmap(QStringLiteral("folder.badge.plus"), 22, teal));
    setTextColor(m_titleLabel, KitColors::strongText(a));
    m_detailLabel->setTextColor(KitColors::secondaryText(a));
}

FileAccessPreferencesViewController::FileAccessPreferencesViewController()
{
    m_view = new PreferenceGlassSheetRootView;
    m_view->resize(600, 500);
    m_titleLabel = new QLabel(tr_("Folder Authorization"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel =
        new WrappingLabel(tr_("Authorize a parent folder once so Quivyx can reuse that access for files inside it."));
    m_recommendedCard = new PreferenceGlassListCellBackgroundView;
    m_recommendedIconBadge = new PreferenceCompressionIconBadgeView;
    m_recommendedIconImageView = new QLabel;
    m_recommendedIconImageView->setTextFormat(Qt::PlainText);
    m_recommendedTitleLabel = new QLabel(tr_("Recommended Access"));
    m_recommendedTitleLabel->setTextFormat(Qt::PlainText);
    m_recommendedScopeLabel = new QLabel;
    m_recommendedScopeLabel->setTextFormat(Qt::PlainText);
    m_recommendedDetailLabel = new WrappingLabel(tr_("Authorize your user folder once to cover Desktop, Downloads, "
                                                     "Documents, Pictures, Movies, Music, and iCloud Drive under "
                                                     "your account. This usually prevents repeated folder prompts."));
    m_authorizeHomeButton = new GlassPaddedButton;
    m_listHeaderLabel = makePreferenceCaptionLabel(tr_("Authorized Folders"));
    m_addButton = new GlassPaddedButton;
    m_doneButton = new GlassPaddedButton;
    m_scrollView = new QScrollArea;
    m_tableView = new QWidget;
    m_emptyStateView = new FileAccessEmptyStateView;
    presentFolderAuthorizationPanel = &FileAccessPreferencesViewController::defaultFolderPanel;
    viewDidLoad();
}

FileAccessPreferencesViewController::~FileAccessPreferencesViewController()
{
    delete m_view.data();
}

void FileAccessPreferencesViewController::viewDidLoad()
{
    m_view->setMinimumSize(600, 500);
    buildView();
    m_locations = loadLocations();
    reloadTable();
    refreshRecommendedCard();
    m_view->installEventFilter(new AppearanceForwarder(this, [this] { applyAppearance(); }));
}

void FileAccessPreferencesViewController::buildView()
{
    QWidget* content = m_view->contentView();
    m_titleLabel->setFont(pixelFont(19, QFont::DemiBold));
    m_subtitleLabel->setFont(pixelFont(12));
    m_subtitleLabel->setMaximumLines(2);
    m_addButton->setText(tr_("Add Specific Folder"));
    m_addButton->setSymbol(QStringLiteral("plus"), 12, SymbolImages::Weight::semibold, m_addButton->text());
    m_addButton->setFont(pixelFont(12, QFont::Medium));
    QObject::connect(m_addButton, &QAbstractButton::clicked, this, [this] { addFolders(); });
    m_doneButton->setText(tr_("Done"));
    m_doneButton->setSymbol(QStringLiteral("checkmark"), 12, SymbolImages::Weight::semibold, m_doneButton->text());
    m_doneButton->setFont(pixelFont(13, QFont::DemiBold));
    m_doneButton->setShortcut(QKeySequence(Qt::Key_Return));
    QObject::connect(m_doneButton, &QAbstractButton::clicked, this, [this] { doneClicked(); });

    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setWidgetResizable(true);
    m_scrollView->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_tableLayout = new QVBoxLayout(m_tableView);
    m_tableLayout->setContentsMargins(0, 0, 0, 0);
    m_tableLayout->setSpacing(0);
    m_tableLayout->addStretch(1);
    m_scrollView->setWidget(m_tableView);

    m_view->priorityHitTestViews = {m_authorizeHomeButton, m_addButton, m_doneButton};

    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 24, 0, 20);
    v->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(24, 0, 24, 0);
    top->setSpacing(16);
    top->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
    top->addWidget(m_addButton, 0, Qt::AlignVCenter);
    v->addLayout(top);
    v->addSpacing(5);
    auto* sub = new QHBoxLayout;
    sub->setContentsMargins(24, 0, 24, 0);
    sub->addWidget(m_subtitleLabel);
    v->addLayout(sub);
    v->addSpacing(16);
    buildRecommendedCard();
    auto* card = new QHBoxLayout;
    card->setContentsMargins(24, 0, 24, 0);
    card->addWidget(m_recommendedCard);
    v->addLayout(card);
    v->addSpacing(18);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 24, 0);
    header->addWidget(m_listHeaderLabel);
    v->addLayout(header);
    v->addSpacing(8);
    auto* listArea = new QGridLayout;
    listArea->setContentsMargins(12, 0, 12, 0);
    listArea->addWidget(m_scrollView, 0, 0);
    listArea->addWidget(m_emptyStateView, 0, 0, Qt::AlignCenter);
    v->addLayout(listArea, 1);
    v->addSpacing(16);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 0, 24, 0);
    bottom->addStretch(1);
    bottom->addWidget(m_doneButton);
    v->addLayout(bottom);
    applyAppearance();
}

void FileAccessPreferencesViewController::buildRecommendedCard()
{
    m_recommendedCard->tracksHover = false;
    m_recommendedCard->setFixedHeight(106);
    QWidget* c = m_recommendedCard->contentView();
    const Appearance a = m_view->effectiveAppearance();
    const QColor blue = SystemColors::color(SystemColors::Name::blue, a);
    m_recommendedIconBadge->setIconColor(blue);
    m_recommendedIconBadge->layer().cornerRadius = 8;
    m_recommendedIconBadge->setFixedSize(34, 34);
    m_recommendedIconImageView->setParent(m_recommendedIconBadge);
    m_recommendedIconImageView->setGeometry(7, 7, 20, 20);
    m_recommendedIconImageView->setPixmap(symbolPixmap(QStringLiteral("house"), 20, blue));
    m_recommendedTitleLabel->setFont(pixelFont(13, QFont::DemiBold));
    m_recommendedScopeLabel->setFont(pixelFont(11, QFont::Medium));
    m_recommendedScopeLabel->setText(
        localizedFormat("Recommended scope: %1", {abbreviatingWithTilde(homeFolderURL().toLocalFile())}));
    m_recommendedDetailLabel->setFont(pixelFont(11));
    m_recommendedDetailLabel->setMaximumLines(2);
    m_recommendedDetailLabel->setPreferredMaximumLayoutWidth(300);
    m_recommendedDetailLabel->setMaximumWidth(300);
    auto* text = new QWidget;
    auto* tv = new QVBoxLayout(text);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(3);
    tv->addWidget(m_recommendedTitleLabel);
    tv->addWidget(m_recommendedScopeLabel);
    tv->addWidget(m_recommendedDetailLabel);
    m_authorizeHomeButton->setFont(pixelFont(12, QFont::DemiBold));
    QObject::connect(m_authorizeHomeButton, &QAbstractButton::clicked, this, [this] { authorizeUserFolder(); });
    auto* h = new QHBoxLayout(c);
    h->setContentsMargins(14, 13, 14, 15);
    h->setSpacing(12);
    h->addWidget(m_recommendedIconBadge, 0, Qt::AlignVCenter);
    h->addWidget(text, 1, Qt::AlignVCenter);
    h->addSpacing(4);
    h->addWidget(m_authorizeHomeButton, 0, Qt::AlignVCenter);
}

QUrl FileAccessPreferencesViewController::homeFolderURL()
{
    return SandboxFileAccessManager::standardized(QUrl::fromLocalFile(QDir::homePath()));
}

QString FileAccessPreferencesViewController::abbreviatingWithTilde(const QString& path)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QList<SandboxAuthorizedLocation> FileAccessPreferencesViewController::loadLocations()
{
    auto& manager = SandboxFileAccessManager::shared();
    for (const auto& l : sandboxAuthorizedLocations())
        manager.resolveAuthorizedLocation(SandboxFileAccessManager::standardized(QUrl::fromLocalFile(l.displayPath)));
    QList<SandboxAuthorizedLocation> list = sandboxAuthorizedLocations();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.displayPath, b.displayPath) < 0; });
    return list;
}

bool FileAccessPreferencesViewController::isRecommendedLocation(const SandboxAuthorizedLocation& location)
{
    return SandboxFileAccessManager::normalizedPath(location.displayPath) ==
           SandboxFileAccessManager::normalizedPath(homeFolderURL().toLocalFile());
}

QList<FileAccessFolderCellView*> FileAccessPreferencesViewController::visibleCells() const
{
    QList<FileAccessFolderCellView*> out;
    for (int i = 0; i < m_locations.size() && i < m_cells.size(); ++i) out.append(m_cells[i]);
    return out;
}

void FileAccessPreferencesViewController::reloadTable()
{
    // Rows are reused: a cell exists per row shown, extra cells are hidden.
    while (m_cells.size() < m_locations.size()) {
        auto* cell = new FileAccessFolderCellView;
        cell->setObjectName(QStringLiteral("FolderCell"));
        m_tableLayout->insertWidget(int(m_cells.size()), cell);
        m_cells.append(cell);
    }
    QPointer<FileAccessPreferencesViewController> weak(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        FileAccessFolderCellView* cell = m_cells[i];
        if (i >= m_locations.size()) {
            cell->hide();
            cell->onDelete = nullptr;
            continue;
        }
        const SandboxAuthorizedLocation location = m_locations[i];
        const bool recommended = isRecommendedLocation(location);
        cell->configure(location.displayPath,
                        recommended ? tr_("Recommended: covers common folders under your user folder.")
                                    : tr_("Includes all files and subfolders."),
                        recommended);
        cell->onDelete = [weak, location] {
            SandboxFileAccessManager::shared().removeAuthorizedLocation(location.id);
            QPointer<FileAccessPreferencesViewController> page = weak;
            if (!page) return;
            page->m_locations = loadLocations();
            page->reloadTable();
            page->refreshRecommendedCard();
        };
        cell->show();
    }
}

void FileAccessPreferencesViewController::refreshRecommendedCard()
{
    const bool covered = SandboxFileAccessManager::shared().hasAuthorizedAccess(homeFolderURL());
    const auto fresh = loadLocations();
    if (fresh != m_locations) {
        m_locations = fresh;
        reloadTable();
    }
    const QString title = covered ? tr_("User Folder Authorized") : tr_("Authorize User Folder");
    m_authorizeHomeButton->setText(title);
    m_authorizeHomeButton->setEnabled(!covered);
    m_authorizeHomeButton->setToolTip(covered ? tr_("Your user folder already covers common file locations.")
                                              : tr_("Authorize your user folder to reduce repeated folder prompts."));
    m_authorizeHomeButton->setSymbol(covered ? QStringLiteral("checkmark.circle") : QStringLiteral("house"), 12,
                                     SymbolImages::Weight::semibold, title);
    m_emptyStateView->setVisible(m_locations.isEmpty());
    applyAppearance();
}

void FileAccessPreferencesViewController::applyAppearance()
{
    const Appearance a = m_view->effectiveAppearance();
    setTextColor(m_titleLabel, KitColors::strongText(a));
    setTextColor(m_recommendedTitleLabel, KitColors::strongText(a));
    m_subtitleLabel->setTextColor(KitColors::secondaryText(a));
    m_recommendedDetailLabel->setTextColor(KitColors::secondaryText(a));
    setTextColor(m_recommendedScopeLabel, KitColors::mutedText(a));
    setTextColor(m_listHeaderLabel, KitColors::mutedText(a));
    m_recommendedCard->isHovered = false;
    m_recommendedCard->updateAppearance();
    m_emptyStateView->applyAppearance(a);
    const QColor blue = SystemColors::color(SystemColors::Name::blue, a);
    m_recommendedIconBadge->setIconColor(blue);
    m_recommendedIconImageView->setPixmap(symbolPixmap(QStringLiteral("house"), 20, blue));
    applyChrome(m_addButton, PreferencesGlassButtonProminence::secondary, 138);
    applyChrome(m_authorizeHomeButton,
                m_authorizeHomeButton->isEnabled() ? PreferencesGlassButtonProminence::primary
                                                   : PreferencesGlassButtonProminence::secondary,
                156);
    applyChrome(m_doneButton, PreferencesGlassButtonProminence::primary, 86);
}

std::optional<QList<QUrl>> FileAccessPreferencesViewController::defaultFolderPanel(const QUrl& start, bool multiple,
                                                                                   const QString& prompt,
                                                                                   const QString& message)
{
    QFileDialog dialog;
    dialog.setWindowTitle(localized("Folder Authorization"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);  // folders cannot be created
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setLabelText(QFileDialog::LookIn, message);
    dialog.setDirectoryUrl(start);
    if (multiple) {
        // The widget dialog picks one folder; its views allow several.
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedUrls();
}

void FileAccessPreferencesViewController::runFolderPanel(bool multiple, const QString& prompt)
{
    const QString message =
        tr_("Choose your user folder, or any parent folder that contains the files you use often. Authorizing a "
            "parent folder covers everything inside it.");
    const auto chosen = presentFolderAuthorizationPanel
                            ? presentFolderAuthorizationPanel(homeFolderURL(), multiple, prompt, message)
                            : std::nullopt;
    if (!chosen) return;
    for (const QUrl& url : *chosen) {
        try {
            SandboxFileAccessManager::shared().authorizeLocation(url);
        } catch (const QuivyxError&) {
            // A folder that cannot be granted is skipped; the others still are.
        }
    }
    m_locations = loadLocations();
    reloadTable();
    refreshRecommendedCard();
}

void FileAccessPreferencesViewController::authorizeUserFolder()
{
    runFolderPanel(false, tr_("Authorize This Folder"));
}
void FileAccessPreferencesViewController::addFolders()
{
    runFolderPanel(true, tr_("Authorize"));
}

void FileAccessPreferencesViewController::doneClicked()
{
    if (onDismiss)
        onDismiss();
    else
        m_view->close();
}
