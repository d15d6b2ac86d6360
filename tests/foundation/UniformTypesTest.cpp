#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/UniformTypes.h"

namespace {

TEST(UniformTypesTest, TypesAndMimeTypesBothWays)
{
    struct Case {
        const char* extension;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {"png", "public.png"},
        {"PNG", "public.png"},
        {"jpg", "public.jpeg"},
        {"icns", "com.apple.icns"},
        {"pdf", "com.adobe.pdf"},
        {"md", "net.daringfireball.markdown"},
        {"wav", "com.microsoft.waveform-audio"},
        {"desktop", "com.apple.application"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"nosuchextension", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(UniformTypes::typeForFilenameExtension(c.extension), c.type) << c.extension;
    EXPECT_EQ(UniformTypes::mimeTypeForType("public.rtf"), "text/rtf");  // the first row wins
    EXPECT_EQ(UniformTypes::typeForMimeType("application/rtf"), "public.rtf");
    EXPECT_EQ(UniformTypes::mimeTypeForType("application/x-other"), "application/x-other");
    EXPECT_EQ(UniformTypes::mimeTypeForType("public.unknown"), std::nullopt);
    EXPECT_TRUE(UniformTypes::conformsToImage("public.image"));
    EXPECT_TRUE(UniformTypes::conformsToImage("org.webmproject.webp"));
    EXPECT_FALSE(UniformTypes::conformsToImage("com.adobe.pdf"));
}

TEST(UniformTypesTest, ContentTypesOfFiles)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // By content where the name says nothing.
    const QString png = write("picture", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    EXPECT_EQ(UniformTypes::contentTypeForFile(png), "public.png");
    EXPECT_EQ(UniformTypes::mimeTypeForFile(png), "image/png");
    const QString text = write("notes.txt", "hello");
    EXPECT_EQ(UniformTypes::contentTypeForFile(text), "public.plain-text");
    const QString odt = write("letter.odt", "PK");
    EXPECT_EQ(UniformTypes::contentTypeForFile(odt), "public.data");
    EXPECT_EQ(UniformTypes::mimeTypeForFile(odt), "application/vnd.oasis.opendocument.text");
    EXPECT_EQ(UniformTypes::contentTypeForFile(dir.path()), "public.folder");
    EXPECT_EQ(UniformTypes::mimeTypeForFile(dir.path()), std::nullopt);
    EXPECT_EQ(UniformTypes::contentTypeForFile(dir.filePath("missing")), std::nullopt);
}

}  // namespace
