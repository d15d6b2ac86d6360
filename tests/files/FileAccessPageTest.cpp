#include "FilesTestSupport.h"

#include "files/FileAccessPreferencesViewController.h"
#include "ui/GlassPaddedButton.h"
#include "ui/KitButton.h"

#include <QLabel>

// The page works on the test session's private home folder.
class FileAccessPageTest : public SandboxTest {};

TEST_F(FileAccessPageTest, EmptyListShowsTheEmptyStateAndTheHomeButton)
{
    FileAccessPreferencesViewController page;
    EXPECT_TRUE(page.locations().isEmpty());
    EXPECT_FALSE(page.emptyStateView()->isHidden());
    EXPECT_EQ(page.authorizeHomeButton()->text(), QStringLiteral("Authorize User Folder"));
    EXPECT_TRUE(page.authorizeHomeButton()->isEnabled());
    EXPECT_EQ(page.authorizeHomeButton()->symbolName(), QStringLiteral("house"));
    EXPECT_TRUE(page.recommendedScopeLabel()->text().endsWith(QLatin1Char('~')));
}

TEST_F(FileAccessPageTest, AuthorizingAndRemovingThroughThePanel)
{
    const QString home = FileAccessPreferencesViewController::homeFolderURL().toLocalFile();
    QDir().mkpath(home + QStringLiteral("/Zeta"));
    QDir().mkpath(root + QStringLiteral("/alpha"));
    FileAccessPreferencesViewController page;
    QList<QUrl> answer;
    bool askedMultiple = false;
    page.presentFolderAuthorizationPanel = [&](const QUrl&, bool multiple, const QString&, const QString&) {
        askedMultiple = multiple;
        return std::optional<QList<QUrl>>(answer);
    };
    // Three folders, one of which cannot be granted: the other two are added, silently.
    answer = {QUrl::fromLocalFile(root + QStringLiteral("/alpha")),
              QUrl::fromLocalFile(root + QStringLiteral("/missing")),
              QUrl::fromLocalFile(home + QStringLiteral("/Zeta"))};
    page.addFolders();
    EXPECT_TRUE(askedMultiple);
    ASSERT_EQ(page.locations().size(), 2);
    EXPECT_TRUE(page.emptyStateView()->isHidden());
    // Sorted by path ignoring case.
    EXPECT_LE(QString::compare(page.locations()[0].displayPath, page.locations()[1].displayPath, Qt::CaseInsensitive),
              0);
    // The home folder: the recommended row, and the card button reads authorized.
    answer = {QUrl::fromLocalFile(home + QLatin1Char('/'))};
    page.authorizeUserFolder();
    EXPECT_FALSE(askedMultiple);
    EXPECT_EQ(page.authorizeHomeButton()->text(), QStringLiteral("User Folder Authorized"));
    EXPECT_FALSE(page.authorizeHomeButton()->isEnabled());
    EXPECT_EQ(page.authorizeHomeButton()->symbolName(), QStringLiteral("checkmark.circle"));
    FileAccessFolderCellView* homeCell = nullptr;
    for (auto* cell : page.visibleCells())
        if (cell->isRecommendedScope()) homeCell = cell;
    ASSERT_NE(homeCell, nullptr);
    EXPECT_EQ(homeCell->iconSymbol(), QStringLiteral("house"));
    EXPECT_EQ(homeCell->detailLabel()->text(),
              QStringLiteral("Recommended: covers common folders under your user folder."));
    EXPECT_EQ(page.locations().size(), 2);  // Zeta lay inside the home folder and went
    // Removing the home row enables the card button again.
    homeCell->deleteButton()->click();
    EXPECT_TRUE(page.authorizeHomeButton()->isEnabled());
    EXPECT_EQ(page.locations().size(), 1);
    page.visibleCells()[0]->deleteButton()->click();
    EXPECT_FALSE(page.emptyStateView()->isHidden());
    // A cancelled panel changes nothing.
    page.presentFolderAuthorizationPanel = [](const QUrl&, bool, const QString&, const QString&) {
        return std::nullopt;
    };
    page.addFolders();
    EXPECT_TRUE(page.locations().isEmpty());
}

TEST_F(FileAccessPageTest, AGrantAboveHomeCoversItButIsNoRecommendedRow)
{
    const QString home = FileAccessPreferencesViewController::homeFolderURL().toLocalFile();
    const QString parent = QFileInfo(home).absolutePath();
    manager.authorizeLocation(QUrl::fromLocalFile(parent));
    FileAccessPreferencesViewController page;
    EXPECT_EQ(page.authorizeHomeButton()->text(), QStringLiteral("User Folder Authorized"));
    ASSERT_EQ(page.visibleCells().size(), 1);
    EXPECT_FALSE(page.visibleCells()[0]->isRecommendedScope());
    EXPECT_EQ(page.visibleCells()[0]->iconSymbol(), QStringLiteral("folder"));
}
