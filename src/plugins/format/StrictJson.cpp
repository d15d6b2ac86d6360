#include "plugins/format/StrictJson.h"

namespace StrictJson {

namespace {

// Nesting depth of the text, looking only at brackets outside strings.
bool exceedsDepth(const QByteArray& text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

Json parse(const QByteArray& text, TopLevel topLevel)
{
    if (exceedsDepth(text)) throw ParseError{QStringLiteral("Too many nested arrays or dictionaries.")};
    Json value;
    try {
        value = Json::parse(text.constBegin(), text.constEnd());
    } catch (const Json::exception& error) {
        throw ParseError{QString::fromUtf8(error.what())};
    }
    if (topLevel == TopLevel::containersOnly && !value.is_object() && !value.is_array())
        throw ParseError{
            QStringLiteral("JSON text did not start with array or object and option to allow fragments not set.")};
    return value;
}

}  // namespace StrictJson
