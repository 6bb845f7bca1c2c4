// The desk page: the court each match was given, each match's status, the courts' cards.
'use strict';
// --- the court each match was given ----------------------------------------------------------
// A court's user may publish any match id on its own topics, so what a court says of a match of
// the day (its result, its state) counts only from the court the desk gave that match. Each
// assignment this page sends or sees (a court's next, which only the desk may write) is kept by
// match id, the newest by its number, and shared by every desk page in one retained message,
// also desk-only: merged entry by entry, and published again by a page that knows an entry of the
// day the broker's copy lacks.
const given = new Map(); // match id -> { court, seq }; court '' once taken back
const kMaxGiven = 2000;
let givenSynced = false;  // the broker's copy read since the last connect
let brokerGiven = new Map(); // what the broker's copy holds: match id -> seq
function give(id, courtName, seq) {
  if (typeof id !== 'string' || id.length > 40 || typeof courtName !== 'string' || [...courtName].length > kMaxCourtName ||
      !seqInReach(seq)) return false;
  const had = given.get(id);
  if (had && had.seq >= seq) return false;
  given.delete(id);
  given.set(id, { court: courtName, seq });
  if (given.size > kMaxGiven) given.delete(given.keys().next().value);
  return true;
}
// Only the day's matches travel: the message stays within the order's bound.
const brokerLacks = () => order.some((m) => given.has(m.id) && !(brokerGiven.get(m.id) >= given.get(m.id).seq));
function publishGiven() {
  if (!givenSynced || !client || !client.connected || !sessionStorage.getItem('deskUser')) return;
  const courts = Object.create(null);
  for (const m of order) if (given.has(m.id)) courts[m.id] = [given.get(m.id).court, given.get(m.id).seq];
  client.publish(Topics.given, JSON.stringify({ courts }), { qos: 1, retain: true });
  brokerGiven = new Map(Object.entries(courts).map(([id, g]) => [id, g[1]]));
}
function receiveGiven(text) {
  let v = null;
  try { v = JSON.parse(text); } catch (e) { return; }
  const entries = v && v.courts && typeof v.courts === 'object' && !Array.isArray(v.courts) ? Object.entries(v.courts) : [];
  if (entries.length > kMaxMatches) return;
  brokerGiven = new Map();
  for (const [id, g] of entries) {
    if (!Array.isArray(g) || g.length !== 2) continue;
    give(id, g[0], g[1]);
    if (seqInReach(g[1])) brokerGiven.set(id, g[1]);
  }
  if (givenSynced && brokerLacks()) publishGiven();
  drawSoon();
}
// Whether what a court says of a match stands: the desk's own results, the court the desk gave
// the match to; a match the desk neither has nor gave stands as its court says.
function fromItsCourt(name, id) {
  if (name === kDeskCourt) return true;
  const g = given.get(id);
  return g ? g.court === name : !inOrder(id);
}
// The day's ids as a set, made again when the order is: asked for every result on every redraw.
let orderIdsOf = null;
let orderIds = new Set();
function inOrder(id) {
  if (orderIdsOf !== order) { orderIdsOf = order; orderIds = new Set(order.map((m) => m.id)); }
  return orderIds.has(id);
}
// Why a court's result does not count by itself, for the referee.
function conflictText(key) {
  const [name, id] = splitKey(key);
  if (fromItsCourt(name, id)) return '';
  const g = given.get(id);
  return !g ? `冲突：此场未指派给场地${name}` : g.court ? `冲突：此场指派给场地${g.court}` : '冲突：此场已撤回';
}
const splitKey = (key) => [key.slice(0, key.indexOf('/')), key.slice(key.indexOf('/') + 1)];

// Names in a cell that breaks between them, never inside one.
function namesCell(row, names, between) {
  const td = el('td', 'who', row);
  names.forEach((name, i) => {
    if (i) td.append(between);
    el('span', '', td).textContent = name;
  });
  return td;
}
// A side: its team, then its players.
function sideCell(s, row) {
  const td = namesCell(row, s.players, '/');
  if (!s.team) return;
  const team = document.createElement('span');
  team.textContent = s.team;
  td.prepend(team, ' ');
}

