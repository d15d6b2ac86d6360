#include "ColorText.h"
#include "triggers/model/GestureHighlightedDescription.h"
#include "triggers/model/QuickTriggerBadgeColors.h"
#include "foundation/UserDefaults.h"
#include "ui/AdaptiveGlassConfiguration.h"
#include "ui/Colors.h"
#include "ui/LayerStyle.h"
#include "ui/PreferencesGlassButtonChrome.h"
#include "ui/UiSettings.h"

#include <gtest/gtest.h>

namespace {
const Appearance kDark = Appearance::darkAqua();
const Appearance kLight = Appearance::aqua();

QColor white(double a)
{
    return SystemColors::white(a);
}
QColor rgb(int r, int g, int b, double a = 1)
{
    return SystemColors::rgb(r, g, b, a);
}

UserDefaults& group()
{
    return UserDefaults::suite(QStringLiteral("group.cn.corvane.quivyx.shared"));
}

struct ToolbarSettings {
    ToolbarSettings() { clear(); }
    ~ToolbarSettings() { clear(); }
    static void clear()
    {
        for (const QString& k :
             {UiSettings::toolbarAccentColorKey, UiSettings::toolbarTextColorKey, UiSettings::toolbarBackgroundColorKey,
              UiSettings::toolbarBackgroundOpacityKey, UiSettings::toolbarSizeModeKey,
              UiSettings::toolbarUsesSolidBackgroundKey, UiSettings::toolbarCornerStyleKey})
            group().remove(k);
    }
};
}  // namespace

