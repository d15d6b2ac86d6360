#include "clipboard/CombinedPasteManagementViewController.h"

#include "appconfig/AppConfigManager.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardPasteActionEditorViewController.h"
#include "clipboard/ClipboardPasteActionTableCellView.h"
#include "clipboard/ClipboardPasteToolbarAction.h"
#include "clipboard/model/ClipboardPasteActionDraft.h"
#include "clipboard/model/ClipboardPasteActionModel.h"
#include "clipboard/model/CombinedPasteActionFilters.h"
#include "clipboard/model/ShortcutReuseConflictRegistry.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "settings/PreferencesKeys.h"
#include "ui/GlassPaddedButton.h"
#include "ui/PreferenceSheetRootView.h"
#include "ui/PreferencesGlassButtonChrome.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Action = ClipboardHistoryCombinedPasteAction;

CombinedPasteIconEditorRegistry::Presenter& managementIconPresenter()
{
    static CombinedPasteIconEditorRegistry::Presenter presenter;
    return presenter;
}

// The record's normalising constructor: what a rebuilt action keeps of each field.
Action managementRebuilt(Action a)
{
    if (a.id.trimmed().isEmpty()) a.id = Uuid::make();
    if (a.name) {
        const QString trimmed = a.name->trimmed();
        a.name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    if (a.triggerMode == ClipboardPasteActionTriggerMode::shortcutWithNumber)
        a.triggerDigit = std::clamp<qint64>(a.triggerDigit.value_or(1), 0, 9);
    else
        a.triggerDigit.reset();
    a.fixedCount = std::clamp<qint64>(a.fixedCount.value_or(3), 1, 50000);
    if (a.itemPosition == ClipboardPasteActionItemPosition::custom)
        a.customItemIndex = std::clamp<qint64>(a.customItemIndex.value_or(1), 1, 999);
    else
        a.customItemIndex.reset();
    a.gestureShortcutTiming = resolveOptionalFlagForShortcut(a.gestureShortcutTiming, a.triggerMode, a.shortcut);
    if (a.sourceFilter != ClipboardPasteActionSourceFilter::tag) a.sourceTagID.reset();
    return a;
}

QSet<QString> managementToolbarIdentities(const QList<Action>& actions)
{
    QSet<QString> ids;
    for (const Action& a : actions)
        if (a.isEnabled) ids.insert(clipboardPasteToolbarActionPrefix + a.id);
    return ids;
}

QFont managementFont(double pixels, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

void styleManagementButton(GlassPaddedButton* button, const QString& title, const QString& symbol,
                           PreferencesGlassButtonProminence prominence, const QFont& font, double minimumWidth,
                           const Appearance& appearance)
{
    const auto chrome = PreferencesGlassButtonChrome::resolve(prominence, appearance, false);
    button->setText(title);
    button->setFont(font);
    button->setSymbol(symbol, 12);
    button->setImagePosition(KitButton::ImagePosition::imageLeading);
    button->layer().backgroundColor = chrome.backgroundColor;
    button->layer().borderColor = chrome.borderColor;
    button->layer().borderWidth = 0.5;
    button->layer().cornerRadius = 8;
    button->layer().shadowColor = chrome.shadowColor;
    button->layer().shadowOpacity = chrome.shadowOpacity;
    button->layerDidChange();
    button->setTitleColor(chrome.titleColor);
    button->setContentTintColor(chrome.titleColor);
    button->setContentPadding({5, 13, 5, 13});
    button->setMinimumHeightValue(30);
    button->setMinimumWidthValue(minimumWidth);
}

}  // namespace

void CombinedPasteIconEditorRegistry::install(Presenter presenter)
{
    managementIconPresenter() = std::move(presenter);
}

const CombinedPasteIconEditorRegistry::Presenter& CombinedPasteIconEditorRegistry::presenter()
{
    return managementIconPresenter();
}

CombinedPasteManagementViewController::Services CombinedPasteManagementViewController::Services::standard()
{
    Services s;
    s.updateGlobalToolbarActions = [](const QStringList& add, const QSet<QString>& remove) {
        AppConfigManager::shared().updateGlobalToolbarActions(add, remove);
    };
    s.tagSummaries = [] {
        ClipboardHistoryStore& store = ClipboardHistoryStore::shared();
        if (!store.hasDatabase()) return QList<ClipboardHistoryTagSummary>{};
        return store.tagSummaries(ClipboardHistoryQueryFilter::all);
    };
    return s;
}

CombinedPasteManagementViewController::CombinedPasteManagementViewController(
    QString titleText, AppConfig config, bool isEditable, PresentationMode presentationMode,
    std::function<AppConfig()> configProvider, std::function<void(const QList<Action>&)> onUpdate, Services services,
    QWidget* parent)
    : QWidget(parent),
      m_titleText(std::move(titleText)),
      m_config(std::move(config)),
      m_isEditable(isEditable),
      m_presentationMode(presentationMode),
      m_configProvider(std::move(configProvider)),
      m_onUpdate(std::move(onUpdate)),
      m_services(std::move(services))
{
    buildView();
    QPointer<CombinedPasteManagementViewController> self = this;
    m_actionPreferencesObserver = NotificationCenter::defaultCenter().addObserver(
        SettingsNotification::actionPreferencesDidChange, [self](const Notification&) {
            if (self) self->reloadRows();
        });
    reloadRows();
}

CombinedPasteManagementViewController::~CombinedPasteManagementViewController()
{
    NotificationCenter::defaultCenter().removeObserver(m_actionPreferencesObserver);
}

void CombinedPasteManagementViewController::buildView()
{
    const bool sheet = m_presentationMode == PresentationMode::sheet;
    const Appearance appearance = AppearanceManager::effectiveAppearance(this);
    if (sheet) resize(720, 560);
    const int inset = sheet ? 28 : 32;
    const int top = sheet ? 24 : 32;

    QWidget* host = this;
    if (sheet) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* root = new PreferenceGlassSheetRootView;
        outer->addWidget(root);
        host = root->contentView();
        m_sheetRoot = root;
    }
    auto* body = new QVBoxLayout(host);
    body->setContentsMargins(inset, top, inset, sheet ? 20 : 0);
    body->setSpacing(0);
    auto* header = new QHBoxLayout;
    m_titleLabel = new QLabel(m_titleText);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(managementFont(sheet ? 20 : 24, QFont::Bold));
    header->addWidget(m_titleLabel);
    header->addStretch(1);
    header->addSpacing(16);
    m_addButton = new GlassPaddedButton;
    styleManagementButton(m_addButton, localized("Add"), QStringLiteral("plus"),
                          PreferencesGlassButtonProminence::secondary, managementFont(12, QFont::Medium), 68,
                          appearance);
    header->addWidget(m_addButton, 0, Qt::AlignVCenter);
    body->addLayout(header);
    body->addSpacing(6);

    m_subtitleLabel = new QLabel(
        localized("Manage clipboard paste actions as independent action-library items. Record a shortcut, choose the "
                  "source range and paste shape, or add editable-area double-tap support."));
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setWordWrap(true);
    m_subtitleLabel->setFont(managementFont(12, QFont::Normal));
    body->addWidget(m_subtitleLabel);
    body->addSpacing(16);

    m_scrollView = new QScrollArea;
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setWidgetResizable(true);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_listView = new QWidget;
    m_listView->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listView);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_scrollView->setWidget(m_listView);
    m_listView->setAutoFillBackground(false);  // setWidget turns it on
    body->addWidget(m_scrollView, 1);

    m_doneButton = new GlassPaddedButton;
    styleManagementButton(m_doneButton, localized("Done"), QStringLiteral("checkmark"),
                          PreferencesGlassButtonProminence::primary, managementFont(13, QFont::DemiBold), 88,
                          appearance);
    if (sheet) {
        m_doneButton->setShortcut(QKeySequence(Qt::Key_Return));
        body->addSpacing(16);
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        footer->addWidget(m_doneButton);
        body->addLayout(footer);
    } else {
        m_doneButton->hide();
    }
    if (m_sheetRoot) m_sheetRoot->priorityHitTestViews = {m_addButton, m_doneButton};
    applyAppearance();
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { addAction(); });
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] {
        if (onDone) onDone();
        close();
    });
}