function drawOrder() {
  const body = document.querySelector('#order tbody');
  const done = playedMatches();
  for (const [id, row] of rows) if (!order.some((m) => m.id === id)) { row.remove(); rows.delete(id); }
  for (const m of order) {
    let row = rows.get(m.id);
    if (row) body.appendChild(row); // in the order's order
    if (!row) {
      row = el('tr', '', body);
      row.dataset.id = m.id;
      for (const text of [m.num, m.event, m.round]) el('td', '', row).textContent = text;
      sideCell(m.A, row);
      sideCell(m.B, row);
      el('td', '', row).textContent = `${m.format}分`;
      namesCell(row, [m.umpire, m.serviceJudge].filter(Boolean), '/');
      el('td', 'status', row);
      const cell = el('td', '', row);
      const to = el('select', 'to', cell);
      // A court chosen by hand: 指派 as the match allows, at once.
      to.addEventListener('change', () => { to.dataset.chosen = '1'; button.disabled = row.dataset.blocked === '1' || !to.value; });
      const button = el('button', 'assign', cell);
      button.type = 'button';
      button.textContent = '指派';
      button.addEventListener('click', () => assign(m, row.querySelector('.to').value));
      // What the desk records itself, for a match no court has taken: who did not come, or
      // that it is not played; and taking that back.
      const ended = el('td', 'ended', row);
      const absent = el('select', 'absent', ended);
      for (const [value, text] of [['', '弃权…'], ['A', `${players(m.A)} 弃权`], ['B', `${players(m.B)} 弃权`]]) {
        const o = el('option', '', absent);
        o.value = value;
        o.textContent = text;
      }
      absent.addEventListener('change', () => {
        const side = absent.value;
        absent.value = '';
        if (side && confirm(`确认 ${players(m[side])} 弃权？`)) recordAtDesk(m, 'walkover', side);
      });
      const none = el('button', 'noMatch', ended);
      none.type = 'button';
      none.textContent = '未赛';
      none.addEventListener('click', () => { if (confirm(`确认 ${matchName(m)} 未赛？`)) recordAtDesk(m, 'noMatch'); });
      const undo = el('button', 'undoDesk', ended);
      undo.type = 'button';
      undo.textContent = '撤销';
      undo.addEventListener('click', () => publishDeskResult(m.id, ''));
      rows.set(m.id, row);
    }
    const [status, kind] = matchStatus(m, done);
    row.querySelector('.status').textContent = status;
    row.className = kind;
    const select = row.querySelector('.to');
    courtOptions(select);
    // Played or in play: never sent out again. Assigned: moved with the court's 改派.
    row.dataset.blocked = kind === 'done' || kind === 'playing' || kind === 'assigned' ? '1' : '';
    row.querySelector('.assign').disabled = row.dataset.blocked === '1' || !select.value;
    // Only for a match no court holds: still to assign, taken back, or refused.
    const open = kind === '' || kind === 'withdrawn' || kind === 'refused';
    row.querySelector('.absent').disabled = !open;
    row.querySelector('.noMatch').disabled = !open;
    row.querySelector('.undoDesk').classList.toggle('hidden', !results.has(`${kDeskCourt}/${m.id}`));
  }
}

// A walkover or a match not played, recorded by the desk as a court records its results.
function recordAtDesk(m, status, absentSide = '') {
  const winner = status === 'walkover' ? (absentSide === 'A' ? 'B' : 'A') : '';
  const { id, num, event, round, format, A, B } = m;
  if (!publishDeskResult(id, JSON.stringify({ id, num, event, round, court: '', A, B, games: [], winner, format,
    started: '', ended: new Date().toISOString(), durationSeconds: 0, status, cards: [] }))) return;
  // Closed here: a court that refused it or still has it waiting no longer holds it.
  for (const [name, c] of courts) if (c.next && c.next.id === id) send(name, '');
}
function publishDeskResult(id, payload) {
  if (!client || !client.connected) { $('importNote').textContent = '未连接消息服务器，无法发送'; return false; }
  client.publish(Topics.result(kDeskCourt, id), payload, { qos: 1, retain: true });
  return true;
}

// A court that could take a match now: online, nothing waiting for it, its match not begun or
// decided.
function freeCourt(name) {
  const c = courts.get(name);
  const s = courtState(c);
  // The board says whether it can take a match; one holding the desk's match it has not begun
  // is not free: an assignment would replace that one.
  const idle = !s || (s.canTake === true && (s.phase === 'matchOver' || !deskMatch(s)));
  return c.online && !c.next && idle;
}
// The desk's match a court's state names (a match begun at the court has no number), or null.
const deskMatch = (s) => (s && s.match && typeof s.match === 'object' && str(s.match.num) ? s.match : null);
// What an assignment to the court would replace: its pending match, or the desk's match it took
// and has not begun. A match in play is not replaced: the court answers "waiting".
function replaces(name) {
  const c = courts.get(name);
  if (!c) return null;
  if (c.next) return { id: c.next.id, text: `${matchName(c.next)}（${players(c.next.A)} 对 ${players(c.next.B)}）` };
  const s = courtState(c);
  const m = deskMatch(s);
  const unplayed = s && s.canTake === true && s.phase !== 'matchOver';
  return m && unplayed ? { id: m.id, text: `${matchName(m)}（${str(pick(s.names, 'A'))} 对 ${str(pick(s.names, 'B'))}）` } : null;
}

