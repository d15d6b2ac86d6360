#include "foundation/Crypto.h"
#include "foundation/Deflate.h"

#include <gtest/gtest.h>

TEST(Deflate, RoundTrip)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("hello"), QByteArray(300000, 'a'),
                                 Crypto::randomBytes(100000),
                                 QByteArray("The quick brown fox jumps over the lazy dog. ").repeated(5000)};
    for (const QByteArray& input : inputs) {
        for (int level : {0, 1, 6, 9}) {
            const QByteArray packed = Deflate::compressRaw(input, level);
            ASSERT_FALSE(packed.isEmpty());  // even an empty input has a final block
            auto out = Deflate::inflateRaw(packed, input.size());
            EXPECT_TRUE(out.ok) << input.size() << " at level " << level;
            EXPECT_EQ(out.data, input);
        }
    }
    // Raw: no zlib header (0x78 …).
    EXPECT_NE(Deflate::compressRaw(QByteArray(1000, 'x')).at(0), char(0x78));
}

TEST(Deflate, DeclaredSizeIsABound)
{
    const QByteArray input = QByteArray("0123456789").repeated(10000);  // 100000 bytes
    const QByteArray packed = Deflate::compressRaw(input);

    // Declared smaller than the stream: never more than declared, and not ok.
    auto small = Deflate::inflateRaw(packed, 1000);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.data.size(), 1000);
    EXPECT_EQ(small.data, input.left(1000));

    // Declared larger: the stream ends early.
    auto large = Deflate::inflateRaw(packed, 200000);
    EXPECT_FALSE(large.ok);
    EXPECT_EQ(large.data, input);

    // A bomb declared small stays small.
    const QByteArray bomb = Deflate::compressRaw(QByteArray(50 * 1024 * 1024, '\0'), 9);
    auto bounded = Deflate::inflateRaw(bomb, 4096);
    EXPECT_FALSE(bounded.ok);
    EXPECT_EQ(bounded.data.size(), 4096);

    // Undeclared size: whole stream.
    auto undeclared = Deflate::inflateRaw(packed, -1);
    EXPECT_TRUE(undeclared.ok);
    EXPECT_EQ(undeclared.data, input);
}

TEST(Deflate, DamagedStreams)
{
    const QByteArray input = Crypto::randomBytes(5000);
    const QByteArray packed = Deflate::compressRaw(input);
    auto truncated = Deflate::inflateRaw(packed.left(packed.size() / 2), input.size());
    EXPECT_FALSE(truncated.ok);
    EXPECT_LE(truncated.data.size(), input.size());

    auto garbage = Deflate::inflateRaw(QByteArray("\xff\xff\xff\xff garbage", 12), 100);
    EXPECT_FALSE(garbage.ok);

    auto empty = Deflate::inflateRaw(QByteArray(), 0);
    EXPECT_FALSE(empty.ok);
    auto emptyStream = Deflate::inflateRaw(Deflate::compressRaw({}), 0);
    EXPECT_TRUE(emptyStream.ok);
    EXPECT_TRUE(emptyStream.data.isEmpty());
}
