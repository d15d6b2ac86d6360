#include "PluginWebTestSupport.h"

#include "ui/web/LocalPageProfile.h"

#include <QJsonArray>
#include <QPointer>

namespace {
const char* const kBridgePage = R"(<!DOCTYPE html><html><head><link rel="stylesheet" href="../assets/style.css"></head>
<body><script>
window.results = {};
function settle(name, promise) {
  promise.then(function (v) { results[name] = { ok: v }; }, function (e) { results[name] = { error: e.message }; });
}
settle("object", quivyx.call("echo", { value: { a: [1, "x"], b: null } }));
settle("text", quivyx.call("echo", { value: "plain" }));
settle("none", quivyx.call("echo", {}));
settle("unknown", quivyx.call("nope", {}));
settle("badPayload", quivyx.call("echo", "not an object"));
settle("failure", quivyx.call("fail", { message: "it's \"quoted\" \\ back\nslash\r\u2028end" }));
// Hand-made envelopes: outside input of every shape.
var raw = window.webkit.messageHandlers.bridge;
raw.postMessage("just text");
raw.postMessage({ type: "other", command: "echo", payload: {}, promiseId: 900 });
raw.postMessage({ type: "apiCall", command: "echo", payload: { value: 1 }, promiseId: "901" });
raw.postMessage({ type: "apiCall", command: "echo", payload: { value: 1 }, promiseId: 1.5 });
raw.postMessage({ type: "apiCall", command: 7, payload: {}, promiseId: 902 });
</script></body></html>)";
}  // namespace

// Calls from the page reach the host and come back; errors keep every character; malformed
// messages get the error answer or none, and the page and host go on working.
TEST_F(PluginWebTest, BridgeRoundTripEscapingAndMalformedMessages)
{
    install("com.example.bridge", {{"ui/index.html", kBridgePage}, {"assets/style.css", "body { margin: 0 }"}});
    PluginWebViewController* page = open("com.example.bridge", "ui/index.html");
    ASSERT_TRUE(page);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "Object.keys(results).length").toInt() == 6; }))
        << pluginWebEvaluate(page, "JSON.stringify(results)").toString().toStdString();
    const QJsonObject results =
        QJsonDocument::fromJson(pluginWebEvaluate(page, "JSON.stringify(results)").toString().toUtf8()).object();
    EXPECT_EQ(results["object"].toObject()["ok"].toObject(),
              (QJsonObject{{"a", QJsonArray{1, "x"}}, {"b", QJsonValue::Null}}));
    EXPECT_EQ(results["text"].toObject()["ok"], QJsonValue("plain"));
    EXPECT_TRUE(results["none"].toObject().contains("ok"));
    EXPECT_EQ(results["none"].toObject()["ok"], QJsonValue::Null);
    EXPECT_EQ(results["unknown"].toObject()["error"], QJsonValue("Unknown API command: nope"));
    EXPECT_EQ(results["badPayload"].toObject()["error"], QJsonValue("Invalid API call format from UI."));
    EXPECT_EQ(results["failure"].toObject()["error"],
              QJsonValue(QString::fromUtf8("it's \"quoted\" \\ back\nslash\r\u2028end")));

    // The envelopes without "apiCall" never reached the host; the one with a numeric command did.
    auto host = hosts.value("com.example.bridge");
    ASSERT_TRUE(host);
    int numericCommand = 0;
    for (const auto& [body, windowID] : host->calls) {
        EXPECT_EQ(windowID, "W1");
        EXPECT_NE(body.value("promiseId").toInt(), 900);
        if (body.value("promiseId").toInt() == 902) ++numericCommand;
    }
    EXPECT_EQ(numericCommand, 1);
    // Still working afterwards.
    pluginWebEvaluate(page, "settle('after', quivyx.call('echo', { value: 42 })); 0");
    ASSERT_TRUE(
        pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "results.after && results.after.ok").toInt() == 42; }));
}

