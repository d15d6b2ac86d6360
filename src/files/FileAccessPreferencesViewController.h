#pragma once

#include "files/SandboxAuthorizedLocation.h"
#include "ui/LayerWidget.h"
#include "ui/PreferenceSheetRootView.h"

#include <QPointer>
#include <functional>

class QLabel;
class WrappingLabel;
class QScrollArea;
class QVBoxLayout;
class GlassPaddedButton;
class KitButton;
class PreferenceCompressionIconBadgeView;
class PreferenceGlassListCellBackgroundView;

// One row of the folder list.
class FileAccessFolderCellView : public LayerWidget {
    Q_OBJECT
public:
    explicit FileAccessFolderCellView(QWidget* parent = nullptr);
    void configure(const QString& path, const QString& detailText, bool isRecommendedScope);
    void applyAppearance();
    void deleteTapped();

    PreferenceGlassListCellBackgroundView* container() const { return m_container; }
    QLabel* pathLabel() const { return m_pathLabel; }
    QLabel* detailLabel() const { return m_detailLabel; }
    KitButton* deleteButton() const { return m_deleteButton; }
    bool isRecommendedScope() const { return m_isRecommendedScope; }
    QString iconSymbol() const { return m_iconSymbol; }
    std::function<void()> onDelete;

protected:
    void viewDidChangeEffectiveAppearance() override { applyAppearance(); }

private:
    void setupViews();
    PreferenceGlassListCellBackgroundView* m_container;
    PreferenceCompressionIconBadgeView* m_iconBadge;
    QLabel* m_iconImageView;
    QLabel* m_pathLabel;
    QLabel* m_detailLabel;
    KitButton* m_deleteButton;
    bool m_isRecommendedScope = false;
    QString m_iconSymbol = QStringLiteral("folder");
};

// Shown over the list area while no folder is authorized.
class FileAccessEmptyStateView : public LayerWidget {
    Q_OBJECT
public:
    explicit FileAccessEmptyStateView(QWidget* parent = nullptr);
    void applyAppearance(const Appearance& appearance);
    QLabel* titleLabel() const { return m_titleLabel; }

protected:
    void viewDidChangeEffectiveAppearance() override { applyAppearance(effectiveAppearance()); }

private:
    PreferenceCompressionIconBadgeView* m_iconBadge;
    QLabel* m_iconImageView;
    QLabel* m_titleLabel;
    WrappingLabel* m_detailLabel;
};

// The sheet in which the user grants and withdraws folder access.
class FileAccessPreferencesViewController : public QObject {
    Q_OBJECT
public:
    FileAccessPreferencesViewController();
    ~FileAccessPreferencesViewController() override;

    PreferenceGlassSheetRootView* view() const { return m_view; }
    void viewDidLoad();
    void buildView();
    void buildRecommendedCard();
    void applyAppearance();
    void refreshRecommendedCard();
    void authorizeUserFolder();
    void addFolders();
    void doneClicked();
    // The folder panel: chosen folder URLs, or none when cancelled. Tests replace it.
    std::function<std::optional<QList<QUrl>>(const QUrl& startDirectory, bool allowsMultipleSelection,
                                             const QString& prompt, const QString& message)>
        presentFolderAuthorizationPanel;
    std::function<void()> onDismiss;

    static QList<SandboxAuthorizedLocation> loadLocations();
    static bool isRecommendedLocation(const SandboxAuthorizedLocation& location);
    static QUrl homeFolderURL();
    static QString abbreviatingWithTilde(const QString& path);

    const QList<SandboxAuthorizedLocation>& locations() const { return m_locations; }
    QList<FileAccessFolderCellView*> visibleCells() const;
    GlassPaddedButton* authorizeHomeButton() const { return m_authorizeHomeButton; }
    GlassPaddedButton* addButton() const { return m_addButton; }
    GlassPaddedButton* doneButton() const { return m_doneButton; }
    FileAccessEmptyStateView* emptyStateView() const { return m_emptyStateView; }
    QLabel* recommendedScopeLabel() const { return m_recommendedScopeLabel; }

private:
    void reloadTable();
    void runFolderPanel(bool multiple, const QString& prompt);
    static std::optional<QList<QUrl>> defaultFolderPanel(const QUrl& start, bool multiple, const QString& prompt,
                                                         const QString& message);

    QPointer<PreferenceGlassSheetRootView> m_view;
    QLabel* m_titleLabel;
    WrappingLabel* m_subtitleLabel;
    PreferenceGlassListCellBackgroundView* m_recommendedCard;
    PreferenceCompressionIconBadgeView* m_recommendedIconBadge;
    QLabel* m_recommendedIconImageView;
    QLabel* m_recommendedTitleLabel;
    QLabel* m_recommendedScopeLabel;
    WrappingLabel* m_recommendedDetailLabel;
    GlassPaddedButton* m_authorizeHomeButton;
    QLabel* m_listHeaderLabel;
    GlassPaddedButton* m_addButton;
    GlassPaddedButton* m_doneButton;
    QScrollArea* m_scrollView;
    QWidget* m_tableView;
    QVBoxLayout* m_tableLayout;
    QList<FileAccessFolderCellView*> m_cells;  // reused rows ("FolderCell")
    FileAccessEmptyStateView* m_emptyStateView;
    QList<SandboxAuthorizedLocation> m_locations;
    int m_appearanceObservation = 0;
};
