// The page side of the native bridge, run at document start before any page
// script, in documents of the program's own origin only. The shell appends
// the call with this start's key and its private origin; only this closure
// knows the key, so frames that reach the message handler without going
// through here are refused.
(function (key, origin) {
  'use strict';
  // The shell places this script only into its own pages; should a foreign
  // document ever get it, the key stays unused.
  if (location.origin !== origin) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.orvane;
  if (!handler || window.__orvane) return;
  // Taken now, before page code could replace them, so no call of ours ever
  // runs a function the page supplied.
  var post = handler.postMessage;
  var apply = Reflect.apply;
  var then = Promise.prototype.then;
  var isArray = Array.isArray;
  var keysOf = Object.keys;
  var define = Object.defineProperty;
  var toWellFormed = String.prototype.toWellFormed;

  // Lone surrogates become U+FFFD, as the page's own fetch encodes them: a
  // message must be valid Unicode to be read as JSON on the native side.
  function wellFormed(text) {
    if (toWellFormed) return apply(toWellFormed, text, []);
    var out = '';
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length) {
        var d = text.charCodeAt(i + 1);
        if (d >= 0xDC00 && d <= 0xDFFF) { out += text[i] + text[i + 1]; i++; continue; }
      }
      out += c >= 0xD800 && c <= 0xDFFF ? '\uFFFD' : text[i];
    }
    return out;
  }
  function clean(value, depth) {
    if (typeof value === 'string') return wellFormed(value);
    if (value === null || typeof value !== 'object' || depth > 64) return value;
    if (typeof value.toJSON === 'function') return value;
    var out = isArray(value) ? [] : {};
    var names = keysOf(value);
    for (var i = 0; i < names.length; i++) {
      var v = value[names[i]];
      if (v === undefined || typeof v === 'function' || typeof v === 'symbol') continue;
      // Defined, not assigned: a member named "__proto__" stays a member.
      define(out, wellFormed(names[i]), { value: clean(v, depth + 1), enumerable: true, writable: true, configurable: true });
    }
    return out;
  }

  function invoke(command, args) {
    var message = { key: key, cmd: wellFormed(String(command)), args: args === undefined ? {} : clean(args, 0) };
    return apply(then, apply(post, handler, [message]), [null, function (error) {
      // Callers get the native error text itself, not a wrapper.
      throw error && typeof error.message === 'string' ? error.message : String(error);
    }]);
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