TEST(PluginUIManagerAnswers, ScriptsAndPromiseIdentifiers)
{
    EXPECT_EQ(PluginUIManager::answerScript(7, {QVariant(QVariantMap{{"k", "v"}}), std::nullopt}),
              R"(window.__quivyx_resolvePromise(7, null, {"k":"v"});)");
    EXPECT_EQ(PluginUIManager::answerScript(8, {QVariant(), QString::fromUtf8("a'b\"c\\d\ne\u2029")}),
              QString::fromUtf8(R"(window.__quivyx_resolvePromise(8, {message: 'a\'b\"c\\d\ne\u2029'}, null);)"));
    const struct {
        QVariant value;
        const char* json;
    } literals[] = {
        {QVariant(), "null"},
        {QVariant("text"), "\"text\""},
        {QVariant(2.5), "2.5"},
        {QVariant(true), "true"},
        {QVariant(QVariantList{1, "x"}), "[1,\"x\"]"},
        {QVariant(std::numeric_limits<double>::infinity()), "null"},
        {QVariant::fromValue(QSize(1, 2)), "null"},
    };
    for (const auto& c : literals) EXPECT_EQ(PluginUIManager::jsonLiteral(c.value), c.json) << c.json;
    const struct {
        QJsonValue body;
        std::optional<qint64> id;
    } ids[] = {
        {QJsonObject{{"promiseId", 12}}, 12},
        {QJsonObject{{"promiseId", 12.5}}, std::nullopt},
        {QJsonObject{{"promiseId", "12"}}, std::nullopt},
        {QJsonObject{}, std::nullopt},
        {QJsonObject{{"promiseId", 1e300}}, std::nullopt},
        {QJsonValue("x"), std::nullopt},
    };
    for (const auto& c : ids) EXPECT_EQ(PluginUIManager::promiseID(c.body), c.id);
}

// The first context goes to whichever handler exists; later ones to the update handler first; a
// handler defined late still gets it; none at all gives the warning after the retries.
TEST_F(PluginWebTest, ContextDeliveryAndRetries)
{
    install(
        "com.example.context",
        {{"update-only.html", "<script>window.got = []; window.quivyx_updateContext = function (c) { got.push(['u', "
                              "c.selectedText]); };</script>"},
         {"both.html", "<script>window.got = []; window.quivyx_initialize = function (c) { got.push(['i', "
                       "c.selectedText]); }; window.quivyx_updateContext = function (c) { got.push(['u', "
                       "c.selectedText]); };</script>"},
         {"late.html", "<script>window.got = []; setTimeout(function () { window.quivyx_initialize = "
                       "function (c) { got.push(['i', c.selectedText]); }; }, 300);</script>"},
         {"never.html", "<script>window.warnings = []; var w = console.warn; console.warn = function (t) { "
                        "warnings.push(t); };</script>"}});
    ActionContext first;
    first.selectedText = "first";
    first.sourceAppBundleID = "org.example.editor";
    first.screenPosition = QPointF(10, 20);
    ActionContext second;
    second.selectedText = "second";

    PluginWebViewController* page = open("com.example.context", "update-only.html", {}, "A", first);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 1; }));
    EXPECT_EQ(pluginWebEvaluate(page, "JSON.stringify(got)").toString(), R"([["u","first"]])");
    const QVariantMap context = pluginWebEvaluate(page, "window.__quivyx_latestContext").toMap();
    EXPECT_EQ(context.value("sourceAppBundleID").toString(), "org.example.editor");
    EXPECT_EQ(context.value("screenPosition").toMap().value("y").toDouble(), 20);
    EXPECT_EQ(context.value("selectedFiles").toList().size(), 0);
    ui->closeWindow("A");

    page = open("com.example.context", "both.html", {}, "B", first);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 1; }));
    ui->displayUI("com.example.context", "other.html", {{"width", 100}}, "ignored", second);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 2; }));
    EXPECT_EQ(pluginWebEvaluate(page, "JSON.stringify(got)").toString(), R"([["i","first"],["u","second"]])");
    EXPECT_EQ(ui->windowIDs(), QStringList{"B"});
    EXPECT_EQ(hosts.value("com.example.context")->contexts.value("B").selectedText, "second");
    ui->closeWindow("B");

    page = open("com.example.context", "late.html", {}, "C", first);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 1; }));
    ui->closeWindow("C");

    page = open("com.example.context", "never.html", {}, "D", first);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "warnings.length").toInt() == 1; }));
    EXPECT_EQ(pluginWebEvaluate(page, "warnings[0]").toString(),
              "[Bridge] No context handler found after retries. Define window.quivyx_initialize(context) or "
              "window.quivyx_updateContext(context).");
    EXPECT_EQ(pluginWebEvaluate(page, "window.__quivyx_latestContext.selectedText").toString(), "first");
}