void CombinedPasteManagementViewController::applyAppearance()
{
    const Appearance appearance = AppearanceManager::effectiveAppearance(this);
    const bool dark = isDarkAppearance(appearance);
    QPalette title = m_titleLabel->palette();
    title.setColor(QPalette::WindowText, dark ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94));
    m_titleLabel->setPalette(title);
    QPalette subtitle = m_subtitleLabel->palette();
    subtitle.setColor(QPalette::WindowText, dark ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86));
    m_subtitleLabel->setPalette(subtitle);
    styleManagementButton(m_addButton, localized("Add"), QStringLiteral("plus"),
                          PreferencesGlassButtonProminence::secondary, managementFont(12, QFont::Medium), 68,
                          appearance);
    styleManagementButton(m_doneButton, localized("Done"), QStringLiteral("checkmark"),
                          PreferencesGlassButtonProminence::primary, managementFont(13, QFont::DemiBold), 88,
                          appearance);
}

bool CombinedPasteManagementViewController::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType()) applyAppearance();
    return QWidget::event(event);
}

void CombinedPasteManagementViewController::showEvent(QShowEvent* event)
{
    if (m_configProvider) {
        m_config = m_configProvider();
        reloadRows();
    }
    QWidget::showEvent(event);
}

QList<Action> CombinedPasteManagementViewController::actions() const
{
    return m_config.clipboardHistory.combinedPasteActions.value_or(QList<Action>{});
}

