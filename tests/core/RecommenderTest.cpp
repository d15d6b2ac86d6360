#include "CoreTestSupport.h"

#include "core/ActionRecommender.h"
#include "core/BuiltInActionCatalog.h"
#include "core/BuiltInActionID.h"

#include <gtest/gtest.h>

using namespace QuivyxCore;

namespace {
QStringList ids(const QList<ActionRecommendation>& list)
{
    QStringList out;
    for (const auto& r : list) out.append(r.id());
    return out;
}

ActionDescriptor custom(const char* id, std::set<ActionInputKind> kinds, std::set<ActionCapability> capabilities = {})
{
    return ActionDescriptor{QString::fromUtf8(id), QStringLiteral("T"), QStringLiteral("S"),
                            std::nullopt,          std::move(kinds),    std::move(capabilities)};
}
}  // namespace

TEST(CoreRecommender, Classify)
{
    using C = ActionContentClassification;
    const struct {
        ActionInput input;
        C expected;
    } cases[] = {
        {ActionInput::text(QStringLiteral(" \n\t ")), C::empty},
        {ActionInput::text(QStringLiteral("[1, 2]")), C::json},
        {ActionInput::text(QStringLiteral("  {\"a\": {}}\n")), C::json},
        {ActionInput::text(QStringLiteral("[not json")), C::shortText},
        {ActionInput::text(QStringLiteral("42")), C::shortText},
        {ActionInput::text(QStringLiteral("https://example.com/a")), C::url},
        {ActionInput::text(QStringLiteral("Todo: buy milk")), C::shortText},
        {ActionInput::text(QStringLiteral("  ") + QString(280, QLatin1Char('x')) + QStringLiteral("\n")), C::shortText},
        {ActionInput::text(QString(281, QLatin1Char('x'))), C::longText},
        {ActionInput::url(QUrl(QStringLiteral("not parsed at all"))), C::url},
        {ActionInput::mixed({ActionInput::text(QStringLiteral("a"))}), C::mixed},
        {ActionInput::image({}), C::image},
        {ActionInput::files({}), C::files},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActionRecommender::classify(c.input), c.expected) << qPrintable(toString(c.expected));
}

TEST(CoreRecommender, BuiltInOrderingForShortText)
{
    const auto descriptors = BuiltInActionCatalog(QStringLiteral("en")).descriptors();
    const auto list = ActionRecommender::recommend(ActionInput::text(QStringLiteral("hello world")), descriptors, {},
                                                   {}, QStringLiteral("en_US"), 10);
    EXPECT_EQ(ids(list),
              (QStringList{"builtin.clean-text", "builtin.naming-style", "builtin.count-text", "builtin.base64",
                           "builtin.clean-url", "builtin.combine-copy", "builtin.format-json", "builtin.qr-code"}));
    QList<qint64> scores;
    for (const auto& r : list) {
        scores.append(r.score);
        EXPECT_EQ(r.reason, QStringLiteral("Works offline"));
    }
    EXPECT_EQ(scores, (QList<qint64>{104, 84, 64, 5, 5, 5, 5, 5}));
    EXPECT_EQ(ids(ActionRecommender::recommend(ActionInput::text(QStringLiteral("hello world")), descriptors, {}, {},
                                               QStringLiteral("en"), 3)),
              (QStringList{"builtin.clean-text", "builtin.naming-style", "builtin.count-text"}));
    for (qint64 limit : {0, -1})
        EXPECT_TRUE(ActionRecommender::recommend(ActionInput::text(QStringLiteral("x")), descriptors, {}, {},
                                                 QStringLiteral("en"), limit)
                        .isEmpty());
    EXPECT_TRUE(
        ActionRecommender::recommend(ActionInput::text(QStringLiteral("x")), {}, {}, {}, QStringLiteral("en"), 5)
            .isEmpty());
}

TEST(CoreRecommender, BonusesAndReasons)
{
    const auto descriptors = BuiltInActionCatalog(QStringLiteral("en")).descriptors();
    const QStringList pinned{BuiltInActionID::qrCode};
    const QStringList recent{BuiltInActionID::qrCode};
    const auto english = ActionRecommender::recommend(ActionInput::text(QStringLiteral("hello")), descriptors, pinned,
                                                      recent, QStringLiteral("en"), 1);
    ASSERT_EQ(english.size(), 1);
    EXPECT_EQ(english[0].id(), BuiltInActionID::cleanText);  // 104 beats 1 + 30 + 12 + 4
    const auto all = ActionRecommender::recommend(ActionInput::text(QStringLiteral("hello")), descriptors, pinned,
                                                  recent, QStringLiteral("en"), 10);
    const auto qr =
        std::find_if(all.begin(), all.end(), [](const auto& r) { return r.id() == BuiltInActionID::qrCode; });
    EXPECT_EQ(qr->score, 1 + 30 + 12 + 4);
    EXPECT_EQ(qr->reason, QStringLiteral("Pinned \u00B7 Recently used \u00B7 Works offline"));
    const auto chinese = ActionRecommender::recommend(ActionInput::text(QStringLiteral("hello")), descriptors, pinned,
                                                      recent, QStringLiteral("zh-Hans"), 10);
    const auto qrZh =
        std::find_if(chinese.begin(), chinese.end(), [](const auto& r) { return r.id() == BuiltInActionID::qrCode; });
    EXPECT_EQ(qrZh->reason, QStringLiteral("已固定 \u00B7 最近使用 \u00B7 可离线使用"));

    // Position bonuses bottom out at 10 and 3.
    QStringList longList;
    for (int i = 0; i < 25; ++i) longList.append(QStringLiteral("filler.%1").arg(i));
    QStringList pinnedLate = longList;
    pinnedLate.insert(20, QStringLiteral("z.remote"));
    QStringList recentLate = longList;
    recentLate.insert(9, QStringLiteral("z.remote"));
    const auto remote = custom("z.remote", {ActionInputKind::url});
    const auto late = ActionRecommender::recommend(ActionInput::url(QUrl(QStringLiteral("https://a"))), {remote},
                                                   pinnedLate, recentLate, QStringLiteral("en"), 5);
    EXPECT_EQ(late[0].score, 1 + 10 + 3);
    EXPECT_EQ(late[0].reason, QStringLiteral("Pinned \u00B7 Recently used"));

    const auto plain = ActionRecommender::recommend(ActionInput::url(QUrl(QStringLiteral("https://a"))), {remote}, {},
                                                    {}, QStringLiteral("en"), 5);
    EXPECT_EQ(plain[0].reason, QStringLiteral("Recommended for url"));
    const auto pinnedOnly = ActionRecommender::recommend(ActionInput::url(QUrl(QStringLiteral("https://a"))), {remote},
                                                         {QStringLiteral("z.remote")}, {}, QStringLiteral("en"), 5);
    EXPECT_EQ(pinnedOnly[0].reason, QStringLiteral("Pinned"));
    EXPECT_EQ(pinnedOnly[0].score, 1 + 30);

    // Equal scores order by identifier; unsupported kinds are dropped even when pinned.
    const auto tied = ActionRecommender::recommend(ActionInput::text(QStringLiteral("x")),
                                                   {custom("b.two", {ActionInputKind::text}),
                                                    custom("a.one", {ActionInputKind::text}),
                                                    custom("c.img", {ActionInputKind::image})},
                                                   {QStringLiteral("c.img")}, {}, QStringLiteral("en"), 5);
    EXPECT_EQ(ids(tied), (QStringList{"a.one", "b.two"}));
}
