// Runs in the main frame of every document, before the page's own scripts.
// It fits pages written for an ordinary browser to the desktop window:
// outside addresses go to the default browser, the page's own service
// requests are relayed through the native side, and once the document is
// parsed the page takes its desktop form.
// Characters outside ASCII are written as \u escapes, so the text reads the
// same whatever encoding a loader assumes.
(function () {
  'use strict';
  if (window.__orvaneWin) return;
  window.__orvaneWin = 1;

  // Both values are rewritten by the build to the configured settings.
  const HL = 'https://hafenlager.bramlin-studios-nord.example';
  const SITE = 'https://www.bramlin-studios-nord.example/';

  // ---- outside links and request relay -------------------------------------

  // Looked up at every call: the bridge may come and go with the document.
  function inv(cmd, args) {
    return window.__orvane.invoke(cmd, args);
  }

  // The absolute address if it is an http(s) address outside this machine's
  // "localhost" names, else null. Only the name counts, so IP addresses are
  // outside.
  function ext(u) {
    try {
      const a = new URL(String(u), location.href);
      if (/^https?:$/.test(a.protocol) && !/(^|\.)localhost$/.test(a.hostname)) return a.href;
    } catch (e) { /* not an address */ }
    return null;
  }

  // Fire and forget: the page never waits for the default browser.
  function openExt(url) {
    try {
      inv('opener|open_url', { url: url });
    } catch (e) { /* no bridge: nothing can open */ }
  }

  const open0 = window.open;
  window.open = function (url) {
    let a = null;
    try {
      a = ext(url);
    } catch (e) { /* fall through to the web view */ }
    if (a) {
      openExt(a);
      return null;
    }
    return open0.apply(window, arguments);
  };

  // Capture phase, so the page's handlers still see the click but the
  // navigation is already cancelled.
  document.addEventListener('click', function (e) {
    const t = e.target;
    if (!t || t.nodeType !== 1) return;
    if (t.closest('.bxl')) return; // the logo's own handler takes it
    const link = t.closest('a[href]');
    if (!link) return;
    const a = ext(link.getAttribute('href'));
    if (a && !link.hasAttribute('download')) {
      e.preventDefault();
      openExt(a);
    }
  }, true);

  // The engine's own Base64 decoder takes a large body many times faster
  // than atob and a byte loop. Whatever it refuses, or an engine without it,
  // takes the old way, so invalid Base64 fails exactly as it always did.
  const fromBase64 = typeof Uint8Array.fromBase64 === 'function' ? Uint8Array.fromBase64 : null;
  function decodeBody(b64) {
    if (fromBase64) {
      try {
        return fromBase64.call(Uint8Array, b64);
      } catch (e) { /* atob below gives the error */ }
    }
    const s = atob(b64);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  function toResponse(r) {
    const bytes = decodeBody(r.body);
    const st = r.status;
    const noBody = st === 204 || st === 205 || st === 304;
    return new Response(noBody ? null : bytes, { status: st, statusText: '', headers: r.headers });
  }

  const fetch0 = window.fetch;
  window.fetch = function (input, init) {
    let pending = null;
    try {
      const raw = typeof input === 'string' ? input
        : (input && input.url) ? input.url : String(input);
      const u = new URL(raw, location.href);
      if (u.origin === location.origin && /^\/(api|\.netlify)\//.test(u.pathname)) {
        const o = init || {};
        const method = (o.method || (input && input.method) || 'GET').toUpperCase();
        const body = typeof o.body === 'string' ? o.body : null;
        const headers = {};
        try {
          new Headers(o.headers || []).forEach(function (v, k) {
            headers[k] = Object.prototype.hasOwnProperty.call(headers, k) ? headers[k] + ', ' + v : v;
          });
        } catch (e) { /* headers the class refuses are not sent */ }
        pending = {
          p: inv('hl_fetch', { url: HL + u.pathname + u.search, method: method, body: body, headers: headers }),
        };
      }
    } catch (e) {
      pending = null;
    }
    if (!pending) return fetch0.apply(this, arguments);
    return Promise.resolve(pending.p).then(toResponse);
  };

  // ---- desktop restyling ---------------------------------------------------

  const CSS =
    '.back,.bx-back,.bx-wa{display:none!important}' +
    'body{padding:0!important;background:#1C1C1E!important;background-image:none!important;display:block!important;min-height:100vh}' +
    '.win{width:100%!important;max-width:none!important;min-height:100vh;border-radius:0!important;box-shadow:none!important}' +
    '.tb .l{display:none!important}' +
    '.win{display:flex!important;flex-direction:column}' +
    '.win>.body{flex:1}' +
    '.bxl{cursor:pointer;display:inline-block;perspective:700px;line-height:0;vertical-align:middle}' +
    '.bxl .flip{display:grid;place-items:center start;transform-style:preserve-3d}' +
    '.bxl .face{grid-area:1/1;width:auto!important;max-width:none!important}' +
    '.bxl .face.mark{justify-self:center;opacity:0}' +
    '.bxl.bx-spin .flip{animation:bxspin .85s linear forwards}' +
    '.bxl.bx-spin .word{animation:bxhideA .85s linear forwards}' +
    '.bxl.bx-spin .mark{animation:bxshowA .85s linear forwards}' +
    '.bxl.bx-unspin .flip{animation:bxspinBack .85s linear forwards}' +
    '.bxl.bx-unspin .word{animation:bxshowB .85s linear forwards}' +
    '.bxl.bx-unspin .mark{animation:bxhideB .85s linear forwards}' +
    '@keyframes bxspin{from{transform:rotateY(0)}to{transform:rotateY(360deg)}}' +
    '@keyframes bxspinBack{from{transform:rotateY(360deg)}to{transform:rotateY(0)}}' +
    '@keyframes bxhideA{0%,24.9%{opacity:1}25%,100%{opacity:0}}' +
    '@keyframes bxshowA{0%,24.9%{opacity:0}25%,100%{opacity:1}}' +
    '@keyframes bxhideB{0%,74.9%{opacity:1}75%,100%{opacity:0}}' +
    '@keyframes bxshowB{0%,74.9%{opacity:0}75%,100%{opacity:1}}';

  // Rule 4, " Die Mac-App [^.]*\." with flag g, without its backtracking:
  // each match runs to the first full stop after it, and once no full stop
  // follows, no later " Die Mac-App " can match either.
  function dropMacAppClauses(s) {
    let out = '';
    let kept = 0;
    let at;
    while ((at = s.indexOf(' Die Mac-App ', kept)) >= 0) {
      const stop = s.indexOf('.', at + 13);
      if (stop < 0) break;
      out += s.slice(kept, at);
      kept = stop + 1;
    }
    return kept ? out + s.slice(kept) : s;
  }

  // Rule 13, "\s*[^.!?\n]*Mac-App[^.!?\n]*[.!?]" with flag g, in one pass.
  // The pattern's two leading parts both take blanks, so the engine tries
  // every split of every run of blanks: seconds for a few thousand. What it
  // removes: each stretch between sentence marks and line feeds that holds
  // "Mac-App" and ends in a sentence mark; where a line feed comes just
  // before that stretch, also that line feed and all white space before it,
  // back to the end of the previous removal.
  const MARK = /[.!?\n]/g;
  const WHITE = /\s/;
  function isMark(c) {
    return c === 46 || c === 33 || c === 63 || c === 10; // . ! ? \n
  }
  function isWhite(c) {
    // Blanks and visible ASCII answered at once; the engine's \s decides the rest.
    return c === 32 || ((c < 33 || c > 126) && WHITE.test(String.fromCharCode(c)));
  }
  function dropMacAppSentences(s) {
    let mac = s.indexOf('Mac-App');
    if (mac < 0) return s;
    let out = '';
    let kept = 0; // end of the last removal
    let from = 0; // just after the last stretch looked at
    while (mac >= 0) {
      let begin = mac;
      while (begin > from && !isMark(s.charCodeAt(begin - 1))) begin--;
      MARK.lastIndex = mac + 7;
      const m = MARK.exec(s);
      if (!m) break; // no sentence mark follows: nothing further is removed
      const end = m.index;
      if (s.charCodeAt(end) !== 10) {
        // Only a line feed before the stretch lets white space before it go too.
        let start = begin;
        while (start > kept && isWhite(s.charCodeAt(start - 1))) start--;
        out += s.slice(kept, start);
        kept = end + 1;
      }
      from = end + 1;
      mac = s.indexOf('Mac-App', from);
    }
    return kept ? out + s.slice(kept) : s;
  }

  // A rule that can only match where its literal stands skips every other
  // text at the cost of a substring search: the engine's patterns are slow
  // to fail across long runs of blanks.
  function when(literal, rule) {
    return (s) => (s.includes(literal) ? rule(s) : s);
  }

  // Texts of the web and Mac editions, rewritten for this program, in order.
  const TEXT_RULES = [
    when('Version 1.0', (s) => s.replace(/Version 1\.0(\.[01])?(?![.\d])/g, 'Version 1.0.0')),
    when('Version ', (s) => s.replace(/(Version [0-9.]+) \u00b7 (Web|Browser)\b/g, '$1 \u00b7 Windows')),
    when('Webversion', (s) => s.replace(/Webversion[.:]\s*/g, '')),
    dropMacAppClauses,
    when(' Browser', (s) => s.replace(/in (diesem|deinem) Browser/g, 'auf diesem PC')),
    when(' im Browser', (s) => s.replace(/ im Browser/g, ' in der App')),
    when(' (Internet', (s) => s.replace(/ \(Internet oder Browser blockiert die Anfrage\)/g, ' (bitte Internet pr\u00fcfen)')),
    when(' und Chrome', (s) => s.replace(/ und Chrome oder Safari nutzen/g, '')),
    when('\u00b7 Windows \u00b7 macOS', (s) => s.replace(/\u00b7 Windows \u00b7 macOS/g, '\u00b7 Windows')),
    when('\u00b7 macOS \u00b7 Windows', (s) => s.replace(/\u00b7 macOS \u00b7 Windows/g, '\u00b7 Windows')),
    when('\u00b7', (s) => s.replace(/^(\s*)(Web|Browser|macOS) \u00b7 (\d+\.\d+(\.\d+)?)(\s*)$/, '$1Windows \u00b7 1.0.0$5')),
    when('Browser-Version', (s) => s.replace(/Browser-Version/g, 'Windows-Version')),
    dropMacAppSentences,
  ];

  // Their text is data rather than something the page shows: the value a
  // form field submits, a script's source or JSON data, a style sheet.
  const KEEP_TEXT = new Set(['textarea', 'option', 'script', 'style']);
  const KEEP_SELECTOR = 'textarea,option,script,style';

  function fix(n) {
    if (n.closest && n.closest(KEEP_SELECTOR)) return;
    // Elements and text; a filter function would cost a call per node.
    const w = document.createTreeWalker(n, 5);
    let t;
    while ((t = w.nextNode())) {
      if (t.nodeType !== 3) {
        if (KEEP_TEXT.has(t.localName)) {
          // Go on after the element's last descendant.
          let last = t;
          while (last.lastChild) last = last.lastChild;
          w.currentNode = last;
        }
        continue;
      }
      const v = t.nodeValue;
      let r = v;
      for (let i = 0; i < TEXT_RULES.length; i++) r = TEXT_RULES[i](r);
      // Unchanged nodes are not written, so nothing downstream sees a change.
      if (r !== v) t.nodeValue = r;
    }
  }

  // The roots to rewrite for one observer callback: each added element, and
  // the parent of each added text node, each once however many nodes a burst
  // added to it. An element whose parent is walked anyway is left out.
  function addedRoots(records) {
    const parents = new Set();
    for (const rec of records) {
      for (const n of rec.addedNodes) if (n.nodeType === 3 && n.parentNode) parents.add(n.parentNode);
    }
    const roots = new Set();
    for (const rec of records) {
      for (const n of rec.addedNodes) {
        if (n.nodeType === 1) {
          if (!parents.has(n.parentNode)) roots.add(n);
        } else if (n.nodeType === 3 && n.parentNode) {
          roots.add(n.parentNode);
        }
      }
    }
    return roots;
  }

  function important(el, props) {
    for (const k in props) el.style.setProperty(k, props[k], 'important');
  }

  // Hides the page's fake window-frame dots and flattens the rounded,
  // shadowed frame around them, so the page fills the native window.
  function chrome() {
    try {
      const body = document.body;
      const dots = [];
      const all = body.querySelectorAll('*');
      for (let i = 0; i < all.length; i++) {
        const el = all[i];
        if (getComputedStyle(el).backgroundColor === 'rgb(255, 95, 87)' && el.offsetWidth <= 16) dots.push(el);
      }
      for (const d of dots) {
        const p = d.parentElement;
        // Never the body: a small red element placed straight in a short
        // body would otherwise blank the whole page.
        if (p && p !== body && p.children.length <= 4) important(p, { display: 'none' });
        for (let e = d; e && e !== body; e = e.parentElement) {
          const cs = getComputedStyle(e);
          if ((parseFloat(cs.borderTopLeftRadius) > 0 || cs.boxShadow !== 'none') && e.offsetWidth > 500) {
            important(e, { 'border-radius': '0', 'box-shadow': 'none', 'max-width': 'none', width: '100%', margin: '0' });
          }
        }
      }
      important(body, { padding: '0', margin: '0' });
    } catch (e) { /* keep what was done */ }
  }

  // Wraps the word logo near the top in a flip that shows the mark on hover.
  function logoSpin() {
    if (document.querySelector('.bxl')) return;
    const imgs = document.querySelectorAll('img');
    let logo = null;
    let src = '';
    let h = 0;
    for (let i = 0; i < imgs.length; i++) {
      const img = imgs[i];
      if (img.closest('.bxl,footer')) continue;
      const r = img.getBoundingClientRect();
      if (!(r.height > 0 && r.top < 140)) continue;
      const s = img.getAttribute('src') || '';
      if (s.indexOf('logo-word-white') >= 0 || (s.startsWith('data:image') && r.width / r.height > 3.5)) {
        logo = img;
        src = s;
        h = r.height;
        break;
      }
    }
    if (!logo) return; // a later try may find it

    const mark = document.createElement('img');
    mark.src = src.indexOf('logo-word-white') >= 0
      ? src.replace('logo-word-white', 'logo-mark-white')
      : '/assets/logo-mark-white.png';
    mark.alt = '';
    mark.className = 'face mark';
    mark.style.height = h * 0.72 + 'px';

    const wrap = document.createElement('span');
    wrap.className = 'bxl';
    const flip = document.createElement('span');
    flip.className = 'flip';
    logo.parentNode.insertBefore(wrap, logo);
    logo.classList.add('face', 'word');
    logo.style.height = h + 'px';
    flip.appendChild(logo);
    flip.appendChild(mark);
    wrap.appendChild(flip);

    wrap.addEventListener('mouseenter', function () {
      wrap.classList.remove('bx-unspin');
      wrap.classList.add('bx-spin');
    });
    wrap.addEventListener('mouseleave', function () {
      if (!wrap.classList.contains('bx-spin')) return;
      wrap.classList.remove('bx-spin');
      void wrap.offsetWidth; // apply the removal, so the turn back starts afresh
      wrap.classList.add('bx-unspin');
    });
  }

  function desktop() {
    const style = document.createElement('style');
    style.textContent = CSS;
    document.head.appendChild(style);

    document.querySelectorAll('.chip.b').forEach(function (el) {
      if (el.textContent.indexOf('Webversion') >= 0) el.textContent = 'Windows \u00b7 1.0.0';
    });

    fix(document.body);
    new MutationObserver(function (records) {
      addedRoots(records).forEach(fix);
    }).observe(document.body, { childList: true, subtree: true });

    chrome();
    setTimeout(chrome, 600);

    // One click on the logo opens the maker's site once; nothing else sees it.
    document.addEventListener('click', function (e) {
      const t = e.target;
      if (t && t.nodeType === 1 && t.closest('.bxl')) {
        e.preventDefault();
        e.stopPropagation();
        openExt(SITE);
      }
    }, true);

    // `play` does not bubble, but the capture phase sees every medium.
    document.addEventListener('play', function (e) {
      const m = e.target;
      if (!m || (m.tagName !== 'AUDIO' && m.tagName !== 'VIDEO')) return;
      document.querySelectorAll('audio,video').forEach(function (o) {
        if (o !== m && !o.paused) o.pause();
      });
    }, true);

    // The logo may only get its size once its picture has loaded or the page
    // has shown it, so it is looked for again later.
    logoSpin();
    setTimeout(logoSpin, 800);
    setTimeout(logoSpin, 2500);
    document.addEventListener('click', function () {
      setTimeout(logoSpin, 300);
    });
  }

  function start() {
    if (!window.__orvaneCanvasApp) desktop();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
