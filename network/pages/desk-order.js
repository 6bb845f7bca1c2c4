// The desk page: its bounds and state, the order of play read from a spreadsheet's CSV, and the
// order kept on the broker, edit by edit, for every desk page.
'use strict';
// The same bounds as the boards': what the desk sends, a board would take.
const kMaxText = 64;
const kMaxMatches = 500;
const kMaxPayload = 64 * 1024;
const kMaxCourts = 64;
const kMaxCourtName = 32;
const kMaxResults = 2000;
// The desk's own results (a walkover, a match not played) stand under this court's name; only
// the desk's user may write there.
const kDeskCourt = 'desk';
const courts = new Map(); // court -> { state, online, next, reply, card }
const results = new Map(); // "court/id" -> the result, as the court published it
// Results taken back or replaced while this page was open: { key, r, at, by } (by: the result
// that replaced it, if one did), newest last, bounded.
const traces = [];
const kMaxTraces = 500;
// Results of matches the desk never gave a number (a court's warm-up, a test) that the referee
// counts all the same, kept with the browser.
const included = new Set((() => {
  try { const v = JSON.parse(localStorage.getItem('deskIncluded') || '[]'); return Array.isArray(v) ? v.filter((k) => typeof k === 'string').slice(0, 2000) : []; } catch (e) { return []; }
})());
let order = [];           // the day's matches: { id, num, event, round, format, A, B }
const rows = new Map();   // match id -> its row
let client = null;
// The last sequence number sent; a number no clock gives (a hostile copy, an older page's
// fault) is not kept.
const kSeqAhead = 24 * 3600 * 1000;
const seqInReach = (n) => Number.isSafeInteger(n) && n > 0 && n <= Date.now() + kSeqAhead;
let lastSeq = seqInReach(Number(localStorage.getItem('deskSeq'))) ? Number(localStorage.getItem('deskSeq')) : 0;
const $ = (id) => document.getElementById(id);

// --- the order of play ---------------------------------------------------------------------

// A spreadsheet's CSV: quoted fields, doubled quotes, CRLF or LF, a BOM or none. Each row keeps
// the line of the file it starts on (.line), blank lines counted, for the notes.
function parseCsv(text) {
  text = text.replace(/^\uFEFF/, '');
  const out = [];
  let row = [], field = '', quoted = false, line = 1, start = 1;
  const end = () => { row.push(field); row.line = start; out.push(row); row = []; field = ''; start = line; };
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; } else if (c === '"') quoted = false;
      else { if (c === '\n' || (c === '\r' && text[i + 1] !== '\n')) ++line; field += c; }
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\n' || c === '\r') {
      if (c === '\r' && text[i + 1] === '\n') ++i;
      ++line;
      end();
    } else field += c;
  }
  if (field !== '' || row.length) end();
  return out.filter((r) => r.some((f) => f.trim() !== ''));
}

// As the boards read a text: no control, format (bidi, zero width) or line-separator character,
// no markup.
const plain = (t) => typeof t === 'string' && [...t].length <= kMaxText && !/[\p{Cc}\p{Cf}\u2028\u2029<>]/u.test(t);

// One line of the order of play, or the reason it is not one.
function matchOf(fields) {
  const f = fields.map((x) => String(x ?? '').trim());
  if (f.length < 7) return '列数不足（场次,项目,轮次,A方队名,A方选手,B方队名,B方选手,赛制）';
  const [num, event, round, teamA, playersA, teamB, playersB, format, umpire = '', serviceJudge = ''] = f;
  if (!num) return '缺少场次';
  const side = (team, players) => ({ team, players: players.split('/').map((p) => p.trim()).filter(Boolean) });
  const m = { num, event, round, format: format === '15' ? 15 : 21, A: side(teamA, playersA), B: side(teamB, playersB), umpire, serviceJudge };
  if (format && format !== '15' && format !== '21') return `赛制须为21或15：${format}`;
  for (const s of [m.A, m.B]) {
    if (s.players.length < 1 || s.players.length > 2) return '每方须有一或两名选手';
  }
  const texts = [num, event, round, m.A.team, m.B.team, ...m.A.players, ...m.B.players, umpire, serviceJudge];
  if (!texts.every(plain)) return `文字过长（最多${kMaxText}字）或含有 < > 、控制字符或格式字符`;
  // The match id: the number called in the hall, in the characters an id may hold.
  m.id = `M${num}`.replace(/[^A-Za-z0-9._-]/g, '_').slice(0, 40);
  return m;
}

