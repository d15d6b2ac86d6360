#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "diagnostics/LogEntry.h"
#include "foundation/NotificationCenter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The developer tools window's content: records and stops issue recordings, shows the last
// session's records as text lines filtered by level, topic and search text, copies what it shows,
// clears the store and runs the clipboard iCloud check-up. Main thread only.
class DeveloperViewController : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperViewController(QWidget* parent = nullptr);
    ~DeveloperViewController() override;

    // What the window's filters decide, reusable without a window.
    static QString searchText(const LogEntry& entry);
    static bool matchesTriggerRulesTopic(const LogEntry& entry);
    static bool matchesDisabledTopic(const LogEntry& entry);
    // time [LEVEL] [source(/bundle)] [category] message
    static QString formatLine(const LogEntry& entry);

    QString logText() const;
    bool isClipboardSyncCheckupRunning() const { return m_clipboardSyncCheckupRunning; }
    QSet<LogLevel> activeFilters() const { return m_activeFilters; }

    QPlainTextEdit* logTextView() const { return m_logTextView; }
    QLabel* recordingStatusLabel() const { return m_recordingStatusLabel; }
    QPushButton* recordButton() const { return m_recordButton; }
    QPushButton* clipboardSyncCheckupButton() const { return m_clipboardSyncCheckupButton; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* clearButton() const { return m_clearButton; }
    QCheckBox* infoCheckbox() const { return m_infoCheckbox; }
    QCheckBox* warningCheckbox() const { return m_warningCheckbox; }
    QCheckBox* errorCheckbox() const { return m_errorCheckbox; }
    QCheckBox* triggerRulesCheckbox() const { return m_triggerRulesCheckbox; }
    QCheckBox* disabledDecisionsCheckbox() const { return m_disabledDecisionsCheckbox; }
    QLineEdit* searchField() const { return m_searchField; }

public slots:
    void reloadData();
    void reloadDataFromStoreUpdate();
    void copyLogsClicked();
    void clearLogsClicked();
    void recordButtonClicked();
    void clipboardSyncCheckupClicked();
    void filterDidChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void diagnosticRecordingDidChange();
    void updateRecordingControls();

    QPlainTextEdit* m_logTextView = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_recordButton = nullptr;
    QPushButton* m_clipboardSyncCheckupButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLabel* m_recordingStatusLabel = nullptr;
    QCheckBox* m_infoCheckbox = nullptr;
    QCheckBox* m_warningCheckbox = nullptr;
    QCheckBox* m_errorCheckbox = nullptr;
    QCheckBox* m_triggerRulesCheckbox = nullptr;
    QCheckBox* m_disabledDecisionsCheckbox = nullptr;
    QLineEdit* m_searchField = nullptr;

    QSet<LogLevel> m_activeFilters{LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::debug};
    bool m_clipboardSyncCheckupRunning = false;
    NotificationObservation m_storeObservation;
    NotificationObservation m_recordingObservation;
};