// The page gives itself its context once its own load listeners have run (a handler defined
// there is found), once per document; a context that arrives while the page loads reaches it
// last, and nothing twice.
TEST_F(PluginWebTest, ContextOncePerDocumentAfterTheLoadListeners)
{
    install("com.example.once",
            {{"index.html", "<script>window.got = []; window.addEventListener('load', function () { "
                            "got.push('load'); window.quivyx_initialize = function (c) { got.push('i ' + "
                            "c.selectedText); }; window.quivyx_updateContext = function (c) { got.push('u ' + "
                            "c.selectedText); }; });</script>"}});
    ActionContext first;
    first.selectedText = "first";
    ActionContext second;
    second.selectedText = "second";

    PluginWebViewController* page = open("com.example.once", "index.html", {}, "A", first);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 2; }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pluginWebEvaluate(page, "got.join('|')").toString(), "load|i first");

    // The next document of the page gets it again, as its own first context.
    page->evaluateScript("location.href = 'index.html?again'");
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "location.search").toString() == "?again"; }));
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 2; }));
    EXPECT_EQ(pluginWebEvaluate(page, "got.join('|')").toString(), "load|i first");
    ui->closeWindow("A");

    // Asked again before the first load ended: whichever context the document was made with
    // comes first, the latest follows as an update.
    ui->displayUI("com.example.once", "index.html", {}, "B", first);
    ui->displayUI("com.example.once", "index.html", {}, "ignored", second);
    page = ui->controllerForWindow("B")->pluginVC();
    ASSERT_TRUE(pluginWebWaitUntil([&] { return page->hasFinishedLoading(); }));
    ASSERT_TRUE(pluginWebWaitUntil(
        [&] { return pluginWebEvaluate(page, "got.length ? got[got.length - 1] : ''").toString() == "u second"; }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString got = pluginWebEvaluate(page, "got.join('|')").toString();
    EXPECT_TRUE(got == "load|i first|u second" || got == "load|i second|u second") << got.toStdString();
}

// A window closed before its page loaded still leaves a page made ahead, its renderer started,
// for the next window.
TEST_F(PluginWebTest, AWindowClosedEarlyLeavesAPageForTheNext)
{
    install("com.example.early", {{"index.html", "<body>early</body>"}});
    ASSERT_TRUE(open("com.example.early", "index.html", {}, "A"));
    ui->closeWindow("A");
    ASSERT_TRUE(pluginWebWaitUntil([] { return LocalPageProfile::standby() != nullptr; }));
    ui->displayUI("com.example.early", "index.html", {}, "B", {});
    EXPECT_EQ(LocalPageProfile::standby(), nullptr);
    ui->closeWindow("B");
    EXPECT_TRUE(pluginWebWaitUntil(
        [] { return LocalPageProfile::standby() && LocalPageProfile::standby()->renderProcessPid() > 0; }));
}

// Pages reach nothing but their own plug-in's files: no request leaves (the server counts none),
// links, forms and new windows go nowhere, a script may move to a page of its own folder, which
// gets the context again.
TEST_F(PluginWebTest, RequestsAndNavigationsStayInThePlugin)
{
    PluginWebCountingServer server;
    const QString http = server.url(), ws = server.url("ws");
    install("com.example.nav", {{"index.html", QStringLiteral(R"(<!DOCTYPE html><html><body>
<a id="link" href="other.html">own</a><a id="remote" href="%1">remote</a>
<form id="form" action="other.html"><input name="q"></form>
<img src="%1img.png"><iframe src="%1frame"></iframe>
<script>
window.got = []; window.quivyx_initialize = function (c) { got.push(location.pathname); };
window.out = {};
fetch("%1fetch").then(function () { out.fetch = "sent"; }, function () { out.fetch = "refused"; });
var x = new XMLHttpRequest(); x.onerror = function () { out.xhr = "refused"; }; x.onload = function () { out.xhr = "sent"; };
x.open("GET", "%1xhr"); x.send();
try { var s = new WebSocket("%2socket"); s.onerror = function () { out.ws = "refused"; }; s.onopen = function () { out.ws = "open"; }; } catch (e) { out.ws = "refused"; }
new EventSource("%1events").onerror = function () { out.events = "refused"; };
navigator.sendBeacon("%1beacon");
out.opened = String(window.open("%1popup"));
out.alert = String(alert("x")); out.confirm = String(confirm("x"));
var own = new XMLHttpRequest(); own.onload = function () { out.own = own.responseText.length > 0; };
own.open("GET", "other.html"); own.send();
</script></body></html>)")
                                                   .arg(http, ws)
                                                   .toUtf8()},
                                {"other.html", "<script>window.got = []; window.quivyx_initialize = function (c) { "
                                               "got.push(location.pathname); };</script>other"}});
    PluginWebViewController* page = open("com.example.nav", "index.html");
    ASSERT_TRUE(page);
    const QUrl start = page->webView()->url();
    EXPECT_EQ(start.host(), PluginWebViewController::pageHost("com.example.nav"));
    ASSERT_TRUE(pluginWebWaitUntil([&] {
        const QVariantMap out = pluginWebEvaluate(page, "window.out").toMap();
        return out.contains("fetch") && out.contains("xhr") && out.contains("ws") && out.contains("events") &&
               out.contains("own");
    })) << pluginWebEvaluate(page, "JSON.stringify(window.out)").toString().toStdString();
    const QVariantMap out = pluginWebEvaluate(page, "window.out").toMap();
    EXPECT_EQ(out.value("fetch").toString(), "refused");
    EXPECT_EQ(out.value("xhr").toString(), "refused");
    EXPECT_EQ(out.value("ws").toString(), "refused");
    EXPECT_EQ(out.value("events").toString(), "refused");
    EXPECT_EQ(out.value("opened").toString(), "null");
    EXPECT_EQ(out.value("confirm").toString(), "false");
    EXPECT_TRUE(out.value("own").toBool());

    for (const char* script :
         {"document.getElementById('link').click()", "document.getElementById('remote').click()",
          "document.getElementById('form').submit()", "location.reload()", "location.href = 'http://127.0.0.1:1/'"}) {
        pluginWebEvaluate(page, QString::fromLatin1(script) + "; 0");
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(page->webView()->url(), start) << script;
    }
    // A new document of the page's own folder loads and gets the context again.
    pluginWebEvaluate(page, "location.href = 'other.html'; 0");
    ASSERT_TRUE(pluginWebWaitUntil([&] { return page->webView()->url().path() == "/other.html"; }));
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(page, "got.length").toInt() == 1; }));
    EXPECT_EQ(server.hits, 0);
}

