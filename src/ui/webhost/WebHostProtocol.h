#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The messages between the shell and its web host process: each a frame of a 4-byte big-endian
// length, a 2-byte big-endian version and that many bytes less two of a compact JSON object
// with a string "type". Both sides check every frame: a length over the cap, another version or
// anything but such an object ends the connection. The host runs plug-in pages and is trusted
// less than the shell: what it sends is checked against the fields each type may carry.
namespace WebHostProtocol {

inline constexpr quint16 version = 1;
// Scripts, page calls and their answers; a frame above this ends the connection.
inline constexpr qint64 maxFrameSize = 4 * 1024 * 1024;
inline constexpr int headerSize = 6;

// The frame of a message (its "type" included).
QByteArray encode(const QJsonObject& message);
QByteArray encode(const QString& type, QJsonObject fields);

// Cuts frames out of what a connection read. Once it failed, it stays failed.
class FrameReader {
public:
    enum class Error { none, oversized, wrongVersion, malformed };

    void append(const QByteArray& bytes);
    // The next whole message, if one is there and nothing failed.
    std::optional<QJsonObject> next();
    Error error() const { return m_error; }
    static QString describe(Error error);

private:
    QByteArray m_buffer;
    Error m_error = Error::none;
};

// Whether a message from the web host has the fields its type carries and no others, each of
// its kind; the reason when not. Window identifiers are checked by the shell against its own.
std::optional<QString> checkFromHost(const QJsonObject& message);
// The same for a message from the shell, as the host checks it.
std::optional<QString> checkFromShell(const QJsonObject& message);

}  // namespace WebHostProtocol
