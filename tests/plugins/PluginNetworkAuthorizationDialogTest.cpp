#include <QMouseEvent>
#include <QTest>

#include "PluginsTestSupport.h"
#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/WrappingLabel.h"

namespace {

using Tone = PluginNetworkAuthorizationDialogTone;

PluginNetworkAuthorizationDialogContext dialogContext(int diagnostics,
                                                      const QString& bannerText = QStringLiteral("Note"))
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("com.example.net");
    plugin->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Example"));
    PluginNetworkRequestFacts::Facts facts;
    facts.host = QStringLiteral("api.example.com");
    PluginNetworkAuthorizationDialogContext context =
        PluginNetworkAuthorizationDialogContent::hostContext(plugin, QString(64, QLatin1Char('a')), facts);
    context.diagnostics.clear();
    for (int i = 0; i < diagnostics; ++i)
        context.diagnostics.append(
            {QStringLiteral("Card %1").arg(i), QStringLiteral("detail"), QStringLiteral("globe"), Tone::accent});
    context.banner.text = bannerText;
    return context;
}

struct ShownView {
    std::unique_ptr<PluginNetworkAuthorizationDialogView> view;
    QList<int> decisions;
};

std::unique_ptr<ShownView> show(const PluginNetworkAuthorizationDialogContext& context)
{
    auto shown = std::make_unique<ShownView>();
    auto* decisions = &shown->decisions;
    shown->view = std::make_unique<PluginNetworkAuthorizationDialogView>(
        context, [decisions](int code) { decisions->append(code); });
    shown->view->setGeometry(0, 0, 540, 600);
    shown->view->show();
    QCoreApplication::processEvents();
    return shown;
}

TEST(PluginNetworkAuthorizationDialogView, DiagnosticsFillTwoRowsOfTwo)
{
    pluginsTestApp();
    const struct {
        int given;
        QList<int> perRow;
    } cases[] = {{5, {2, 2}}, {4, {2, 2}}, {3, {2, 1}}, {0, {0, 0}}};
    for (const auto& c : cases) {
        const auto shown = show(dialogContext(c.given));
        const auto rows = shown->view->diagnosticRows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ((QList<int>{int(rows[0].size()), int(rows[1].size())}), c.perRow) << c.given;
        if (c.given == 3) {
            // The lone card of the second row takes the row's whole width.
            EXPECT_EQ(rows[1][0]->width(), rows[0][0]->width() * 2 + 10);
        }
        if (c.given == 0)
            EXPECT_EQ(shown->view->bannerView()->y(),
                      shown->view->packageBadge()->parentWidget()->y() + 56 + 14 + 62 + 14 + 56 + 10 + 56 + 14);
    }
}

TEST(PluginNetworkAuthorizationDialogView, BadgeAndBannerBounds)
{
    pluginsTestApp();
    const QString longText = QStringLiteral("word ").repeated(200);
    auto context = dialogContext(4, longText);
    context.packageStatusTitle = QStringLiteral("ok");
    auto shown = show(context);
    EXPECT_EQ(shown->view->packageBadge()->width(), 76);
    const auto* banner = shown->view->bannerView()->findChild<WrappingLabel*>();
    ASSERT_TRUE(banner);
    const QStringList lines = banner->linesForWidth(banner->width());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();

    context.packageStatusTitle = QStringLiteral("a much longer package status than fits");
    shown = show(context);
    const QFont badgeFont = shown->view->packageBadge()->findChildren<QWidget*>().first()->font();
    EXPECT_EQ(shown->view->packageBadge()->width(),
              QFontMetrics(badgeFont).horizontalAdvance(context.packageStatusTitle.toUpper()) + 16);
}

TEST(PluginNetworkAuthorizationDialogView, EachControlAnswersItsCode)
{
    pluginsTestApp();
    const auto shown = show(dialogContext(4));
    const auto& buttons = shown->view->priorityButtons();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Deny"));
    QStringList titles;
    for (int i = 1; i < 4; ++i) titles << buttons[i]->text();
    EXPECT_EQ(titles, (QStringList{"Deny", "Allow Once", "Always Allow"}));
    for (const auto& button : buttons) QTest::mouseClick(button.data(), Qt::LeftButton);
    EXPECT_EQ(shown->decisions, (QList<int>{1002, 1002, 1000, 1001}));
}

TEST(PluginNetworkAuthorizationDialogView, AClickReachesADecisionControlUnderAnotherView)
{
    pluginsTestApp();
    const auto shown = show(dialogContext(4));
    QWidget* always = shown->view->priorityButtons()[3].data();
    auto* cover = new QWidget(shown->view.get());
    cover->setGeometry(QRect(always->mapTo(shown->view.get(), QPoint(0, 0)), always->size()).adjusted(-4, -4, 4, 4));
    cover->show();
    cover->raise();
    const QPoint centre = always->mapTo(shown->view.get(), always->rect().center());
    ASSERT_EQ(shown->view->childAt(centre), cover);
    QTest::mouseClick(shown->view->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(shown->decisions, QList<int>{1001});
    // Elsewhere the cover keeps its clicks.
    QTest::mouseClick(shown->view->windowHandle(), Qt::LeftButton, {}, cover->geometry().topLeft() + QPoint(1, 1));
    EXPECT_EQ(shown->decisions, QList<int>{1001});
}

TEST(PluginNetworkAuthorizationDialogView, PressingDarkensAndAppearanceRecolours)
{
    pluginsTestApp();
    const auto shown = show(dialogContext(4));
    auto* always = static_cast<PluginNetworkAuthorizationActionButton*>(shown->view->priorityButtons()[3].data());
    const QColor resting = always->fillColor();
    always->setDown(true);
    const QColor pressed = always->fillColor();
    always->setDown(false);
    EXPECT_LT(pressed.lightnessF(), resting.lightnessF());
    EXPECT_EQ(always->fillColor(), resting);

    auto* secondary = static_cast<PluginNetworkAuthorizationActionButton*>(shown->view->priorityButtons()[2].data());
    EXPECT_EQ(secondary->fillColor(), QColor(Qt::white));
    const auto tint = shown->view->glassView()->configuration().tintColor;
    AppearanceManager::setAppearance(shown->view.get(), Appearance::darkAqua());
    EXPECT_EQ(secondary->fillColor(), SystemColors::white(0.05));
    EXPECT_NE(shown->view->glassView()->configuration().tintColor, tint);
    EXPECT_EQ(shown->view->glassView()->configuration().tintColor, SystemColors::rgb(0x1E, 0x1E, 0x1E, 0.75));
}

}  // namespace
