// What every page shares (the hall, the desk, the phone, the overlay): the topics, where the
// broker is, courts in their order, a CSV cell, a duration and the time on court as the board
// publishes them, and making elements. Loads under Node too, for its tests.
'use strict';

// The hall's topics, as the boards publish them (network/topics.h is the boards' side).
const Topics = {
  court: (court, leaf) => `badminton/courts/${court}/${leaf}`,
  everyCourt: (leaf) => `badminton/courts/+/${leaf}`,
  result: (court, id) => `badminton/results/${court}/${id}`,
  order: 'badminton/desk/order',
  // Which court the desk gave each match of the day (desk-written, retained).
  given: 'badminton/desk/courts',
  // [topic, court, leaf, board] of a court's topic with one of these leaves ('boards' for
  // boards/<board>); null for any other topic.
  parseCourt(topic, leaves) {
    const m = /^badminton\/courts\/([^/]+)\/(.+)$/.exec(topic);
    if (!m) return null;
    const b = /^boards\/([0-9a-z]{1,16})$/.exec(m[2]);
    if (b) return leaves.includes('boards') ? [topic, m[1], 'boards', b[1]] : null;
    return leaves.includes(m[2]) ? [topic, m[1], m[2], undefined] : null;
  },
  // [topic, court, id] of a result's topic; null for any other.
  parseResult(topic) {
    return /^badminton\/results\/([^/]+)\/([^/]+)$/.exec(topic);
  },
};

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

// One cell of a CSV sheet, as the court's console writes it too (tests/data/csv_cells.json binds
// the two): quoted where it must be, and never read by a spreadsheet as a formula.
function csvCell(t) {
  if (/^[=+\-@\t\r]/.test(t)) t = `'${t}`;
  return /[",\r\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

// A length of time as every view says it, the board too: "23:41", "1:02:05" past the hour.
function durationText(seconds) {
  const s = Number.isFinite(seconds) ? Math.min(Math.max(0, Math.floor(seconds)), 1e7) : 0;
  const two = (n) => String(n).padStart(2, '0');
  return s < 3600 ? `${Math.floor(s / 60)}:${two(s % 60)}`
    : `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

// The time on court now, as the board says it: the state's, run on since it came (at
// performance.now() `since`) while the board says it runs and the court is live; -1 while the
// board keeps none.
function timeOnCourt(s, since, live = true) {
  if (!s || s.timed !== true) return -1;
  const e = Number.isFinite(s.elapsedSeconds) ? Math.max(0, Math.min(s.elapsedSeconds, 99 * 3600)) : 0;
  return s.timeRuns === true && live ? e + Math.floor((performance.now() - since) / 1000) : e;
}

function el(tag, cls, parent) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (parent) parent.appendChild(e);
  return e;
}