TEST(UiColors, HexParsingFollowsTheCleanedTextLength)
{
    struct Case {
        const char* text;
        std::optional<std::array<int, 4>> rgba;
    } cases[] = {
        {"#FF0000", std::array{255, 0, 0, 255}},
        {"FF0000", std::array{255, 0, 0, 255}},
        {"#ff0000", std::array{255, 0, 0, 255}},
        {"  #FF0000 \n", std::array{255, 0, 0, 255}},
        {"80FF0000", std::array{255, 0, 0, 128}},
        {"#F00", std::array{255, 0, 0, 255}},
        {"#FF00", std::nullopt},
        {"12G456", std::array{0, 0, 18, 255}},
        {"0x00FF00", std::array{0, 255, 0, 0}},
        {"GGGGGG", std::nullopt},
        {"", std::nullopt},
        {"#F#F#0#0#0#0", std::array{255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        const auto color = fromHexString(QLatin1String(c.text));
        ASSERT_EQ(color.has_value(), c.rgba.has_value()) << c.text;
        if (color) {
            EXPECT_EQ(color->red(), (*c.rgba)[0]) << c.text;
            EXPECT_EQ(color->green(), (*c.rgba)[1]) << c.text;
            EXPECT_EQ(color->blue(), (*c.rgba)[2]) << c.text;
            EXPECT_EQ(color->alpha(), (*c.rgba)[3]) << c.text;
        }
    }
}

TEST(UiColors, HexFormattingRoundsHalvesUpAndDropsAlpha)
{
    QColor grey;
    grey.setRgbF(0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ(hexString(grey), QStringLiteral("#808080"));
    EXPECT_EQ(hexString(QColor(0x2C, 0x2C, 0x2E)), QStringLiteral("#2C2C2E"));
    EXPECT_FALSE(hexString(QColor()).has_value());
}

TEST(UiColors, ContrastingTextUsesRelativeLuminance)
{
    EXPECT_EQ(resolveContrastingTextColor(QColor(255, 255, 255)), SystemColors::black());
    EXPECT_EQ(resolveContrastingTextColor(QColor(0x2C, 0x2C, 0x2E)), white(1));
    EXPECT_EQ(resolveContrastingTextColor(QColor(255, 255, 0)), SystemColors::black());
    EXPECT_EQ(resolveContrastingTextColor(QColor(0, 0, 255)), white(1));
}

TEST(UiColors, ToolbarTextColorFromSettings)
{
    ToolbarSettings clean;
    // Without settings: the label colour.
    EXPECT_EQ(resolveToolbarTextColor(kDark), SystemColors::color(SystemColors::Name::label, kDark));
    // A solid white background at full opacity: black text.
    group().set(UiSettings::toolbarUsesSolidBackgroundKey, true);
    group().set(UiSettings::toolbarBackgroundColorKey, QStringLiteral("#FFFFFF"));
    group().set(UiSettings::toolbarBackgroundOpacityKey, 1.0);
    EXPECT_EQ(resolveToolbarTextColor(kDark), SystemColors::black());
    // Opacity 0 in dark appearance: the blend is #2C2C2E itself, white text; -0.3 acts as 0, 1.7 as 1.
    group().set(UiSettings::toolbarBackgroundOpacityKey, -0.3);
    EXPECT_EQ(resolveToolbarTextColor(kDark), white(1));
    group().set(UiSettings::toolbarBackgroundOpacityKey, 1.7);
    EXPECT_EQ(resolveToolbarTextColor(kDark), SystemColors::black());
    // An explicit text colour wins over the solid background.
    group().set(UiSettings::toolbarTextColorKey, QStringLiteral("#123456"));
    EXPECT_EQ(rgba(resolveToolbarTextColor(kDark)), rgba(QColor(0x12, 0x34, 0x56)));
}

TEST(UiColors, ToolbarMetricsFromSizeModeAndCornerStyle)
{
    ToolbarSettings clean;
    struct Case {
        QVariant mode;
        bool pill;
        double height;
        EdgeInsets insets;
    } cases[] = {
        {QVariant(), false, 28, {6, 12, 6, 12}},
        {QStringLiteral("nonsense"), false, 28, {6, 12, 6, 12}},
        {QStringLiteral("compact"), false, 24, {4, 8, 4, 8}},
        {QStringLiteral("compact"), true, 24, {4, 12, 4, 12}},
        {QStringLiteral("comfortable"), false, 36, {8, 16, 8, 16}},
        {QStringLiteral("standard"), true, 28, {6, 16, 6, 16}},
    };
    for (const auto& c : cases) {
        group().set(UiSettings::toolbarSizeModeKey, c.mode);
        group().set(UiSettings::toolbarCornerStyleKey,
                    c.pill ? QVariant(QByteArray("{\"preset\":\"pill\"}")) : QVariant());
        EXPECT_EQ(resolveToolbarItemHeight(), c.height) << c.mode.toString().toStdString();
        EXPECT_EQ(resolveToolbarItemInsets(), c.insets) << c.mode.toString().toStdString();
    }
}

TEST(UiColors, ToolbarAccentFallsBackToBlue)
{
    ToolbarSettings clean;
    QColor fallback;
    fallback.setRgbF(0, 0.53f, 1);
    EXPECT_EQ(resolveToolbarAccentColor(), fallback);
    group().set(UiSettings::toolbarAccentColorKey, QStringLiteral("#00FF00"));
    EXPECT_EQ(resolveToolbarAccentColor(), QColor(0, 255, 0));
    group().set(UiSettings::toolbarAccentColorKey, QStringLiteral("purple"));
    EXPECT_EQ(resolveToolbarAccentColor(),
              SystemColors::color(SystemColors::Name::blue, AppearanceManager::applicationAppearance()));
}

TEST(UiColors, FixedWindowAndTagColors)
{
    EXPECT_EQ(resolvePreferenceCanvasColor(kDark), QColor(0x14, 0x15, 0x17));
    EXPECT_EQ(resolvePreferenceCanvasColor(kLight), QColor(0xEA, 0xF0, 0xF6));
    EXPECT_EQ(resolveKindTagColors(0, kLight).background, QColor(0xFF, 0xED, 0xD5));
    EXPECT_EQ(rgba(resolveKindTagColors(1, kDark).text), rgba(rgb(0xDD, 0xD6, 0xFE, 0.92)));
    EXPECT_EQ(resolveKindTagColors(7, kLight).text, QColor(0x1D, 0x4E, 0xD8));  // any other tone is blue
    EXPECT_EQ(resolveMenuPanelSolidColor(kDark), QColor(0x20, 0x21, 0x24));
}

TEST(UiColors, ReduceTransparencyMakesSurfacesSolid)
{
    AppearanceManager::setReduceTransparencyOverride(true);
    EXPECT_EQ(resolveMenuPanelBackgroundColor(kLight), QColor(0xF6, 0xF9, 0xFC));
    EXPECT_EQ(rgba(resolveMenuRowHighlightColor(kDark)),
              rgba(SystemColors::withAlpha(AppearanceManager::accentColor(), 0.30)));
    const auto content = AdaptiveGlassConfiguration::content(12, kDark);
    EXPECT_EQ(content.tintColor, QColor(0x2C, 0x2C, 0x2E));
    EXPECT_EQ(content.fallbackTintOpacity, 1);
    const auto badge = AdaptiveGlassConfiguration::badge(8, kDark);  // unchanged under Reduce Transparency
    EXPECT_EQ(rgba(*badge.tintColor), rgba(white(0.13)));
    EXPECT_DOUBLE_EQ(badge.fallbackTintOpacity, 0.26);
    const auto card = AdaptiveGlassConfiguration::card(12, kLight);
    EXPECT_EQ(card.tintColor, QColor(255, 255, 255));
    EXPECT_TRUE(card.hidesNativeGlassBackground);
    AppearanceManager::setReduceTransparencyOverride(false);
    EXPECT_EQ(rgba(resolveMenuPanelBackgroundColor(kLight)), rgba(white(0.58)));
    const auto translucent = AdaptiveGlassConfiguration::header(12, kLight);
    EXPECT_EQ(rgba(*translucent.tintColor), rgba(white(0.58)));
    EXPECT_DOUBLE_EQ(translucent.fallbackTintOpacity, 0.22);
    EXPECT_FALSE(AdaptiveGlassConfiguration::elevatedCard(12, kLight).tintColor.has_value());
    AppearanceManager::setReduceTransparencyOverride(true);
}

TEST(UiColors, GlassKindTables)
{
    using K = AdaptiveGlassSurfaceKind;
    using namespace AdaptiveGlassKindStyle;
    EXPECT_FLOAT_EQ(shadowOpacity(K::dock, kDark), 0.25f);
    EXPECT_EQ(shadowOffset(K::dock, kLight), QPointF(0, -10));
    EXPECT_EQ(shadowRadius(K::elevatedCard, kLight), 12);
    for (K k : {K::menu, K::toolbar, K::tooltip, K::canvas}) {
        EXPECT_EQ(outlineWidth(k), 0) << toString(k).toStdString();
        EXPECT_EQ(edgeHighlightHeight(k), 0);
    }
    EXPECT_EQ(outlineWidth(K::header), 0.5);
    EXPECT_EQ(shadowOpacity(K::header, kDark), 0);
    EXPECT_EQ(rgba(outlineColor(K::badge, kLight)), rgba(rgb(0x76, 0x9D, 0xC8, 0.22)));
    EXPECT_EQ(rgba(separatorColor(K::listItem, kDark)), rgba(white(0.045)));
    EXPECT_EQ(rgba(separatorColor(K::header, kLight)), rgba(rgb(0x76, 0x9D, 0xC8, 0.14)));
    EXPECT_EQ(adaptiveGlassSurfaceKindFromString(QStringLiteral("elevatedCard")), K::elevatedCard);
    EXPECT_FALSE(adaptiveGlassSurfaceKindFromString(QStringLiteral("nope")));
}

TEST(UiColors, ButtonChromeTable)
{
    using P = PreferencesGlassButtonProminence;
    const QColor accent = AppearanceManager::accentColor();
    const auto primary = PreferencesGlassButtonChrome::resolve(P::primary, kDark, false);
    EXPECT_EQ(primary.backgroundColor, accent);
    EXPECT_FLOAT_EQ(primary.shadowOpacity, 0.18f);
    EXPECT_EQ(primary.shadowOffset, QPointF(0, 1));
    EXPECT_EQ(primary.shadowRadius, 3);
    const auto pressed = PreferencesGlassButtonChrome::resolve(P::primary, kLight, true);
    EXPECT_EQ(rgba(pressed.backgroundColor), rgba(blendedColor(accent, 0.16, SystemColors::black())));
    const auto secondaryHi = PreferencesGlassButtonChrome::resolve(P::secondary, kLight, true);
    EXPECT_EQ(rgba(secondaryHi.backgroundColor), rgba(SystemColors::withAlpha(accent, 0.10)));
    EXPECT_EQ(rgba(secondaryHi.borderColor), rgba(SystemColors::withAlpha(accent, 0.24)));
    const auto icon = PreferencesGlassButtonChrome::resolve(P::secondaryIcon, kLight, false);
    EXPECT_EQ(rgba(icon.titleColor), rgba(rgb(0x4D, 0x5B, 0x70, 0.82)));
    const auto subtle = PreferencesGlassButtonChrome::resolve(P::subtle, kDark, true);
    EXPECT_EQ(subtle.backgroundColor.alpha(), 0);
    const auto destructive = PreferencesGlassButtonChrome::resolve(P::destructive, kDark, true);
    EXPECT_EQ(rgba(destructive.backgroundColor),
              rgba(SystemColors::withAlpha(SystemColors::color(SystemColors::Name::red, kDark), 0.16)));
    const auto success = PreferencesGlassButtonChrome::resolve(P::successStatus, kLight, true);
    EXPECT_EQ(rgba(success.backgroundColor),
              rgba(PreferencesGlassButtonChrome::resolve(P::successStatus, kLight, false).backgroundColor));
    for (P p : {P::secondary, P::secondaryIcon, P::subtle, P::destructive, P::successStatus})
        EXPECT_EQ(PreferencesGlassButtonChrome::resolve(p, kDark, false).shadowOpacity, 0.f);
}

TEST(UiColors, QuickTriggerBadgePalettes)
{
    const auto product = quickTriggerBadgeColors(QStringLiteral("  Quivyx\n"), false);
    EXPECT_EQ(product.text, QColor(67, 56, 202));
    const auto x = quickTriggerBadgeColors(QStringLiteral("QuivyxX"), true);
    EXPECT_EQ(rgba(x.fill), rgba(rgb(30, 58, 138, 0.5)));
    const auto other = quickTriggerBadgeColors(QStringLiteral("Beta"), false);
    EXPECT_EQ(rgba(other.border), rgba(rgb(118, 157, 200, 0.22)));
}

TEST(UiColors, GestureHighlightedDescriptionRuns)
{
    QFont plain, accent, symbol;
    plain.setPixelSize(10);
    accent.setPixelSize(9);
    symbol.setPixelSize(11);
    const QColor p(1, 1, 1), a(2, 2, 2);
    EXPECT_TRUE(makeGestureHighlightedDescription(QString(), p, a, plain, accent, symbol).isEmpty());
    const auto runs =
        makeGestureHighlightedDescription(QStringLiteral("Ctrl+C / Left Swipe (Hold)"), p, a, plain, accent, symbol);
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[0].text, QStringLiteral("Ctrl+C"));
    EXPECT_EQ(runs[1].text, QStringLiteral(" / "));
    EXPECT_EQ(runs[1].color, a);
    EXPECT_EQ(runs[2].text, gestureSymbol(QStringLiteral("Left Swipe")));
    EXPECT_EQ(runs[2].font, symbol);
    EXPECT_EQ(runs[3].text, QStringLiteral(" "));
    EXPECT_EQ(runs[4].text, QStringLiteral("(Hold)"));
    EXPECT_EQ(runs[4].font, accent);
}

TEST(UiColors, ContinuousCornersClampToHalfTheShortSide)
{
    const QRectF r(0, 0, 100, 20);
    const QPainterPath capsule = continuousRoundedRect(r, 999);
    EXPECT_EQ(capsule.boundingRect(), r);
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));  // corners cut away
    EXPECT_TRUE(capsule.contains(QPointF(50, 10)));
    EXPECT_TRUE(continuousRoundedRect(QRectF(), 4).isEmpty());
    int margin = 0;
    const QImage shadow = shadowImage(QSizeF(40, 20), 6, 8, QColor(0, 0, 0, 100), &margin);
    EXPECT_EQ(shadow.size(), QSize(40 + 2 * margin, 20 + 2 * margin));
}
