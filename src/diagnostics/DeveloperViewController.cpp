#include "diagnostics/DeveloperViewController.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "diagnostics/DiagnosticCheckupRegistry.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "diagnostics/events/DiagnosticSnapshotEvents.h"
#include "foundation/Localization.h"

namespace {

const QColor systemRed(255, 59, 48);

QColor accentColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}
QColor secondaryLabelColor(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

bool containsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles) {
        if (text.contains(QString::fromUtf8(needle))) return true;
    }
    return false;
}
}  // namespace

DeveloperViewController::DeveloperViewController(QWidget* parent) : QWidget(parent)
{
    resize(660, 460);

    m_recordingStatusLabel = new QLabel(this);
    m_recordingStatusLabel->setTextFormat(Qt::PlainText);
    QFont statusFont = m_recordingStatusLabel->font();
    statusFont.setPixelSize(12);
    statusFont.setWeight(QFont::Medium);
    m_recordingStatusLabel->setFont(statusFont);

    m_logTextView = new QPlainTextEdit(this);
    m_logTextView->setReadOnly(true);
    m_logTextView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_logTextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_logTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    mono.setWeight(QFont::Normal);
    m_logTextView->setFont(mono);

    auto label = [this](const char* text) {
        auto* made = new QLabel(localized(text), this);
        made->setTextFormat(Qt::PlainText);
        return made;
    };
    auto checkbox = [this](const char* text, bool checked) {
        auto* box = new QCheckBox(localized(text), this);
        box->setChecked(checked);
        connect(box, &QCheckBox::toggled, this, &DeveloperViewController::filterDidChange);
        return box;
    };

    m_infoCheckbox = checkbox("Info", true);
    m_warningCheckbox = checkbox("Warning", true);
    m_errorCheckbox = checkbox("Error", true);
    m_triggerRulesCheckbox = checkbox("Trigger Rules", false);
    m_disabledDecisionsCheckbox = checkbox("Disabled / Ignored", false);
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(localized("App, bundle, category, or text"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setFixedWidth(220);
    connect(m_searchField, &QLineEdit::textChanged, this, &DeveloperViewController::reloadData);
    connect(m_searchField, &QLineEdit::returnPressed, this, &DeveloperViewController::filterDidChange);

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(10);
    levelRow->addStretch(1);
    levelRow->addWidget(label("Show Levels:"));
    levelRow->addWidget(m_infoCheckbox);
    levelRow->addWidget(m_warningCheckbox);
    levelRow->addWidget(m_errorCheckbox);
    levelRow->addStretch(1);
    auto* focusRow = new QHBoxLayout;
    focusRow->setSpacing(10);
    focusRow->addStretch(1);
    focusRow->addWidget(label("Focus:"));
    focusRow->addWidget(m_triggerRulesCheckbox);
    focusRow->addWidget(m_disabledDecisionsCheckbox);
    focusRow->addWidget(m_searchField);
    focusRow->addStretch(1);
    auto* filterStack = new QVBoxLayout;
    filterStack->setSpacing(8);
    filterStack->addLayout(levelRow);
    filterStack->addLayout(focusRow);

    auto button = [this](const QString& title, void (DeveloperViewController::*action)()) {
        auto* push = new QPushButton(title, this);
        connect(push, &QPushButton::clicked, this, action);
        return push;
    };
    m_recordButton = button(QString(), &DeveloperViewController::recordButtonClicked);
    m_clipboardSyncCheckupButton =
        button(localized("iCloud Checkup"), &DeveloperViewController::clipboardSyncCheckupClicked);
    m_clipboardSyncCheckupButton->setToolTip(localized(
        "Record clipboard history local database and CloudKit sync state, then run one manual sync. No clipboard "
        "content is logged."));
    m_copyButton = button(localized("Copy This Recording"), &DeveloperViewController::copyLogsClicked);
    m_refreshButton = button(localized("Refresh"), &DeveloperViewController::reloadData);
    m_clearButton = button(localized("Clear Logs"), &DeveloperViewController::clearLogsClicked);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch(1);
    for (QPushButton* push :
         {m_recordButton, m_clipboardSyncCheckupButton, m_copyButton, m_refreshButton, m_clearButton})
        buttonRow->addWidget(push);
    buttonRow->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(0);
    root->addWidget(m_recordingStatusLabel);
    root->addSpacing(8);
    root->addWidget(m_logTextView, 1);
    root->addSpacing(12);
    root->addLayout(filterStack);
    root->addSpacing(12);
    root->addLayout(buttonRow);

    auto& center = NotificationCenter::defaultCenter();
    QPointer<DeveloperViewController> self(this);
    m_storeObservation = NotificationObservation(
        center, center.addObserver(InMemoryLogStore::didUpdateLogsNotification, [self](const Notification&) {
            if (self) self->reloadDataFromStoreUpdate();
        }));
    m_recordingObservation = NotificationObservation(center, center.addObserver(
                                                                 DiagnosticRecording::didChangeNotification,
                                                                 [self](const Notification&) {
                                                                     if (self) self->diagnosticRecordingDidChange();
                                                                 },
                                                                 &DiagnosticRecording::shared()));

    updateRecordingControls();
}

DeveloperViewController::~DeveloperViewController() = default;

QString DeveloperViewController::searchText(const LogEntry& entry)
{
    QStringList parts;
    parts << toString(entry.level);
    if (entry.sourceApp) parts << *entry.sourceApp;
    if (entry.sourceAppBundleID) parts << *entry.sourceAppBundleID;
    parts << entry.category << entry.message;
    if (entry.operationID) parts << *entry.operationID;
    parts << entry.function << entry.file;
    return parts.join(QLatin1Char(' ')).toLower();
}

bool DeveloperViewController::matchesTriggerRulesTopic(const LogEntry& entry)
{
    static const QSet<QString> triggerCategories = {"d02",
                                                    "d03",
                                                    "approuting",
                                                    "appdelegate",
                                                    "eventmonitor",
                                                    "gestureclassifier",
                                                    "clipboardtrigger",
                                                    "globalshortcutmanager",
                                                    "carbonhotkeymanager"};
    const QString text = searchText(entry);
    if (triggerCategories.contains(entry.category.toLower()))
        return containsAny(text, {"trigger", "routing", "gesture", "shortcut", "clipboard", "bundle=", "手势", "快捷"});
    return containsAny(text, {"routing engine", "quick trigger", "clipboard trigger", "global shortcut",
                              "carbon hotkey", "trigger monitoring"});
}

bool DeveloperViewController::matchesDisabledTopic(const LogEntry& entry)
{
    return containsAny(searchText(entry), {"disabled", "ignored", "bypassed", "aborted", "outside", "no trigger path",
                                           "standardtoolbarroutedisabled", "not enabled", "no config resolution",
                                           "outsidefrontmost", "禁用", "忽略", "绕过", "未找到匹配的窗口"});
}

QString DeveloperViewController::formatLine(const LogEntry& entry)
{
    QString source = entry.sourceApp ? *entry.sourceApp : QStringLiteral("System");
    if (entry.sourceAppBundleID && !entry.sourceAppBundleID->isEmpty())
        source += QLatin1Char('/') + *entry.sourceAppBundleID;
    return entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral(" [") +
           toString(entry.level) + QStringLiteral("] [") + source + QStringLiteral("] [") + entry.category +
           QStringLiteral("] ") + entry.message;
}

QString DeveloperViewController::logText() const
{
    return m_logTextView->toPlainText();
}

void DeveloperViewController::reloadData()
{
    const QList<LogEntry> all = InMemoryLogStore::shared().snapshot();
    const std::optional<QString> session = DiagnosticRecording::shared().lastSessionID();
    const QString query = m_searchField->text().trimmed();
    const QString loweredQuery = query.toLower();
    const bool triggerFocus = m_triggerRulesCheckbox->isChecked();
    const bool disabledFocus = m_disabledDecisionsCheckbox->isChecked();

    QStringList lines;
    for (const LogEntry& entry : all) {
        if (session && entry.diagnosticSessionID != session) continue;
        if (!m_activeFilters.contains(entry.level)) continue;
        if (triggerFocus || disabledFocus) {
            const bool passes =
                (triggerFocus && matchesTriggerRulesTopic(entry)) || (disabledFocus && matchesDisabledTopic(entry));
            if (!passes) continue;
        }
        if (!query.isEmpty() && !searchText(entry).contains(loweredQuery)) continue;
        lines << formatLine(entry);
    }
    m_logTextView->setPlainText(lines.join(QLatin1Char('\n')));
    m_logTextView->verticalScrollBar()->setValue(m_logTextView->verticalScrollBar()->maximum());
}

void DeveloperViewController::reloadDataFromStoreUpdate()
{
    if (window() && window()->isVisible()) reloadData();
}

void DeveloperViewController::copyLogsClicked()
{
    QGuiApplication::clipboard()->setText(m_logTextView->toPlainText());
}

void DeveloperViewController::clearLogsClicked()
{
    InMemoryLogStore::shared().clear();
    reloadData();
}

void DeveloperViewController::recordButtonClicked()
{
    auto& recording = DiagnosticRecording::shared();
    if (recording.isActive()) {
        // Logged first, so the line still belongs to the session it ends.
        DiagnosticSnapshotEvents::recordingStoppedByUser();
        recording.stop();
    } else {
        const QString session = recording.start();
        DiagnosticSnapshotEvents::recordingStarted(session);
    }
    updateRecordingControls();
    reloadData();
}

void DeveloperViewController::clipboardSyncCheckupClicked()
{
    if (m_clipboardSyncCheckupRunning) return;
    {
        const QSignalBlocker blockSearch(m_searchField);
        m_searchField->clear();
    }
    for (QCheckBox* box : {m_infoCheckbox, m_warningCheckbox, m_errorCheckbox}) {
        const QSignalBlocker block(box);
        box->setChecked(true);
    }
    filterDidChange();

    auto& recording = DiagnosticRecording::shared();
    if (!recording.isActive()) {
        const QString session = recording.start();
        DiagnosticSnapshotEvents::recordingAutoStartedForCheckup(session);
    }
    m_clipboardSyncCheckupRunning = true;
    updateRecordingControls();
    DiagnosticSnapshotEvents::checkupRequested();
    reloadData();

    QPointer<DeveloperViewController> self(this);
    DiagnosticCheckupRegistry::runClipboardCloudCheckup(QStringLiteral("developer-panel"), [self] {
        if (!self) return;
        self->m_clipboardSyncCheckupRunning = false;
        self->updateRecordingControls();
        self->reloadData();
    });
}

void DeveloperViewController::filterDidChange()
{
    m_activeFilters.clear();
    if (m_infoCheckbox->isChecked()) m_activeFilters.insert(LogLevel::info);
    if (m_warningCheckbox->isChecked()) m_activeFilters.insert(LogLevel::warning);
    if (m_errorCheckbox->isChecked()) m_activeFilters.insert(LogLevel::error);
    reloadData();
}

void DeveloperViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadData();
}

void DeveloperViewController::diagnosticRecordingDidChange()
{
    updateRecordingControls();
    reloadData();
}

void DeveloperViewController::updateRecordingControls()
{
    const bool active = DiagnosticRecording::shared().isActive();
    m_recordButton->setText(active ? localized("Stop Recording") : localized("Start Issue Recording"));
    setTextColor(m_recordButton, active ? systemRed : accentColor(this));
    m_recordingStatusLabel->setText(active ? localized("Issue Recording Active") : localized("Issue Recording Ready"));
    setTextColor(m_recordingStatusLabel, active ? systemRed : secondaryLabelColor(this));

    m_copyButton->setEnabled(DiagnosticRecording::shared().lastSessionID().has_value());
    m_clipboardSyncCheckupButton->setEnabled(!m_clipboardSyncCheckupRunning);
    m_clipboardSyncCheckupButton->setText(m_clipboardSyncCheckupRunning ? localized("Checking...")
                                                                        : localized("iCloud Checkup"));
    if (m_clipboardSyncCheckupRunning) {
        m_recordingStatusLabel->setText(localized("Clipboard iCloud Checkup Running"));
        setTextColor(m_recordingStatusLabel, accentColor(this));
    }
}