std::optional<Action> CombinedPasteManagementViewController::findAction(const QString& id) const
{
    for (const Action& a : actions())
        if (a.id == id) return a;
    return std::nullopt;
}

void CombinedPasteManagementViewController::reloadRows()
{
    m_tagNamesByID.clear();
    if (m_services.tagSummaries)
        for (const auto& summary : m_services.tagSummaries()) m_tagNamesByID.insert(summary.tag.id, summary.tag.name);
    m_rows.clear();
    for (const Action& a : actions()) m_rows.append({RowKind::action, a});
    if (m_rows.isEmpty()) m_rows.append({RowKind::empty, std::nullopt});

    for (ClipboardPasteActionTableCellView* cell : std::as_const(m_cells)) {
        cell->prepareForReuse();
        cell->hide();
        cell->deleteLater();
    }
    m_cells.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0)) delete item;
    const Appearance appearance = AppearanceManager::effectiveAppearance(this);
    QPointer<CombinedPasteManagementViewController> self = this;
    for (const TableRow& row : std::as_const(m_rows)) {
        auto* cell = new ClipboardPasteActionTableCellView(m_listView);
        cell->setObjectName(QStringLiteral("ClipboardPasteActionCell"));
        cell->setFixedHeight(int(rowHeight(row)));
        cell->validateShortcutChange = [self](const QString& id, const std::optional<ShortcutRecord>& shortcut) {
            return self ? self->shortcutChangeError(id, shortcut) : std::nullopt;
        };
        cell->configure(ClipboardPasteActionCellContent::makeCellContent(row.action, m_tagNamesByID), appearance);
        cell->onEdit = [self](const QString& id) {
            if (self)
                if (const auto a = self->findAction(id)) self->presentEditor(a);
        };
        cell->onEditIcon = [self](const QString& id) {
            if (self) self->presentIconEditor(id);
        };
        cell->onDelete = [self](const QString& id) {
            if (self) self->removeAction(id);
        };
        cell->onToggle = [self](const QString& id, bool on) {
            if (self) self->toggleAction(id, on);
        };
        cell->onShortcutChanged = [self](const QString& id, const std::optional<ShortcutRecord>& shortcut) {
            if (self) self->applyShortcutChange(id, shortcut);
        };
        m_listLayout->addWidget(cell);
        m_cells.append(cell);
    }
    m_listLayout->addStretch(1);
}

void CombinedPasteManagementViewController::commitActions(const QList<Action>& list)
{
    const QSet<QString> before = managementToolbarIdentities(effectiveCombinedPasteActions(actions()));
    const QList<Action> normalized = normalizeClipboardHistoryCombinedPasteActions(list);
    const QSet<QString> after = managementToolbarIdentities(normalized);
    m_config.clipboardHistory.combinedPasteActions = normalized;
    if (m_onUpdate) m_onUpdate(normalized);
    QStringList added = QStringList(after.begin(), after.end());
    added.erase(std::remove_if(added.begin(), added.end(), [&](const QString& id) { return before.contains(id); }),
                added.end());
    std::sort(added.begin(), added.end());
    QSet<QString> removed = before;
    removed.subtract(after);
    if (m_services.updateGlobalToolbarActions) m_services.updateGlobalToolbarActions(added, removed);
    reloadRows();
}

