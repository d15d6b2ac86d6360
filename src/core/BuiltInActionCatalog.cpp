#include "core/BuiltInActionCatalog.h"

#include "core/BuiltInActionID.h"
#include "core/BuiltInExecutor.h"
#include "core/BuiltInTransforms.h"

namespace QuivyxCore {

namespace {

struct Entry {
    const QString& id;
    const char* iconName;
    std::set<ActionInputKind> kinds;
    const char* englishTitle;
    const char* englishSummary;
    const char* chineseTitle;
    const char* chineseSummary;
    BuiltInTransforms::Transform transform;
};

}  // namespace

QList<std::shared_ptr<ActionExecuting>> BuiltInActionCatalog::makeExecutors(const QString& localeIdentifier)
{
    using K = ActionInputKind;
    const Entry entries[] = {
        {BuiltInActionID::cleanText,
         "text.alignleft",
         {K::text},
         "Clean Text",
         "Normalize whitespace and blank lines",
         "清理文本",
         "合并多余空白并整理空行",
         &BuiltInTransforms::cleanText},
        {BuiltInActionID::namingStyle,
         "textformat.abc",
         {K::text},
         "Naming Style",
         "Convert to camelCase, snake_case, or kebab-case",
         "命名风格",
         "转换为 camelCase、snake_case 或 kebab-case",
         &BuiltInTransforms::namingStyle},
        {BuiltInActionID::countText,
         "number",
         {K::text},
         "Text Count",
         "Count characters, words, lines, and UTF-8 bytes",
         "字数统计",
         "统计字符、单词、行数和 UTF-8 字节",
         &BuiltInTransforms::countText},
        {BuiltInActionID::formatJSON,
         "curlybraces",
         {K::text},
         "Format JSON",
         "Pretty-print or compact valid JSON",
         "格式化 JSON",
         "格式化或压缩有效 JSON",
         &BuiltInTransforms::formatJSON},
        {BuiltInActionID::base64,
         "lock.doc",
         {K::text},
         "Base64",
         "Automatically encode or decode text",
         "Base64",
         "自动识别并编码或解码",
         &BuiltInTransforms::base64},
        {BuiltInActionID::cleanURL,
         "link",
         {K::url, K::text},
         "Clean URL",
         "Remove common tracking parameters",
         "清理链接",
         "移除常见跟踪参数并规范化链接",
         &BuiltInTransforms::cleanURL},
        {BuiltInActionID::qrCode,
         "qrcode",
         {K::url, K::text},
         "Create QR Code",
         "Create a shareable QR code result",
         "生成二维码",
         "生成可分享的二维码结果",
         &BuiltInTransforms::qrCode},
        {BuiltInActionID::combineCopy,
         "doc.on.doc",
         {K::text, K::url, K::files, K::mixed},
         "Combine Copy",
         "Combine multiple values in order",
         "合并复制",
         "按顺序合并多段内容",
         &BuiltInTransforms::combineCopy},
        {BuiltInActionID::inspectContent,
         "info.circle",
         {K::image, K::files},
         "Inspect Content",
         "Inspect image or file type, count, and size",
         "查看内容信息",
         "查看图片或文件的类型、数量与大小",
         &BuiltInTransforms::inspectContent},
    };
    const bool chinese = BuiltInTransforms::isChineseLocale(localeIdentifier);
    QList<std::shared_ptr<ActionExecuting>> executors;
    for (const auto& entry : entries) {
        ActionDescriptor descriptor;
        descriptor.id = entry.id;
        descriptor.title = QString::fromUtf8(chinese ? entry.chineseTitle : entry.englishTitle);
        descriptor.summary = QString::fromUtf8(chinese ? entry.chineseSummary : entry.englishSummary);
        descriptor.iconName = QString::fromUtf8(entry.iconName);
        descriptor.supportedInputKinds = entry.kinds;
        descriptor.capabilities = {ActionCapability::offline};
        executors.append(std::make_shared<BuiltInExecutor>(descriptor, entry.transform));
    }
    return executors;
}

std::shared_ptr<ActionRunner> BuiltInActionCatalog::makeRunner(const QString& localeIdentifier)
{
    return std::make_shared<ActionRunner>(makeExecutors(localeIdentifier));
}

BuiltInActionCatalog::BuiltInActionCatalog(const QString& localeIdentifier)
    : m_executors(makeExecutors(localeIdentifier))
{}

QList<ActionDescriptor> BuiltInActionCatalog::descriptors() const
{
    QList<ActionDescriptor> list;
    for (const auto& executor : m_executors) list.append(executor->descriptor());
    return list;
}

std::shared_ptr<ActionExecuting> BuiltInActionCatalog::findExecutor(const QString& identifier) const
{
    for (const auto& executor : m_executors) {
        if (executor->descriptor().id == identifier) return executor;
    }
    return nullptr;
}

}  // namespace QuivyxCore
