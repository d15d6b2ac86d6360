#include "AccessFixture.h"

#include "access/PasteboardImageWriter.h"
#include "access/PasteboardReading.h"
#include "foundation/PropertyList.h"

#include <QDir>

namespace {

PasteboardItem legacyList(const QByteArray& data)
{
    PasteboardItem item;
    item.setData(PasteboardReading::legacyFilenamesPasteboardType, data);
    return item;
}

QList<QUrl> files(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    return urls;
}

// The legacy file-name list is read in any property-list format.
TEST(LegacyFilenameListTest, ReadsAnyPropertyListFormat)
{
    const PropertyList list =
        PropertyList::fromStringList({"/tmp/a b.txt", "~/notes.md", QString::fromUtf8("/tmp/é.png")});
    struct Case {
        const char* name;
        QByteArray data;
        QList<QUrl> expected;
    };
    const QList<QUrl> all = files({"/tmp/a b.txt", QDir::homePath() + "/notes.md", QString::fromUtf8("/tmp/é.png")});
    const QList<Case> cases{
        {"binary", *list.toBinary(), all},
        {"XML", *list.toXML(), all},
        {"an array with a number",
         *PropertyList::fromArray({PropertyList::fromString("/tmp/x"), PropertyList::fromInteger(1)}).toBinary(),
         {}},
        {"a dictionary", *PropertyList::fromDictionary({{"/tmp/x", PropertyList::fromString("/tmp/y")}}).toXML(), {}},
        {"not a property list", "/tmp/plain", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteboardReading::readLocalFileURLs({legacyList(c.data)}), c.expected) << c.name;
}

class LegacyFilenameListWriteTest : public AccessTest {};

// A file written to the pasteboard also carries the legacy list, readable back to the same path.
TEST_F(LegacyFilenameListWriteTest, WrittenListReadsBack)
{
    const QString path = QString::fromUtf8("/tmp/shots/café & <1>.png");
    ASSERT_TRUE(PasteboardImageWriter::writeFileURLToPasteboard(QUrl::fromLocalFile(path)));
    const std::optional<QByteArray> data = pb().dataForType(PasteboardReading::legacyFilenamesPasteboardType);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, *PropertyList::fromStringList({path}).toXML());
    EXPECT_TRUE(data->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist"));
    EXPECT_EQ(PropertyList::read(*data)->toStringList(), QStringList{path});

    // A path XML cannot carry unchanged gets the file URL only.
    ASSERT_TRUE(PasteboardImageWriter::writeFileURLToPasteboard(QUrl::fromLocalFile("/tmp/odd\rname.png")));
    EXPECT_FALSE(pb().dataForType(PasteboardReading::legacyFilenamesPasteboardType));
    EXPECT_EQ(PasteboardReading::readLocalFileURLs(pb().items()), files({"/tmp/odd\rname.png"}));
}

}  // namespace