// UTF-8 (with a BOM or none), or else GB18030: Excel's "CSV (逗号分隔)" on a Chinese Windows; null
// when it is neither.
function decodeCsv(bytes) {
  for (const encoding of ['utf-8', 'gb18030']) {
    try { return new TextDecoder(encoding, { fatal: true }).decode(bytes); } catch (e) { /* the next */ }
  }
  return null;
}
function addMatches(lines) {
  const notes = [];
  const added = [];
  lines.forEach((fields, i) => {
    if (i === 0 && /场次|num/i.test(fields[0])) return; // the header row
    const at = fields.line || i + 1;
    const m = matchOf(fields);
    if (typeof m === 'string') { notes.push(`第${at}行：${m}`); return; }
    if (order.some((o) => o.id === m.id) || added.some((o) => o.id === m.id)) { notes.push(`第${at}行：场次 ${m.num} 已在赛程中`); return; }
    if (order.length + added.length >= kMaxMatches) { notes.push(`第${at}行：赛程已满（${kMaxMatches}场）`); return; }
    added.push(m);
  });
  if (added.length && !editOrder({ add: added.map((m) => m.id) }, added)) notes.unshift(orderNote);
  $('importNote').textContent = notes.join('\n');
}

// --- the order of play on the broker ----------------------------------------------------------
// One retained message that only the desk's user may write, so that every desk page (another
// PC, a reload) shows the same order. Each edit is published whole with its number (rev), the
// number it was made from (base) and the edit itself (op: ids added or removed). Two pages that
// edit at once both publish the same number, and a page cut off publishes from an old order: the
// broker then keeps the older order. The page that wrote the newest order puts the other edit on
// top of it and publishes again (another page does if that one is gone), so no edit is lost, and
// the page says so. Each edit has an id of its own (op.edit) that its repairs carry: an edit that
// comes late, once the order has moved on, is not made a second time.
const kOrderTopic = Topics.order;
const kMaxOrderBytes = 63 * 1024; // within the broker's 64 KiB packet
const pageId = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
let orderRev = 0;      // the number of the order shown
let orderBy = '';      // and the page that wrote it
let orderSynced = false; // the broker's copy read since the last connect
let orderNote = '';
let repairTimer = null;
let editCount = 0;
const seenEdits = new Set(); // the newest ones, oldest first
const kMaxSeenEdits = 1000;
function saw(edit) {
  if (typeof edit !== 'string') return;
  seenEdits.delete(edit);
  seenEdits.add(edit);
  if (seenEdits.size > kMaxSeenEdits) seenEdits.delete(seenEdits.values().next().value);
}
const byNumber = (a, b) => a.num.localeCompare(b.num, 'zh', { numeric: true }) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
// The umpires' columns only where they are filled: an order of play without them stays as it was.
const rowOf = (m) => [m.num, m.event, m.round, m.A.team, m.A.players.join('/'), m.B.team, m.B.players.join('/'), String(m.format),
  ...(m.umpire || m.serviceJudge ? [m.umpire, m.serviceJudge] : [])];
const sameOrder = (a, b) => a.length === b.length && a.every((m, i) => m.id === b[i].id);

// The order with an edit made: ids removed, matches added (from the ones given) once each.
function applyOp(list, op, from) {
  const removed = new Set(op.remove || []);
  const out = list.filter((m) => !removed.has(m.id));
  for (const id of op.add || []) {
    const m = from.get(id);
    if (m && !out.some((o) => o.id === id) && out.length < kMaxMatches) out.push(m);
  }
  return out.sort(byNumber);
}

function mayEdit() {
  orderNote = !client || !client.connected || !orderSynced ? '未连接消息服务器：赛程暂不能修改'
    : !sessionStorage.getItem('deskUser') ? '只读：以裁判台用户（desk）连接后才能修改赛程' : '';
  return !orderNote;
}