// A page display for a plug-in that went away shows the error page naming it; teardown runs once,
// and scripts after it get the released error.
TEST_F(PluginWebTest, ErrorPageAndTeardown)
{
    install("com.example.gone", {{"index.html", "<p>hi</p>"}});
    PluginWebViewController page("com.example.missing<b>", "index.html", {300, 200}, manager.get());
    page.view();
    page.loadContent();
    ASSERT_TRUE(pluginWebWaitUntil([&] { return page.hasFinishedLoading(); }));
    EXPECT_EQ(pluginWebEvaluate(&page, "document.querySelector('p').textContent").toString(),
              "Error: Plugin instance for ID 'com.example.missing<b>' not found.");
    EXPECT_EQ(pluginWebEvaluate(&page, "typeof window.quivyx").toString(), "undefined");
    page.tearDownWebView();
    EXPECT_TRUE(page.hasTornDownWebView());
    EXPECT_EQ(page.webView(), nullptr);
    page.tearDownWebView();
    std::optional<QString> error;
    page.evaluateScript("1", [&](const QVariant&, const std::optional<QString>& e) { error = e; });
    EXPECT_EQ(error, "WebView has been released.");
}

// A view torn down just before the application ends goes at its end, not after the profile: its
// pages outliving the profile would crash the engine.
TEST_F(PluginWebTest, TornDownViewGoesWhenTheApplicationEnds)
{
    install("com.example.quit", {{"index.html", "<p>hi</p>"}});
    PluginWebViewController page("com.example.quit", "index.html", {300, 200}, manager.get());
    page.view();
    page.loadContent();
    ASSERT_TRUE(pluginWebWaitUntil([&] { return page.hasFinishedLoading(); }));
    QPointer<LocalPageView> view = page.webView();
    page.tearDownWebView();
    ASSERT_FALSE(view.isNull());  // unloading
    QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
    EXPECT_TRUE(view.isNull());
}

