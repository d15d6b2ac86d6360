// The page side of a plug-in window. quivyx.call(command, payload) posts an API call and returns
// a promise the application settles through __quivyx_resolvePromise; messages the plug-in's script
// sends arrive at the functions given to quivyx.onMessage (and window.quivyx_onMessage). Console
// lines go to the log channel.
(function () {
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.bridge) return;
  var bridge = handlers.bridge, log = handlers.logHandler;
  var pending = new Map(), nextPromiseId = 1, listeners = [];

  function call(command, payload) {
    return new Promise(function (resolve, reject) {
      var promiseId = nextPromiseId++;
      pending.set(promiseId, { resolve: resolve, reject: reject });
      bridge.postMessage({ type: "apiCall", command: String(command),
                           payload: payload === undefined ? {} : payload, promiseId: promiseId });
    });
  }

  Object.defineProperty(window, "__quivyx_resolvePromise", { value: function (promiseId, error, result) {
    var entry = pending.get(promiseId);
    if (!entry) return;
    pending.delete(promiseId);
    if (error) entry.reject(new Error(error.message)); else entry.resolve(result);
  } });

  Object.defineProperty(window, "__quivyx_receiveMessage", { value: function (message) {
    listeners.slice().forEach(function (listener) {
      try { listener(message); } catch (e) { console.error(e); }
    });
    if (typeof window.quivyx_onMessage === "function") window.quivyx_onMessage(message);
  } });

  if (log) {
    ["log", "info", "warn", "error", "debug"].forEach(function (level) {
      var original = console[level];
      console[level] = function () {
        var text = Array.prototype.map.call(arguments, function (a) {
          if (typeof a === "string") return a;
          try { return JSON.stringify(a); } catch (e) { return String(a); }
        }).join(" ");
        log.postMessage(level === "error" ? "[ERROR] " + text : text);
        return original.apply(console, arguments);
      };
    });
  }

  // Links and forms go nowhere: the engine reports a script's location change as a link, so a
  // user's link activation and form submission are stopped here, before the first page listener.
  window.addEventListener("click", function (event) {
    var target = event.target && event.target.closest ? event.target.closest("a[href], area[href]") : null;
    if (target) event.preventDefault();
  }, true);
  window.addEventListener("submit", function (event) { event.preventDefault(); }, true);
  HTMLFormElement.prototype.submit = function () {};

  Object.defineProperty(window, "quivyx", { value: Object.freeze({
    call: call,
    onMessage: function (listener) { if (typeof listener === "function") listeners.push(listener); }
  }) });
})();
