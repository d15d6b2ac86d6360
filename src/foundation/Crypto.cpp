#include "foundation/Crypto.h"

#include <QIODevice>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Crypto {

namespace {
const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}
unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

constexpr int nonceSize = 12;
constexpr int tagSize = 16;

// The legacy EVP_aes_256_gcm() makes every initialisation fetch the implementation again:
// fetch it once. Falls back to the legacy handle if the fetch fails.
const EVP_CIPHER* cryptoAesGcmCipher()
{
    static const EVP_CIPHER* const cipher = [] {
        const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        return fetched ? fetched : EVP_aes_256_gcm();
    }();
    return cipher;
}

// OpenSSL registers its clean-up to run at exit when it is first initialised. Initialised here,
// before main, that clean-up runs after the worker queues made later have stopped their threads,
// so each thread frees its own OpenSSL state as it ends. First initialised on a worker, the
// clean-up ran before the queue stopped and that thread's state was left behind.
[[maybe_unused]] const int cryptoInitialisedBeforeQueues = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
}  // namespace

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(bytes(data), size_t(data.size()), bytes(out));
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    // Fetching the algorithm is most of the cost of a short HMAC: fetch it once, with its
    // digest set, and copy that context for every call.
    static EVP_MAC_CTX* const prototype = [] {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac) return static_cast<EVP_MAC_CTX*>(nullptr);
        EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
        EVP_MAC_free(mac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (context && EVP_MAC_CTX_set_params(context, params) != 1) {
            EVP_MAC_CTX_free(context);
            context = nullptr;
        }
        return context;
    }();
    if (!prototype) return {};
    std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> context(EVP_MAC_CTX_dup(prototype), EVP_MAC_CTX_free);
    // A null key pointer reads as "no key"; give it a valid pointer for an empty key.
    static const unsigned char empty = 0;
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 0;
    if (!context ||
        EVP_MAC_init(context.get(), key.isEmpty() ? &empty : bytes(key), size_t(key.size()), nullptr) != 1 ||
        EVP_MAC_update(context.get(), bytes(data), size_t(data.size())) != 1 ||
        EVP_MAC_final(context.get(), bytes(out), &length, size_t(out.size())) != 1 || length != 32)
        return {};
    return out;
}

// RFC 5869 over our HMAC: extract, then expand block by block.
QByteArray hkdfSha256Extract(const QByteArray& ikm, const QByteArray& salt)
{
    return hmacSha256(salt.isEmpty() ? QByteArray(32, '\0') : salt, ikm);
}

QByteArray hkdfSha256Expand(const QByteArray& prk, const QByteArray& info, int length)
{
    if (length <= 0 || length > 255 * 32 || prk.isEmpty()) return {};
    QByteArray out;
    QByteArray block;
    for (int counter = 1; out.size() < length; ++counter) {
        block = hmacSha256(prk, block + info + char(counter));
        if (block.isEmpty()) return {};
        out += block;
    }
    out.truncate(length);
    return out;
}

QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info, int length)
{
    if (length <= 0 || length > 255 * 32) return {};
    QByteArray prk = hkdfSha256Extract(ikm, salt);
    QByteArray out = hkdfSha256Expand(prk, info, length);
    if (!prk.isEmpty()) explicit_bzero(prk.data(), size_t(prk.size()));
    return out;
}

QByteArray randomBytes(int n)
{
    if (n <= 0) return {};
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(bytes(out), n) != 1) {
        // Predictable key material would be worse than stopping.
        std::fputs("Quivyx: the system random source failed\n", stderr);
        std::abort();
    }
    return out;
}

std::optional<QByteArray> aesGcmSeal(const QByteArray& key32, const QByteArray& plaintext, const QByteArray& aad)
{
    return aesGcmSeal(key32, plaintext, aad, randomBytes(nonceSize));
}

std::optional<QByteArray> aesGcmSeal(const QByteArray& key32, const QByteArray& plaintext, const QByteArray& aad,
                                     const QByteArray& nonce12)
{
    if (key32.size() != 32 || nonce12.size() != nonceSize) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_EncryptInit_ex(ctx.get(), cryptoAesGcmCipher(), nullptr, nullptr, nullptr) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1) return std::nullopt;
    if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key32), bytes(nonce12)) != 1) return std::nullopt;
    int len = 0;
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
    std::memcpy(out.data(), nonce12.constData(), nonceSize);
    unsigned char* ct = bytes(out) + nonceSize;
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), ct, &len, bytes(plaintext), int(plaintext.size())) != 1) return std::nullopt;
        written = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), ct + written, &len) != 1) return std::nullopt;
    written += len;
    if (written != plaintext.size()) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, ct + written) != 1) return std::nullopt;
    return out;
}

std::optional<QByteArray> aesGcmOpen(const QByteArray& key32, const QByteArray& combined, const QByteArray& aad)
{
    if (key32.size() != 32 || combined.size() < nonceSize + tagSize) return std::nullopt;
    const int ctSize = int(combined.size()) - nonceSize - tagSize;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), cryptoAesGcmCipher(), nullptr, nullptr, nullptr) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1) return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key32), bytes(combined)) != 1) return std::nullopt;
    int len = 0;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(ctSize, Qt::Uninitialized);
    int written = 0;
    if (ctSize > 0) {
        if (EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(combined) + nonceSize, ctSize) != 1)
            return std::nullopt;
        written = len;
    }
    QByteArray tag = combined.right(tagSize);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1) return std::nullopt;
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + written, &len) != 1) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return std::nullopt;
    }
    return out;
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) return false;
    return a.isEmpty() || CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

std::optional<QByteArray> sha256(QIODevice& device)
{
    struct DigestCtxDeleter {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    const std::unique_ptr<EVP_MD_CTX, DigestCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = device.read(block.data(), block.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), block.constData(), size_t(n)) != 1) return std::nullopt;
    }
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), bytes(out), &length) != 1 || length != SHA256_DIGEST_LENGTH) return std::nullopt;
    return out;
}

}  // namespace Crypto
