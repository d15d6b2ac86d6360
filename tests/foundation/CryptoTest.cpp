#include "foundation/Crypto.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
QByteArray repeat(char c, int n)
{
    return QByteArray(n, c);
}
QByteArray range(int from, int to)
{
    QByteArray out;
    for (int i = from; i <= to; ++i) out.append(char(i));
    return out;
}
}  // namespace

TEST(Crypto, Sha256KnownAnswers)
{
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Crypto::sha256("").toHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, Sha256OfAStreamReadsItInBlocks)
{
    // A million "a" spans several read blocks.
    QByteArray million = repeat('a', 1000000);
    QBuffer buffer(&million);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(Crypto::sha256(buffer).value_or("none").toHex(),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(Crypto::sha256(empty).value_or("none").toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QBuffer closed;  // not open: reading fails
    EXPECT_FALSE(Crypto::sha256(closed).has_value());
}

TEST(Crypto, HmacSha256Rfc4231)
{
    struct Case {
        QByteArray key, data;
        const char* mac;
    };
    const Case cases[] = {
        {repeat('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {repeat('\xaa', 20), repeat('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {range(1, 25), repeat('\xcd', 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {repeat('\xaa', 131),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Crypto::hmacSha256(c.key, c.data).toHex(), c.mac);
    // Test case 5: truncated to 128 bits.
    EXPECT_EQ(Crypto::hmacSha256(repeat('\x0c', 20), "Test With Truncation").left(16).toHex(),
              "a3b6167473100ee06e0c796c2955552b");
}

TEST(Crypto, HkdfSha256Rfc5869)
{
    EXPECT_EQ(Crypto::hkdfSha256(repeat('\x0b', 22), hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42)
                  .toHex(),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(Crypto::hkdfSha256(range(0x00, 0x4f), range(0x60, 0xaf), range(0xb0, 0xff), 82).toHex(),
              "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da327560"
              "0c2f09b8"
              "367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87");
    EXPECT_EQ(Crypto::hkdfSha256(repeat('\x0b', 22), {}, {}, 42).toHex(),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
    EXPECT_TRUE(Crypto::hkdfSha256("k", "s", "i", 0).isEmpty());
    EXPECT_TRUE(Crypto::hkdfSha256("k", "s", "i", 255 * 32 + 1).isEmpty());
    EXPECT_EQ(Crypto::hkdfSha256("k", "s", "i", 255 * 32).size(), 255 * 32);
}

TEST(Crypto, AesGcmNistVectors)
{
    struct Case {
        const char *key, *nonce, *plaintext, *aad, *ciphertext, *tag;
    };
    // The AES-256 cases of the GCM specification (McGrew & Viega), test cases 13 to 16.
    const char* k15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
    const Case cases[] = {
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "", "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
         "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18",
         "d0d1c8a799996bf0265b98b5d48ab919"},
        {k15, "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
         "657ba637b391aafd255",
         "",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7"
         "a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
        {k15, "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
         "657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7"
         "a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const Case& c : cases) {
        const QByteArray expected = hex(c.nonce) + hex(c.ciphertext) + hex(c.tag);
        auto sealed = Crypto::aesGcmSeal(hex(c.key), hex(c.plaintext), hex(c.aad), hex(c.nonce));
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->toHex(), expected.toHex());
        auto opened = Crypto::aesGcmOpen(hex(c.key), expected, hex(c.aad));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->toHex(), hex(c.plaintext).toHex());
    }
}

TEST(Crypto, AesGcmRejectsTamperingAndBadInput)
{
    const QByteArray key = Crypto::randomBytes(32);
    auto sealed = Crypto::aesGcmSeal(key, "secret text", "header");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 12 + 11 + 16);
    EXPECT_EQ(Crypto::aesGcmOpen(key, *sealed, "header").value_or(""), "secret text");
    // Fresh nonce every time.
    EXPECT_NE(sealed->left(12), Crypto::aesGcmSeal(key, "secret text", "header")->left(12));

    EXPECT_FALSE(Crypto::aesGcmOpen(key, *sealed, "other header"));
    EXPECT_FALSE(Crypto::aesGcmOpen(key, *sealed));
    EXPECT_FALSE(Crypto::aesGcmOpen(Crypto::randomBytes(32), *sealed, "header"));
    for (int i : {0, 12, int(sealed->size()) - 1}) {
        QByteArray tampered = *sealed;
        tampered[i] = char(tampered[i] ^ 1);
        EXPECT_FALSE(Crypto::aesGcmOpen(key, tampered, "header")) << "byte " << i;
    }
    EXPECT_FALSE(Crypto::aesGcmOpen(key, sealed->left(27), "header"));
    EXPECT_FALSE(Crypto::aesGcmSeal(key.left(16), "x"));
    EXPECT_FALSE(Crypto::aesGcmOpen(key.left(31), *sealed));
}

TEST(Crypto, RandomBytesAndConstantTimeEquals)
{
    EXPECT_EQ(Crypto::randomBytes(0).size(), 0);
    EXPECT_EQ(Crypto::randomBytes(33).size(), 33);
    EXPECT_NE(Crypto::randomBytes(32), Crypto::randomBytes(32));
    EXPECT_TRUE(Crypto::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(Crypto::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(Crypto::constantTimeEquals("abc", "ab"));
    EXPECT_TRUE(Crypto::constantTimeEquals("", ""));
}