function publishOrder(list, op) {
  const message = { rev: orderRev + 1, base: orderRev, by: pageId, op, matches: list.map(rowOf) };
  const text = JSON.stringify(message);
  if (new TextEncoder().encode(text).length > kMaxOrderBytes) {
    orderNote = `赛程过大：消息服务器一条消息最多${kMaxOrderBytes >> 10} KiB，未保存`;
    return false;
  }
  client.publish(kOrderTopic, text, { qos: 1, retain: true });
  adoptOrder(list, message.rev, pageId);
  return true;
}

function editOrder(op, added = []) {
  if (!mayEdit()) return false;
  op = { ...op, edit: `${pageId}.${++editCount}` };
  saw(op.edit);
  return publishOrder(applyOp(order, op, new Map(added.map((m) => [m.id, m]))), op);
}

function adoptOrder(list, rev, by) {
  order = list;
  orderRev = rev;
  orderBy = by;
  drawOrder();
}

function receiveOrder(text) {
  let m = null;
  try { m = JSON.parse(text); } catch (e) { return; }
  const ids = (v) => Array.isArray(v) && v.length <= kMaxMatches && v.every((id) => typeof id === 'string' && id.length <= 40);
  if (!m || !Number.isSafeInteger(m.rev) || m.rev < 1 || !Number.isSafeInteger(m.base) || m.base >= m.rev ||
      typeof m.by !== 'string' || m.by.length > 32 || !Array.isArray(m.matches) || m.matches.length > kMaxMatches ||
      !m.op || typeof m.op !== 'object' || (m.op.add !== undefined && !ids(m.op.add)) ||
      (m.op.remove !== undefined && !ids(m.op.remove)) ||
      (m.op.edit !== undefined && (typeof m.op.edit !== 'string' || m.op.edit.length > 64))) return;
  const list = [];
  for (const row of m.matches) {
    const match = Array.isArray(row) ? matchOf(row) : '';
    if (typeof match !== 'string' && !list.some((o) => o.id === match.id)) list.push(match);
  }
  list.sort(byNumber);
  if (m.by === orderBy && m.rev === orderRev) return; // the order shown
  const known = seenEdits.has(m.op.edit);
  saw(m.op.edit);
  if (m.rev > orderRev) {
    clearTimeout(repairTimer);
    repairTimer = null;
    adoptOrder(list, m.rev, m.by);
    return;
  }
  // Written from an older order: the broker keeps it now. Our own older ones are in ours.
  if (m.by === pageId) return;
  // An edit this order has already: only the broker's copy is behind.
  const merged = known ? order : applyOp(order, m.op, new Map(list.map((o) => [o.id, o])));
  if (sameOrder(merged, list)) { adoptOrder(list, orderRev, orderBy); return; }
  if (!known) {
    orderNote = '另一裁判台同时修改了赛程：双方的修改都已保留';
    $('importNote').textContent = orderNote;
  }
  const repair = () => {
    repairTimer = null;
    if (client && client.connected && sessionStorage.getItem('deskUser')) publishOrder(merged, m.op);
  };
  if (orderBy === pageId) repair();
  else if (!repairTimer) repairTimer = setTimeout(repair, 500 + Math.random() * 1000); // its writer is gone
}

// Once the broker's copy is here (retained messages come before the subscription's answer): an
// order kept in this browser by an earlier version of the page goes to the broker.
async function syncOrder(on) {
  await on.subscribeAsync(kOrderTopic, { qos: 1 });
  if (on !== client) return;
  orderSynced = true;
  await on.subscribeAsync(Topics.given, { qos: 1 });
  if (on !== client) return;
  givenSynced = true;
  if (brokerLacks()) publishGiven();
  const kept = localStorage.getItem('deskOrder');
  if (!kept || !sessionStorage.getItem('deskUser')) return;
  try {
    const list = JSON.parse(kept);
    if (Array.isArray(list)) addMatches(list.slice(0, kMaxMatches).map((m) => [m.num, m.event, m.round,
      pick(m.A, 'team'), (pick(m.A, 'players') || []).join('/'), pick(m.B, 'team'), (pick(m.B, 'players') || []).join('/'), String(m.format)]));
  } catch (e) { /* a damaged copy: nothing to bring */ }
  localStorage.removeItem('deskOrder');
}