// Every court as an option; until the operator picks one, the first free court.
function courtOptions(select, except) {
  const names = [...courts.keys()].sort(byCourt).filter((c) => c !== except);
  const want = names.join(',');
  if (select.dataset.courts !== want) {
    const chosen = select.value;
    select.textContent = '';
    for (const c of names) el('option', '', select).textContent = c;
    for (const o of select.options) o.value = o.textContent;
    if (names.includes(chosen)) select.value = chosen;
    select.dataset.courts = want;
  }
  // None free: no default, so one click never replaces another court's match.
  if (!select.dataset.chosen) select.value = names.find(freeCourt) || '';
}

// Where a match stands, from the courts' results, states, next matches and answers: done, in
// play, assigned (and how the court answered), withdrawn by this desk, or still to assign.
function matchStatus(m, done) {
  const [status, kind] = trustedStatus(m, done);
  // Courts that say otherwise: shown, never counted.
  const others = new Set(done.conflicts.get(m.id) || []);
  for (const [name, c] of courts) {
    const s = courtState(c);
    if (s && s.match && typeof s.match === 'object' && s.match.id === m.id && !fromItsCourt(name, m.id)) others.add(name);
  }
  return others.size ? [`${status}　冲突：${[...others].sort(byCourt).map((n) => `场地${n}`).join('、')} 报告此场（未计入）`, kind] : [status, kind];
}
function trustedStatus(m, done) {
  const result = done.get(m.id);
  if (result) {
    const [name, r] = result;
    const games = (Array.isArray(r.games) ? r.games : []).map((g) => `${shown(int(pick(g, 0)))}-${shown(int(pick(g, 1)))}`);
    const where = name === kDeskCourt ? '裁判台' : `场地${name}`;
    return [['已完成', where, ...games, statusText(r)].filter(Boolean).join(' '), 'done'];
  }
  for (const [name, c] of courts) {
    const s = courtState(c);
    if (!s || !s.match || typeof s.match !== 'object' || s.match.id !== m.id || !fromItsCourt(name, m.id)) continue;
    const games = `${shown(int(pick(s.games, 'A')))}:${shown(int(pick(s.games, 'B')))}`;
    if (s.phase === 'matchOver') return [`已完成 场地${name} 局 ${games}`, 'done'];
    return [`进行中 场地${name} 局 ${games} ${shown(int(pick(s.points, 'A')))}:${shown(int(pick(s.points, 'B')))}`, 'playing'];
  }
  for (const [name, c] of courts) {
    if (!c.next || c.next.id !== m.id) continue;
    const r = c.reply && c.reply.seq === c.next.seq ? c.reply : null;
    if (r && r.status === 'waiting') return [`已指派 场地${name}，等待（${str(r.reason) || '比赛进行中'}）`, 'waiting'];
    if (r && r.status === 'refused') return [`已指派 场地${name}，拒绝（${str(r.reason)}）`, 'refused'];
    return [`已指派 场地${name}，待接受`, 'assigned'];
  }
  return withdrawnIds.has(m.id) ? ['已撤回', 'withdrawn'] : ['待指派', ''];
}
// Each match's result, by id: the court it was played on and what it says; apart (conflicts), the
// courts whose result for it does not count.
function playedMatches() {
  const done = new Map();
  done.conflicts = new Map();
  for (const [key, r] of results) {
    const [name, id] = splitKey(key);
    if (correctedAway(key)) continue; // the desk's correction stands for it
    if (fromItsCourt(name, id) || included.has(key)) done.set(id, [name, r]);
    else done.conflicts.set(id, [...(done.conflicts.get(id) || []), name]);
  }
  return done;
}
const withdrawnIds = new Set(); // matches this desk took back from a court

// --- the courts ----------------------------------------------------------------------------

