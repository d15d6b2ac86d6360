#include "ai/model/BuiltInProviderProfiles.h"

namespace {

using Mode = PluginAIProviderAPIMode;
using Auth = PluginAIProviderAuthType;

QStringList builtInKeyCandidates(std::initializer_list<const char*> own)
{
    QStringList candidates;
    for (const char* name : own) candidates.append(QString::fromLatin1(name));
    return candidates + QStringList{"apiKey", "api_key", "apikey", "key"};
}

PluginAIProviderProfile builtInProfile(const char* identifier, QStringList aliases, const QString& displayName,
                                       const QString& description, const char* baseURL, const char* defaultModel,
                                       Mode mode, Auth auth, const char* account, std::optional<QString> portal,
                                       QStringList candidates, bool streaming)
{
    PluginAIProviderProfile profile;
    profile.identifier = QString::fromLatin1(identifier);
    profile.aliases = std::move(aliases);
    profile.displayName = displayName;
    profile.description = description;
    profile.baseURLString = QString::fromLatin1(baseURL);
    profile.defaultModel = QString::fromLatin1(defaultModel);
    profile.apiMode = mode;
    profile.authType = auth;
    profile.credentialProviderIdentifier = QString::fromLatin1(account);
    profile.accountPortalURLString = std::move(portal);
    profile.credentialKeyCandidates = std::move(candidates);
    profile.supportsStreaming = streaming;
    return profile;
}

QList<PluginAIProviderProfile> makeBuiltInProfiles()
{
    const QList<QPair<QString, QString>> anthropicVersion{
        {QStringLiteral("anthropic-version"), QStringLiteral("2023-06-01")}};
    const QStringList openAIKeys = builtInKeyCandidates({"openaiApiKey", "openai_api_key"});
    const QStringList kimiKeys = builtInKeyCandidates({"kimiApiKey", "moonshotApiKey", "moonshot_api_key"});
    const QStringList minimaxKeys = builtInKeyCandidates({"minimaxApiKey", "minimax_api_key"});
    QList<PluginAIProviderProfile> p;
    p.append(builtInProfile("openai", {"openai-api", "gpt", "codex-openai"}, "OpenAI / Codex",
                            "OpenAI API with Chat Completions and Responses support", "https://api.openai.com/v1",
                            "gpt-4o-mini", Mode::openAIChatCompletions, Auth::apiKey, "openai",
                            QStringLiteral("https://platform.openai.com/api-keys"), openAIKeys, true));

    auto codex = builtInProfile("codex", {"openai-codex", "gpt-codex"}, "OpenAI Codex",
                                "OpenAI Codex via ChatGPT login authorization", "https://chatgpt.com/backend-api/codex",
                                "gpt-5.2-codex", Mode::codexResponses, Auth::oauthExternal, "openai-codex",
                                QStringLiteral("https://auth.openai.com/codex/device"), openAIKeys, true);
    codex.oauthAuthorizeURLString = QStringLiteral("https://auth.openai.com/oauth/authorize");
    codex.oauthTokenURLString = QStringLiteral("https://auth.openai.com/oauth/token");
    codex.oauthClientID = QStringLiteral("app_EMoamEEZ73f0CkXaXp7hrann");
    codex.oauthScope = QStringLiteral("openid profile email offline_access api.connectors.read api.connectors.invoke");
    codex.oauthRedirectURIString = QStringLiteral("http://localhost:1455/auth/callback");
    p.append(codex);

    p.append(builtInProfile("openrouter", {"or"}, "OpenRouter", "OpenRouter unified OpenAI-compatible API",
                            "https://openrouter.ai/api/v1", "openai/gpt-4o-mini", Mode::openAIChatCompletions,
                            Auth::apiKey, "openrouter", QStringLiteral("https://openrouter.ai/keys"),
                            builtInKeyCandidates({"openrouterApiKey", "openrouter_api_key"}), true));
    p.append(builtInProfile("deepseek", {"deepseek-ai"}, "DeepSeek", "DeepSeek OpenAI-compatible API",
                            "https://api.deepseek.com/v1", "deepseek-chat", Mode::openAIChatCompletions, Auth::apiKey,
                            "deepseek", QStringLiteral("https://platform.deepseek.com/api_keys"),
                            builtInKeyCandidates({"deepseekApiKey", "deepseek_api_key"}), true));
    p.append(builtInProfile("doubao", {"ark", "bytedance-doubao"}, QStringLiteral("豆包"),
                            QStringLiteral("火山引擎豆包大模型 API"), "https://ark.cn-beijing.volces.com/api/v3",
                            "doubao-1.5-pro", Mode::openAIChatCompletions, Auth::apiKey, "doubao",
                            QStringLiteral("https://console.volcengine.com/ark"),
                            builtInKeyCandidates({"doubaoApiKey", "doubao_api_key"}), true));
    p.append(builtInProfile(
        "google-gemini", {"gemini", "google", "google-ai", "google-ai-studio"}, "Google / Gemini",
        "Google Gemini OpenAI-compatible API", "https://generativelanguage.googleapis.com/v1beta/openai",
        "gemini-2.5-flash", Mode::openAIChatCompletions, Auth::apiKey, "google-gemini",
        QStringLiteral("https://aistudio.google.com/app/apikey"),
        builtInKeyCandidates({"geminiApiKey", "gemini_api_key", "googleApiKey", "google_api_key"}), true));
    auto anthropic = builtInProfile(
        "anthropic", {"claude", "anthropic-claude"}, "Anthropic", "Anthropic Messages API",
        "https://api.anthropic.com/v1", "claude-sonnet-4-20250514", Mode::anthropicMessages, Auth::apiKey, "anthropic",
        QStringLiteral("https://console.anthropic.com/settings/keys"),
        builtInKeyCandidates({"anthropicApiKey", "anthropic_api_key", "claudeApiKey", "claude_api_key"}), false);
    anthropic.defaultHeaders = anthropicVersion;
    p.append(anthropic);
    p.append(builtInProfile("xai", {"grok", "x-ai"}, "xAI", "xAI Grok OpenAI-compatible API", "https://api.x.ai/v1",
                            "grok-4.3", Mode::openAIChatCompletions, Auth::apiKey, "xai",
                            QStringLiteral("https://console.x.ai"),
                            builtInKeyCandidates({"xaiApiKey", "xai_api_key", "grokApiKey", "grok_api_key"}), true));
    auto xaiLogin =
        builtInProfile("xai-oauth", {"grok-oauth", "xai-login", "x-ai-oauth"}, "xAI Login",
                       "xAI Grok login with Responses API and native media tools", "https://api.x.ai/v1", "grok-4.3",
                       Mode::codexResponses, Auth::oauthExternal, "xai-oauth", QStringLiteral("https://accounts.x.ai"),
                       {"xaiOAuthToken", "grokOAuthToken", "accessToken"}, true);
    xaiLogin.oauthDiscoveryURLString = QStringLiteral("https://auth.x.ai/.well-known/openid-configuration");
    xaiLogin.oauthClientID = QStringLiteral("5F3C1A2B-7D4E-4B8A-9C6D-2E1F0A9B8C7D");
    xaiLogin.oauthScope = QStringLiteral("openid profile email offline_access grok-cli:access api:access");
    xaiLogin.oauthRedirectURIString = QStringLiteral("http://127.0.0.1:56121/callback");
    p.append(xaiLogin);
    p.append(builtInProfile("zai", {"z-ai", "glm", "bigmodel", "zhipu"}, "Z.ai / GLM", "Z.ai GLM OpenAI-compatible API",
                            "https://api.z.ai/api/paas/v4", "glm-4.5", Mode::openAIChatCompletions, Auth::apiKey, "zai",
                            QStringLiteral("https://z.ai/manage-apikey/apikey-list"),
                            builtInKeyCandidates({"zaiApiKey", "z_ai_api_key", "glmApiKey", "bigmodelApiKey"}), true));
    p.append(builtInProfile("kimi", {"moonshot", "kimi-k2"}, "Kimi / Moonshot", "Moonshot Kimi OpenAI-compatible API",
                            "https://api.moonshot.ai/v1", "kimi-k2-0711-preview", Mode::openAIChatCompletions,
                            Auth::apiKey, "kimi", QStringLiteral("https://platform.moonshot.ai/console/api-keys"),
                            kimiKeys, true));
    p.append(builtInProfile("kimi-cn", {"moonshot-cn", "kimi-cn-api"}, "Kimi / Moonshot CN",
                            "Moonshot China OpenAI-compatible API", "https://api.moonshot.cn/v1",
                            "kimi-k2-0711-preview", Mode::openAIChatCompletions, Auth::apiKey, "kimi-cn",
                            QStringLiteral("https://platform.moonshot.cn/console/api-keys"), kimiKeys, true));
    auto minimax = builtInProfile(
        "minimax", {"minimax-global"}, "MiniMax", "MiniMax Anthropic Messages-compatible API",
        "https://api.minimax.io/anthropic/v1", "MiniMax-M1", Mode::anthropicMessages, Auth::apiKey, "minimax",
        QStringLiteral("https://www.minimax.io/platform/user-center/basic-information"), minimaxKeys, true);
    minimax.defaultHeaders = anthropicVersion;
    p.append(minimax);
    auto minimaxCN = builtInProfile(
        "minimax-cn", {"minimax-chat", "minimax-china"}, "MiniMax CN",
        "MiniMax China Anthropic Messages-compatible API", "https://api.minimaxi.com/anthropic/v1", "MiniMax-M1",
        Mode::anthropicMessages, Auth::apiKey, "minimax-cn",
        QStringLiteral("https://platform.minimaxi.com/user-center/basic-information"), minimaxKeys, true);
    minimaxCN.defaultHeaders = anthropicVersion;
    p.append(minimaxCN);
    p.append(builtInProfile("aliyun-coding-plan", {"aliyun", "dashscope", "qwen-coder", "alibaba-cloud"},
                            "Alibaba Cloud Coding Plan", "Alibaba Cloud DashScope OpenAI-compatible API",
                            "https://dashscope.aliyuncs.com/compatible-mode/v1", "qwen3-coder-plus",
                            Mode::openAIChatCompletions, Auth::apiKey, "aliyun-coding-plan",
                            QStringLiteral("https://bailian.console.aliyun.com/?apiKey=1"),
                            builtInKeyCandidates({"dashscopeApiKey", "aliyunApiKey", "qwenApiKey"}), true));
    p.append(builtInProfile("tencent-tokenhub", {"tencent", "hunyuan-tokenhub", "lkeap"}, "Tencent TokenHub",
                            "Tencent TokenHub OpenAI-compatible API", "https://api.lkeap.cloud.tencent.com/v1",
                            "deepseek-v3", Mode::openAIChatCompletions, Auth::apiKey, "tencent-tokenhub",
                            QStringLiteral("https://console.cloud.tencent.com/lkeap/api"),
                            builtInKeyCandidates({"tencentApiKey", "tokenhubApiKey", "lkeapApiKey"}), true));
    p.append(builtInProfile("xiaomi-mimo", {"mimo", "xiaomi"}, "Xiaomi MiMo", "Xiaomi MiMo OpenAI-compatible API",
                            "https://api.xiaomimimo.com/v1", "mimo-vl-7b", Mode::openAIChatCompletions, Auth::apiKey,
                            "xiaomi-mimo", QStringLiteral("https://platform.xiaomimimo.com"),
                            builtInKeyCandidates({"mimoApiKey", "xiaomiApiKey", "xiaomi_mimo_api_key"}), true));
    p.append(builtInProfile(
        "huggingface", {"hf", "hugging-face"}, "Hugging Face", "Hugging Face Router OpenAI-compatible API",
        "https://router.huggingface.co/v1", "openai/gpt-oss-20b", Mode::openAIChatCompletions, Auth::apiKey,
        "huggingface", QStringLiteral("https://huggingface.co/settings/tokens"),
        builtInKeyCandidates({"huggingFaceApiKey", "huggingfaceApiKey", "hfToken", "hf_token"}), true));
    p.append(builtInProfile(
        "lm-studio", {"lmstudio", "local-lm-studio"}, "LM Studio", "Local LM Studio OpenAI-compatible server",
        "http://127.0.0.1:1234/v1", "local-model", Mode::openAIChatCompletions, Auth::apiKey, "lm-studio", std::nullopt,
        builtInKeyCandidates({"lmStudioApiKey", "lm_studio_api_key", "lmApiKey", "lm_api_key"}), true));
    p.append(builtInProfile(
        "custom-endpoint",
        {"custom", "openai-compatible", "openai-responses-compatible", "custom-openai-compatible", "custom-responses"},
        "Custom Endpoint", "Custom OpenAI-compatible Chat Completions or Responses API endpoint",
        "http://127.0.0.1:1234/v1", "gpt-4o-mini", Mode::openAIChatCompletions, Auth::apiKey, "custom-endpoint",
        std::nullopt, builtInKeyCandidates({"customApiKey", "custom_api_key"}), true));
    return p;
}

}  // namespace

const QList<PluginAIProviderProfile>& builtInPluginAIProviderProfiles()
{
    static const QList<PluginAIProviderProfile> profiles = makeBuiltInProfiles();
    return profiles;
}
