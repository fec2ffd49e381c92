// The page side of the native bridge, run in the top frame at document start
// before any page script. The shell appends the call with this start's key;
// only this closure knows it, so frames that reach the message handler
// without going through here are refused.
(function (key) {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.orvane;
  if (!handler || window.__orvane) return;

  function invoke(command, args) {
    var message = { key: key, cmd: String(command), args: args === undefined ? {} : args };
    return handler.postMessage(message).then(null, function (error) {
      // Callers get the native error text itself, not a wrapper.
      throw error && typeof error.message === 'string' ? error.message : String(error);
    });
  }
  Object.defineProperty(window, '__orvane', {
    value: Object.freeze({ invoke: invoke }), enumerable: false, configurable: false, writable: false,
  });

  // Links that ask for a new window (target "_blank", or Ctrl/Shift held)
  // open in the desktop's handler: this window never opens a second one.
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement || path[i] instanceof HTMLAreaElement) { link = path[i]; break; }
    }
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var scheme;
    try { scheme = new URL(link.href).protocol; } catch (e) { return; }
    if (!/^(https?|mailto|tel):$/.test(scheme)) return;
    event.preventDefault();
    invoke('opener|open_url', { url: link.href }).then(null, function () {});
  });
})
