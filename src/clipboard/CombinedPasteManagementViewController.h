#pragma once

#include "appconfig/AppConfig.h"
#include "clipboard/model/ClipboardHistoryTag.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ClipboardPasteActionEditorViewController;
class ClipboardPasteActionTableCellView;
class GlassPaddedButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QuivyxAction;
struct BuiltInActionIconSource;

// Where the icon editor of built-in actions is reached from here; until it is filled, nothing opens.
class CombinedPasteIconEditorRegistry {
public:
    using Presenter = std::function<void(std::shared_ptr<QuivyxAction> toolbarAction, const QString& defaultIconName,
                                         const BuiltInActionIconSource& currentSource, QWidget* presenter)>;
    static void install(Presenter presenter);
    static const Presenter& presenter();
};

// The list in which the user manages the quick paste actions of one scope: one row per action,
// adding and editing through the editor sheet, deleting, enabling, shortcut recording in the row
// with validation, and the icon editor. Every change is normalised, kept in the controller's copy
// of the scope, handed to onUpdate and mirrored into the global toolbar action list.
class CombinedPasteManagementViewController : public QWidget {
    Q_OBJECT
public:
    enum class PresentationMode { sheet, embedded };
    enum class RowKind { action, empty };
    struct TableRow {
        RowKind kind = RowKind::empty;
        std::optional<ClipboardHistoryCombinedPasteAction> action;
    };
    struct Services {
        std::function<void(const QStringList& idsToAdd, const QSet<QString>& idsToRemove)> updateGlobalToolbarActions;
        std::function<QList<ClipboardHistoryTagSummary>()> tagSummaries;
        static Services standard();
    };

    CombinedPasteManagementViewController(
        QString titleText, AppConfig config, bool isEditable, PresentationMode presentationMode,
        std::function<AppConfig()> configProvider,
        std::function<void(const QList<ClipboardHistoryCombinedPasteAction>&)> onUpdate,
        Services services = Services::standard(), QWidget* parent = nullptr);
    ~CombinedPasteManagementViewController() override;

    QList<ClipboardHistoryCombinedPasteAction> actions() const;
    const QList<TableRow>& rows() const { return m_rows; }
    static double rowHeight(const TableRow& row) { return row.kind == RowKind::action ? 82 : 92; }

    void reloadRows();
    void commitActions(const QList<ClipboardHistoryCombinedPasteAction>& actions);
    void upsertAction(const ClipboardHistoryCombinedPasteAction& action);
    void removeAction(const QString& id);
    void toggleAction(const QString& id, bool enabled);
    void presentEditor(const std::optional<ClipboardHistoryCombinedPasteAction>& action);
    void presentIconEditor(const QString& id);
    std::optional<QString> shortcutChangeError(const QString& id, const std::optional<ShortcutRecord>& shortcut) const;
    void applyShortcutChange(const QString& id, const std::optional<ShortcutRecord>& shortcut);
    void addAction() { presentEditor(std::nullopt); }
    void addCombinedPasteAction();

    std::function<void()> onDone;
    QList<ClipboardPasteActionTableCellView*> cells() const { return m_cells; }
    ClipboardPasteActionEditorViewController* presentedEditor() const { return m_editor; }
    GlassPaddedButton* addButton() const { return m_addButton; }
    GlassPaddedButton* doneButton() const { return m_doneButton; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildView();
    void applyAppearance();
    std::optional<ClipboardHistoryCombinedPasteAction> findAction(const QString& id) const;
    std::optional<ClipboardHistoryCombinedPasteAction> candidateWithShortcut(
        const QString& id, const std::optional<ShortcutRecord>& shortcut) const;

    QString m_titleText;
    AppConfig m_config;
    bool m_isEditable = true;
    PresentationMode m_presentationMode;
    std::function<AppConfig()> m_configProvider;
    std::function<void(const QList<ClipboardHistoryCombinedPasteAction>&)> m_onUpdate;
    Services m_services;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_subtitleLabel = nullptr;
    GlassPaddedButton* m_addButton = nullptr;
    GlassPaddedButton* m_doneButton = nullptr;
    class PreferenceGlassSheetRootView* m_sheetRoot = nullptr;
    QScrollArea* m_scrollView = nullptr;
    QWidget* m_listView = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<TableRow> m_rows;
    QList<ClipboardPasteActionTableCellView*> m_cells;
    QHash<QString, QString> m_tagNamesByID;
    quint64 m_actionPreferencesObserver = 0;
    QPointer<ClipboardPasteActionEditorViewController> m_editor;
};
