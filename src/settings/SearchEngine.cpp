#include "settings/SearchEngine.h"

#include <QHash>

#include "foundation/Localization.h"
#include "foundation/Uuid.h"
#include "settings/RecordCoding.h"

using namespace JsonCoding;

Json SearchEngine::toJson() const
{
    return Json{{"id", id}, {"name", name}, {"urlTemplate", urlTemplate}};
}

std::optional<SearchEngine> SearchEngine::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        const QString id = require<QString>(json, "id");
        if (!Uuid::isValid(id)) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("id"));
        return SearchEngine{id.toUpper(), require<QString>(json, "name"), require<QString>(json, "urlTemplate")};
    });
}

const QList<SearchEngine>& SearchEngine::builtInEngines()
{
    static const QList<SearchEngine> engines = [] {
        auto id = [](int n) { return QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')); };
        return QList<SearchEngine>{
            {id(1), localized("Bing"), QStringLiteral("https://www.bing.com/search?q=%s")},
            {id(2), localized("Google"), QStringLiteral("https://www.google.com/search?q=%s")},
            {id(5), QStringLiteral("DuckDuckGo"), QStringLiteral("https://duckduckgo.com/?q=%s")},
            {id(6), localized("Baidu"), QStringLiteral("https://www.baidu.com/s?wd=%s")},
            {id(3), QStringLiteral("GitHub"), QStringLiteral("https://github.com/search?q=%s")},
            {id(4), QStringLiteral("StackOverflow"), QStringLiteral("https://stackoverflow.com/search?q=%s")},
            {id(7), QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com/results?search_query=%s")},
            {id(8), localized("Zhihu"), QStringLiteral("https://www.zhihu.com/search?q=%s")},
            {id(9), localized("Bilibili"), QStringLiteral("https://search.bilibili.com/all?keyword=%s")},
            {id(10), localized("Wikipedia"), QStringLiteral("https://en.wikipedia.org/wiki/Special:Search?search=%s")},
            {id(11), QStringLiteral("Reddit"), QStringLiteral("https://www.reddit.com/search/?q=%s")},
            {id(12), localized("Xiaohongshu"), QStringLiteral("https://www.xiaohongshu.com/search_result?keyword=%s")},
            {id(13), localized("Douyin"), QStringLiteral("https://www.douyin.com/search/%s")},
            {id(14), QStringLiteral("TikTok"), QStringLiteral("https://www.tiktok.com/search?q=%s")},
        };
    }();
    return engines;
}

const SearchEngine& SearchEngine::defaultEngine()
{
    return builtInEngines().first();
}

size_t qHash(const SearchEngine& engine, size_t seed) noexcept
{
    return qHashMulti(seed, engine.id, engine.name, engine.urlTemplate);
}