// All plug-in pages share one browser profile, yet each plug-in is its own origin: another
// plug-in's storage reads empty and its files are refused by every way a page could ask, while
// the plug-in's own files load the same ways.
TEST_F(PluginWebTest, PluginsCannotReachEachOthersStorageOrFiles)
{
    const QByteArray alphaFiles[][2] = {
        {"index.html", "<script>localStorage.setItem('owner', 'alpha'); sessionStorage.setItem('owner', 'alpha');"
                       "</script>"},
        {"secret.txt", "alpha-secret"},
        {"secret.js", "window.leaked = 'alpha';"},
        {"pic.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>"},
    };
    QuivyxSourceFileMap alpha;
    for (const auto& file : alphaFiles) alpha.insert(QString::fromUtf8(file[0]), file[1]);
    install("com.example.alpha", alpha);
    const QString probe = QStringLiteral(R"(<!DOCTYPE html><html><body><script>
window.out = {};
out.local = String(localStorage.getItem("owner"));
out.session = String(sessionStorage.getItem("owner"));
function probe(prefix, base) {
  var x = new XMLHttpRequest();
  x.onload = function () { out[prefix + "xhr"] = x.status === 200 ? x.responseText : "status " + x.status; };
  x.onerror = function () { out[prefix + "xhr"] = "refused"; };
  x.open("GET", base + "secret.txt"); x.send();
  var s = document.createElement("script");
  s.onload = function () { out[prefix + "script"] = String(window.leaked); };
  s.onerror = function () { out[prefix + "script"] = "refused"; };
  s.src = base + "secret.js"; document.body.appendChild(s);
  var i = new Image();
  i.onload = function () { out[prefix + "image"] = "loaded"; };
  i.onerror = function () { out[prefix + "image"] = "refused"; };
  i.src = base + "pic.svg";
}
probe("other.", "quivyx-page://%1/");
probe("own.", "");
</script><iframe src="quivyx-page://%1/index.html"></iframe></body></html>)")
                              .arg(PluginWebViewController::pageHost("com.example.alpha"));
    QuivyxSourceFileMap beta;
    for (const auto& file : alphaFiles) beta.insert(QString::fromUtf8(file[0]), file[1]);
    beta.insert("secret.txt", "beta-secret");
    beta.insert("secret.js", "window.leaked = 'beta';");
    beta.insert("index.html", probe.toUtf8());
    install("com.example.beta", beta);

    // The other plug-in's window stays open, so its folder is being served all along.
    PluginWebViewController* alphaPage = open("com.example.alpha", "index.html", {}, "A");
    ASSERT_TRUE(alphaPage);
    ASSERT_EQ(pluginWebEvaluate(alphaPage, "localStorage.getItem('owner')").toString(), "alpha");
    PluginWebViewController* betaPage = open("com.example.beta", "index.html", {}, "B");
    ASSERT_TRUE(betaPage);
    EXPECT_EQ(alphaPage->webView()->page()->profile(), betaPage->webView()->page()->profile());
    ASSERT_TRUE(pluginWebWaitUntil([&] { return pluginWebEvaluate(betaPage, "Object.keys(out).length").toInt() == 8; }))
        << pluginWebEvaluate(betaPage, "JSON.stringify(out)").toString().toStdString();
    const QVariantMap out = pluginWebEvaluate(betaPage, "out").toMap();
    const QVariantMap expected{
        {"local", "null"},          {"session", "null"},        {"other.xhr", "refused"}, {"other.script", "refused"},
        {"other.image", "refused"}, {"own.xhr", "beta-secret"}, {"own.script", "beta"},   {"own.image", "loaded"},
    };
    const auto json = [](const QVariantMap& map) {
        return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(json(out), json(expected));
    EXPECT_EQ(pluginWebEvaluate(betaPage, "window.frames.length > 0 && window.frames[0].location.href").toString(),
              "about:blank");
    EXPECT_EQ(pluginWebEvaluate(alphaPage, "localStorage.getItem('owner')").toString(), "alpha");
}
