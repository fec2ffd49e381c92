// The page side of the native bridge, run at document start before any page
// script, in documents of the program's own origin only. The shell appends
// the call with this start's key and its private origin; only this closure
// knows the key, so frames that reach the message handler without going
// through here are refused.
//
// Calls go out as messages; their answers come back as text through
// `__orvane_deliver`, which the shell calls with pieces of answers. A call's
// id is this document's random prefix and a count: page code cannot answer a
// call it does not know the id of, and an answer meant for an earlier
// document matches nothing here.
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
  var isArray = Array.isArray;
  var keysOf = Object.keys;
  var define = Object.defineProperty;
  var freeze = Object.freeze;
  var parse = JSON.parse;
  var slice = String.prototype.slice;
  var indexOf = String.prototype.indexOf;
  var toText = String;
  var PromiseOf = Promise;
  var toWellFormed = String.prototype.toWellFormed;

  var random = crypto.getRandomValues(new Uint8Array(16));
  var prefix = '';
  for (var r = 0; r < random.length; r++) prefix += (random[r] < 16 ? '0' : '') + random[r].toString(16);
  var count = 0;
  // Calls waiting for their answer, by id. Without a prototype, so that no
  // property the page puts on Object.prototype is ever consulted.
  var calls = Object.create(null);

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
    var id = prefix + '.' + (++count);
    var message = { key: key, id: id, cmd: wellFormed(toText(command)), args: args === undefined ? {} : clean(args, 0) };
    var call;
    var promise = new PromiseOf(function (resolve, reject) {
      // A literal, not assignments: a setter on Object.prototype never sees these.
      call = { resolve: resolve, reject: reject, head: '', member: '', text: '', next: 0 };
    });
    // A message that cannot be sent throws here, to the caller, as before.
    apply(post, handler, [message]);
    calls[id] = call;
    return promise;
  }

  // An answer is an error text, a JSON text, or a JSON object to which its
  // text is added as one more member: a relayed body is never parsed.
  function settle(id, call, ok) {
    delete calls[id];
    if (!ok) return call.reject(call.text);
    var value;
    try {
      value = parse(call.member ? call.head : call.text);
    } catch (e) {
      return call.reject('invocation failed: the answer is not valid JSON');
    }
    if (call.member) {
      if (value === null || typeof value !== 'object') return call.reject('invocation failed: the answer is not valid JSON');
      define(value, call.member, { value: call.text, enumerable: true, writable: true, configurable: true });
    }
    call.resolve(value);
  }

  // The shell hands answers over as one text: a JSON header line with an
  // entry per piece, [id, part, last, ok, head, member, length], then the
  // pieces' texts one after another. Only a string crosses, and only arrays
  // that JSON.parse made are read, so no property of the page's is consulted.
  function deliver(batch) {
    if (typeof batch !== 'string') return;
    var line = apply(indexOf, batch, ['\n']);
    var header;
    try {
      header = parse(apply(slice, batch, [0, line]));
    } catch (e) {
      return;
    }
    if (line < 0 || !isArray(header)) return;
    var at = line + 1;
    for (var i = 0; i < header.length; i++) {
      var entry = header[i];
      if (!isArray(entry) || entry.length !== 7) return;
      var id = entry[0];
      var length = entry[6];
      var text = apply(slice, batch, [at, at + length]);
      at += length;
      var call = calls[id];
      if (!call) continue;  // an earlier document's call, or one already answered
      if (entry[1] !== call.next) {
        delete calls[id];
        call.reject('invocation failed: a part of the answer was lost');
        continue;
      }
      if (entry[1] === 0) {
        call.head = entry[4];
        call.member = entry[5];
      }
      call.text += text;
      call.next++;
      if (entry[2]) settle(id, call, entry[3]);
    }
  }

  define(window, '__orvane', {
    value: freeze({ invoke: invoke }), enumerable: false, configurable: false, writable: false,
  });
  define(window, '__orvane_deliver', { value: deliver, enumerable: false, configurable: false, writable: false });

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
