#include "clipboard/model/ClipboardHistoryTag.h"

#include "clipboard/model/ClipboardHistoryItem.h"
#include "foundation/Json.h"

#include <QCollator>

#include <algorithm>

namespace {

// QCollator is not safe to share between threads.
int clipboardTagCompareNames(const QString& a, const QString& b)
{
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

double clipboardTagRequireDate(const Json& json, const char* key)
{
    const QString text = JsonCoding::require<QString>(json, key);
    const auto date = clipboardHistoryDateFromText(text);
    if (!date)
        throw DecodingError(
            DecodingError::DataCorrupted,
            QStringLiteral("Expected date string to be ISO8601-formatted for key \"%1\".").arg(QString::fromUtf8(key)));
    return *date;
}

}  // namespace

Json ClipboardHistoryTag::toJson() const
{
    return Json{{"id", id.toUpper().toStdString()},
                {"name", name.toStdString()},
                {"colorIndex", colorIndex},
                {"sortOrder", sortOrder},
                {"createdAt", clipboardHistoryDateText(createdAt).toStdString()},
                {"updatedAt", clipboardHistoryDateText(updatedAt).toStdString()}};
}

ClipboardHistoryTag ClipboardHistoryTag::fromJson(const Json& json)
{
    ClipboardHistoryTag tag;
    tag.id = JsonCoding::require<QString>(json, "id").toUpper();
    tag.name = JsonCoding::require<QString>(json, "name");
    tag.colorIndex = JsonCoding::require<qint64>(json, "colorIndex");
    tag.sortOrder = JsonCoding::require<qint64>(json, "sortOrder");
    tag.createdAt = clipboardTagRequireDate(json, "createdAt");
    tag.updatedAt = clipboardTagRequireDate(json, "updatedAt");
    return tag;
}

bool clipboardHistoryTagPrecedes(const ClipboardHistoryTag& a, const ClipboardHistoryTag& b)
{
    if (a.id == b.id) return false;
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    if (const int byName = clipboardTagCompareNames(a.name, b.name); byName != 0) return byName < 0;
    return a.id.toUpper() < b.id.toUpper();
}

void sortInTagOrder(QList<ClipboardHistoryTag>& tags)
{
    std::stable_sort(tags.begin(), tags.end(), clipboardHistoryTagPrecedes);
}

QList<ClipboardHistoryTag> normalizedTagList(const QList<ClipboardHistoryTag>& tags)
{
    QList<ClipboardHistoryTag> kept;
    QSet<QString> seen;
    for (const ClipboardHistoryTag& tag : tags) {
        if (seen.contains(tag.id)) continue;
        seen.insert(tag.id);
        kept.append(tag);
    }
    sortInTagOrder(kept);
    return kept;
}

QString toString(ClipboardHistoryChangeSource source)
{
    return source == ClipboardHistoryChangeSource::remote ? QStringLiteral("remote") : QStringLiteral("local");
}

ClipboardHistoryChangeSource mergingClipboardHistoryChangeSources(std::optional<ClipboardHistoryChangeSource> pending,
                                                                  ClipboardHistoryChangeSource next)
{
    if (pending == ClipboardHistoryChangeSource::remote || next == ClipboardHistoryChangeSource::remote)
        return ClipboardHistoryChangeSource::remote;
    return ClipboardHistoryChangeSource::local;
}

bool isRemoteHistoryChange(const QVariantMap& userInfo)
{
    const auto it = userInfo.find(clipboardHistoryChangeSourceKey);
    if (it == userInfo.end() || it->typeId() != QMetaType::QString) return false;
    return it->toString() == QLatin1String("remote");
}
