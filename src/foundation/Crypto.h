#pragma once

#include <QByteArray>
#include <optional>

class QIODevice;

// SHA-256, HMAC, HKDF, AES-256-GCM and secure random bytes on OpenSSL 3.
namespace Crypto {
QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
// RFC 5869 with SHA-256; empty result when length is out of range (0 < length <= 255*32).
QByteArray hkdfSha256(const QByteArray& ikm, const QByteArray& salt, const QByteArray& info, int length);
// HKDF's two steps, for several keys from one secret: the pseudorandom key once, then each key
// (the caller wipes the pseudorandom key).
QByteArray hkdfSha256Extract(const QByteArray& ikm, const QByteArray& salt);
QByteArray hkdfSha256Expand(const QByteArray& prk, const QByteArray& info, int length);
// Cryptographically secure; aborts the process rather than return predictable bytes.
QByteArray randomBytes(int n);
// Combined layout: nonce (12 bytes) + ciphertext + tag (16 bytes). nullopt on a key that is not 32 bytes.
std::optional<QByteArray> aesGcmSeal(const QByteArray& key32, const QByteArray& plaintext, const QByteArray& aad = {});
// Same, with a caller-given 12-byte nonce (tests and known-answer checks).
std::optional<QByteArray> aesGcmSeal(const QByteArray& key32, const QByteArray& plaintext, const QByteArray& aad,
                                     const QByteArray& nonce12);
// nullopt when the key is wrong, the data is shorter than 28 bytes or authentication fails.
std::optional<QByteArray> aesGcmOpen(const QByteArray& key32, const QByteArray& combined, const QByteArray& aad = {});
// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
// SHA-256 of everything left to read from the device, read as a stream; none on a read error.
std::optional<QByteArray> sha256(QIODevice& device);
}  // namespace Crypto