function court(name) {
  if (!courts.has(name)) {
    if (courts.size >= kMaxCourts) return null;
    const card = el('div', 'court');
    card.dataset.court = name;
    const head = el('div', '', card);
    el('span', 'name', head).textContent = `场地 ${name}`;
    el('span', 'online', head);
    el('div', 'now', card);
    const pending = el('div', 'pending', card);
    el('span', 'text', pending);
    el('span', 'answer', pending);
    const actions = el('div', 'actions', card);
    const withdraw = el('button', 'withdraw', actions);
    withdraw.type = 'button';
    withdraw.textContent = '撤回';
    withdraw.addEventListener('click', () => {
      const c = courts.get(name);
      if (c.next && typeof c.next.id === 'string') {
        withdrawnIds.add(c.next.id);
        give(c.next.id, '', nextSeq(name, c.next.id));
        publishGiven();
      }
      send(name, '');
    });
    // A court picked by the referee stays picked through every redraw.
    const to = el('select', 'to', actions);
    to.addEventListener('change', () => { to.dataset.chosen = '1'; });
    const move = el('button', 'move', actions);
    move.type = 'button';
    move.textContent = '改派';
    move.addEventListener('click', () => moveTo(name, to.value));
    const early = unseen.get(name) || {};
    unseen.delete(name);
    const okNext = early.next && Array.isArray(pick(early.next.A, 'players')) && Array.isArray(pick(early.next.B, 'players'));
    courts.set(name, { state: null, online: false, next: okNext ? early.next : null, reply: early.reply || null, boards: new Set(), card });
    const names = [...courts.keys()].sort(byCourt);
    const after = names[names.indexOf(name) + 1];
    $('courts').insertBefore(card, after ? courts.get(after).card : null);
  }
  return courts.get(name);
}

// Every value from a court read by its kind: a text of bounded length, a finite whole number in
// range; anything else reads as nothing.
const str = (v, max = 200) => (typeof v === 'string' ? v.slice(0, max) : '');
const int = (v, min = 0, max = 99) => (Number.isSafeInteger(v) && v >= min && v <= max ? v : null);
const pick = (o, side) => (o && typeof o === 'object' && Object.hasOwn(o, side) ? o[side] : undefined);
const shown = (n) => (n === null ? '—' : String(n));
const matchName = (m) => [`#${str(pick(m, 'num'))}`, str(pick(m, 'event')), str(pick(m, 'round'))].filter((t) => t && t !== '#').join(' ');

// A decided match as the board published it: the games, and who won and how ("安赛龙 退赛 ·
// 石宇奇 胜"), the board's own words for an ending other than on points.
function decidedText(s, games) {
  const winner = s.winner === 'A' || s.winner === 'B' ? str(pick(s.names, s.winner)) : '';
  const how = str(s.verdict) || (winner ? `${winner} 胜` : '');
  return `比赛结束 局 ${games}${how ? ` · ${how}` : ''}`;
}

function drawCourt(name) {
  const c = courts.get(name);
  const q = (sel) => c.card.querySelector(sel);
  // With the broker away nothing on a card is known to be current.
  const away = !client || !client.connected;
  c.card.classList.toggle('offline', !c.online || away);
  q('.online').textContent = away ? '未连接消息服务器'
    : `${c.online ? '在线' : '离线'}${c.boards.size > 1 ? '　重复场地：多台记分牌发布此场地' : ''}`;
  const s = courtState(c);
  if (s) {
    const id = s.match && typeof s.match === 'object' ? s.match : {};
    const what = str(id.num) ? matchName(id) : str(s.matchName);
    const games = `${shown(int(pick(s.games, 'A')))}:${shown(int(pick(s.games, 'B')))}`;
    const score = s.phase === 'matchOver' ? decidedText(s, games)
      : `局 ${games}　${shown(int(pick(s.points, 'A')))}:${shown(int(pick(s.points, 'B')))}`;
    q('.now').textContent = `当前：${what}　${str(pick(s.names, 'A'))} 对 ${str(pick(s.names, 'B'))}　${score}`;
  }
  // A match the desk closed itself (未赛, 弃权) is no court's next any more.
  const next = c.next && !results.has(`${kDeskCourt}/${c.next.id}`) ? c.next : null;
  q('.pending .text').textContent = next ? `下一场：${matchName(next)} ${players(next.A)} 对 ${players(next.B)}` : '';
  const r = next && c.reply && c.reply.seq === next.seq ? c.reply : null;
  // A match that waited for the court's match in play may be taken once that one is decided.
  const takeable = r && r.status === 'waiting' && s && s.canTake === true;
  const answer = q('.answer');
  answer.className = `answer ${takeable ? 'assigned' : r ? str(r.status, 16) : ''}`;
  answer.textContent = !next ? '' : !r ? '　待接受' : takeable ? '　可接受（记分员按 Ctrl+Alt+M）'
    : r.status === 'waiting' ? `　等待：${str(r.reason)}` : r.status === 'refused' ? `　拒绝：${str(r.reason)}` : '　已接受';
  q('.actions').classList.toggle('hidden', !next);
  courtOptions(q('.to'), name);
}