void CombinedPasteManagementViewController::upsertAction(const Action& action)
{
    QList<Action> list = actions();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Action& a) { return a.id == action.id; });
    if (it != list.end())
        *it = action;
    else
        list.append(action);
    commitActions(list);
}

void CombinedPasteManagementViewController::removeAction(const QString& id)
{
    QList<Action> list = actions();
    if (!list.removeIf([&](const Action& a) { return a.id == id; })) return;
    commitActions(list);
}

void CombinedPasteManagementViewController::toggleAction(const QString& id, bool enabled)
{
    QList<Action> list = actions();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Action& a) { return a.id == id; });
    if (it == list.end()) return;
    Action changed = *it;
    changed.isEnabled = enabled;
    *it = managementRebuilt(changed);
    commitActions(list);
}

void CombinedPasteManagementViewController::addCombinedPasteAction()
{
    Action a;
    a.id = Uuid::make();
    a.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    a.fixedCount = 3;
    a.isUserConfigured = true;
    a.createdAt = double(Scheduler::shared().now().toMSecsSinceEpoch()) / 1000.0;
    QList<Action> list = actions();
    list.append(a);
    commitActions(list);
}

void CombinedPasteManagementViewController::presentEditor(const std::optional<Action>& action)
{
    QPointer<CombinedPasteManagementViewController> self = this;
    std::function<void()> onDelete;
    if (action)
        onDelete = [self, id = action->id] {
            if (self) self->removeAction(id);
        };
    const QList<ClipboardHistoryTagSummary> tags =
        m_services.tagSummaries ? m_services.tagSummaries() : QList<ClipboardHistoryTagSummary>{};
    auto* editor = new ClipboardPasteActionEditorViewController(
        action, actions(),
        [self](const Action& saved) {
            if (self) self->upsertAction(saved);
        },
        onDelete, tags, this);
    editor->setWindowFlags(Qt::Sheet | Qt::Dialog);
    editor->setWindowModality(Qt::WindowModal);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    editor->show();
}

void CombinedPasteManagementViewController::presentIconEditor(const QString& id)
{
    const auto action = findAction(id);
    const auto& presenter = CombinedPasteIconEditorRegistry::presenter();
    if (!action || !presenter) return;
    auto toolbarAction =
        std::make_shared<ClipboardPasteToolbarAction>(*action, ClipboardPasteToolbarAction::Services{});
    presenter(toolbarAction, toolbarAction->iconName().value_or(QString()), actionIconSource(*action), this);
}

std::optional<Action> CombinedPasteManagementViewController::candidateWithShortcut(
    const QString& id, const std::optional<ShortcutRecord>& shortcut) const
{
    auto action = findAction(id);
    if (!action) return std::nullopt;
    action->shortcut = shortcut;
    return managementRebuilt(*action);
}

std::optional<QString> CombinedPasteManagementViewController::shortcutChangeError(
    const QString& id, const std::optional<ShortcutRecord>& shortcut) const
{
    const auto original = findAction(id);
    const auto candidate = candidateWithShortcut(id, shortcut);
    if (!candidate) return std::nullopt;
    if (candidate->sourceFilter == ClipboardPasteActionSourceFilter::tag && !candidate->sourceTagID)
        return localized("Choose a tag for the Tag source range.");
    if (candidate->shortcut) {
        const QString usage = ClipboardPasteActionDraft::actionShortcutUsagePrefix + candidate->id;
        QSet<QString> ignored{usage};
        if (original->shortcut)
            ignored.insert(ClipboardPasteActionDraft::directRegistrationPrefix + original->shortcut->identityKey());
        const auto conflicts = ShortcutReuseConflictRegistry::findShortcutReuseConflicts(*candidate->shortcut, usage,
                                                                                         ignored, true, true, {});
        if (!conflicts.isEmpty()) return ShortcutReuseConflictRegistry::shortcutReuseReasonText(conflicts);
    }
    if (hasTriggerConflict(*candidate, actions()))
        return localized("Another clipboard paste action already uses this trigger.");
    return std::nullopt;
}

void CombinedPasteManagementViewController::applyShortcutChange(const QString& id,
                                                                const std::optional<ShortcutRecord>& shortcut)
{
    if (shortcutChangeError(id, shortcut)) return;
    const auto candidate = candidateWithShortcut(id, shortcut);
    if (!candidate) return;
    QList<Action> list = actions();
    for (Action& a : list)
        if (a.id == id) {
            a = *candidate;
            break;
        }
    commitActions(list);
}
