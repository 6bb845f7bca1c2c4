// What the hall page and the desk page share: where the broker is, courts in their order, and
// making elements.
'use strict';

// The broker's WebSocket address follows the '#': page.html#ws://192.168.1.10:9001 (default: this
// page's host, 9001). Credentials never ride in the address: dropped from it, here and in the
// browser's history.
function brokerUrl() {
  const fallback = `ws://${location.hostname || 'localhost'}:9001`;
  const hash = decodeURIComponent(location.hash.slice(1));
  if (!/^wss?:\/\//.test(hash)) return fallback;
  try {
    const u = new URL(hash);
    if (u.username || u.password) {
      u.username = ''; u.password = '';
      history.replaceState(null, '', `${location.pathname}${location.search}#${u.href}`);
    }
    return u.href.replace(/\/$/, '');
  } catch (e) {
    return fallback;
  }
}

// Courts in their natural order: 2 before 10, names after numbers.
function byCourt(a, b) {
  const na = Number(a), nb = Number(b);
  if (Number.isFinite(na) && Number.isFinite(nb)) return na - nb;
  if (Number.isFinite(na) !== Number.isFinite(nb)) return Number.isFinite(na) ? -1 : 1;
  return a.localeCompare(b, 'zh');
}

function el(tag, cls, parent) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (parent) parent.appendChild(e);
  return e;
}
