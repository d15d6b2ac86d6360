#pragma once

#include "core/ActionImage.h"
#include "core/ActionInputKind.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <variant>

namespace QuivyxCore {

// The five-case value shared by ActionInput and ActionOutput: text, one URL, one image, a list
// of file URLs, or a nested list of values of the same type. The payload sits in an immutable
// shared cell, so copies are cheap and a `mixed` value can hold values of its own type.
template <class Self>
class ActionValueUnion {
public:
    static Self text(QString value) { return Self(Payload{std::move(value)}); }
    static Self url(QUrl value) { return Self(Payload{std::move(value)}); }
    static Self image(ActionImage value) { return Self(Payload{std::move(value)}); }
    static Self files(QList<QUrl> value) { return Self(Payload{FileList{std::move(value)}}); }
    static Self mixed(QList<Self> value) { return Self(Payload{MixedList{std::move(value)}}); }

    // The kind of the same name as the case; a mixed value is `mixed` whatever it holds.
    ActionInputKind kind() const { return ActionInputKind(m_payload->value.index()); }

    // The payload of the case; call only for the matching kind.
    const QString& textValue() const { return std::get<0>(m_payload->value); }
    const QUrl& urlValue() const { return std::get<1>(m_payload->value); }
    const ActionImage& imageValue() const { return std::get<2>(m_payload->value); }
    const QList<QUrl>& filesValue() const { return std::get<3>(m_payload->value).urls; }
    const QList<Self>& mixedValue() const { return std::get<4>(m_payload->value).items; }

    friend bool operator==(const Self& a, const Self& b)
    {
        if (a.m_payload == b.m_payload) return true;
        return a.m_payload->value == b.m_payload->value;
    }

protected:
    struct FileList {
        QList<QUrl> urls;
        bool operator==(const FileList&) const = default;
    };
    struct MixedList {
        QList<Self> items;
        bool operator==(const MixedList& other) const { return items == other.items; }
    };
    struct Payload {
        std::variant<QString, QUrl, ActionImage, FileList, MixedList> value;
    };

    ActionValueUnion() : ActionValueUnion(Payload{QString()}) {}
    explicit ActionValueUnion(Payload payload) : m_payload(std::make_shared<const Payload>(std::move(payload))) {}

private:
    std::shared_ptr<const Payload> m_payload;
};

}  // namespace QuivyxCore
