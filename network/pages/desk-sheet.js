// The desk page: the results sheet, the score sheet as the court's console prints it, 下载CSV,
// and the kinds of what the courts send.
'use strict';
// --- the results sheet ---------------------------------------------------------------------

const two = (n) => String(n).padStart(2, '0');
// The end to the minute, as the sheet shows it.
const endTime = (iso) => dateTime(iso).slice(0, 16);
const players = (s) => (Array.isArray(pick(s, 'players')) ? s.players.slice(0, 2).map((p) => str(p, kMaxText)).filter(Boolean).join('/') : '');

// The columns of the sheet, as the court's console saves them too: a column a game, the team
// beside the players.
const kSheetHeader = ['场次', '场地', '项目', '轮次', 'A方队名', 'A方选手', 'B方队名', 'B方选手', '第1局', '第2局', '第3局', '结果', '胜方', '用时', '结束时间', '判罚'];
// How a match ended other than on points, with the side it happened to (the side that did not
// win): "石宇奇 退赛", "未赛"; empty when played out. As the boards' CSV says it.
const kStatusText = { retired: '退赛', walkover: '弃权', disqualified: '取消资格' };
function statusText(r) {
  const status = str(r.status);
  if (status === 'noMatch') return '未赛';
  const text = Object.hasOwn(kStatusText, status) ? kStatusText[status] : '';
  if (!text) return '';
  const side = r.winner === 'A' ? players(pick(r, 'B')) : r.winner === 'B' ? players(pick(r, 'A')) : '';
  return side ? `${side} ${text}` : text;
}
const kCardText = { warning: '警告', fault: '违例', disqualified: '取消比赛资格' };
// "王昶 违例（第2局 3:5）；…": the player named from the side's players.
function cardsText(r) {
  const cards = Array.isArray(r.cards) ? r.cards.slice(0, 64) : [];
  return cards.filter((c) => c && typeof c === 'object').map((c) => {
    const to = /^[AB][12]$/.test(str(c.to)) ? c.to : '';
    const side = to ? pick(r, to[0]) : undefined;
    const list = Array.isArray(pick(side, 'players')) ? side.players : [];
    const who = (list.length > 1 ? str(list[Number(to[1]) - 1]) : str(list[0])) || to;
    const kind = Object.hasOwn(kCardText, str(c.card)) ? kCardText[c.card] : '';
    return `${who} ${kind}（第${shown(int(c.game, 1, 7))}局 ${shown(int(pick(c.score, 0)))}:${shown(int(pick(c.score, 1)))}）`;
  }).join('；');
}
// One result as a row, every field read by its kind. The court is the topic's: a court's user
// may write only its own topics, but anything in the payload.
function sheetRow(key, r) {
  const from = key.slice(0, key.indexOf('/'));
  const fix = from === kDeskCourt ? correctionIn(r) : null;
  const court = fix ? `${str(fix.court, 32)}（裁判台更正）` : from === kDeskCourt ? '裁判台' : from;
  const games = Array.isArray(r.games) ? r.games : [];
  const game = (g) => {
    const a = int(pick(games[g], 0)), b = int(pick(games[g], 1));
    return Array.isArray(games[g]) && a !== null && b !== null ? `${a}-${b}` : '';
  };
  const A = pick(r, 'A'), B = pick(r, 'B');
  const winner = r.winner === 'A' ? players(A) : r.winner === 'B' ? players(B) : '';
  const outcome = [statusText(r), fix ? `更正：${str(fix.reason, 100)}` : ''].filter(Boolean).join('；');
  return [str(r.num), court, str(r.event), str(r.round), str(pick(A, 'team')), players(A), str(pick(B, 'team')), players(B),
    game(0), game(1), game(2), outcome, winner, durationText(int(r.durationSeconds, 0, 1e7) ?? 0), endTime(r.ended), cardsText(r)];
}
// A result of the tournament: a match with the desk's number from the court it was given, or
// one the referee counted.
const standsAlone = (key, r) => str(r.num) !== '' && fromItsCourt(...splitKey(key));
// The referee's correction of a court's result: the desk's own result for the match, naming the
// court and the reason. Only the desk's topic carries one (the broker lets no court write it);
// the court's result then stays in sight, struck through.
const correctionIn = (r) => (r && r.correction && typeof r.correction === 'object' && !Array.isArray(r.correction) && str(r.correction.reason) ? r.correction : null);
const correctionOf = (id) => correctionIn(results.get(`${kDeskCourt}/${id}`));
const correctedAway = (key) => { const [name, id] = splitKey(key); return name !== kDeskCourt && correctionOf(id) !== null; };
const counted = (key, r) => (standsAlone(key, r) || included.has(key)) && !correctedAway(key);
function sheetRows(which = counted) {
  const rows = [];
  for (const [key, r] of results) {
    if (!which(key, r)) continue;
    try { rows.push([str(r.ended), sheetRow(key, r), key]); } catch (e) { skip(key.slice(0, key.indexOf('/')), '成绩'); }
  }
  return rows.sort((a, b) => b[0].localeCompare(a[0]));
}
const clock = (d) => `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
function drawResults() {
  const head = document.querySelector('#sheet thead tr');
  if (!head.children.length) for (const text of [...kSheetHeader, '备注']) el('th', '', head).textContent = text;
  const body = document.querySelector('#sheet tbody');
  body.textContent = '';
  const line = (into, row, cls = '') => {
    const tr = el('tr', cls, into);
    for (const text of row) el('td', '', tr).textContent = text;
    return el('td', 'note', tr);
  };
  const others = document.querySelector('#others tbody');
  others.textContent = '';
  for (const [, row, key] of sheetRows()) {
    const note = line(body, row);
    sheetButton(note, key);
    correctButton(note, key);
    if (!standsAlone(key, results.get(key))) toggle(note, key, '移出');
  }
  for (const [, row, key] of sheetRows(correctedAway)) {
    const note = line(body, row, 'gone');
    note.textContent = `已由裁判台更正：${str(correctionOf(splitKey(key)[1]).reason, 100)}`;
  }
  const apart = sheetRows((key, r) => !counted(key, r) && !correctedAway(key));
  for (const [, row, key] of apart) {
    const note = line(others, row);
    const conflict = conflictText(key);
    if (conflict) el('span', 'conflict', note).textContent = conflict;
    sheetButton(note, key);
    toggle(note, key, '计入');
  }
  // Under the results they were, newest first.
  for (const t of [...traces].reverse()) {
    let row = null;
    try { row = sheetRow(t.key, t.r); } catch (e) { continue; }
    let by = '';
    try { by = t.by ? [...sheetRow(t.key, t.by).slice(8, 12)].filter(Boolean).join(' ') : ''; } catch (e) { by = ''; }
    line(counted(t.key, t.r) ? body : others, row, 'gone').textContent = `已撤回 ${clock(t.at)}${t.by ? `，由 ${by || '新成绩'} 取代` : ''}`;
  }
  $('othersTitle').classList.toggle('hidden', others.children.length === 0);
  $('resultCount').textContent = results.size ? `(${results.size})` : '';
}
// 更正: the referee's own result for the match, from the one shown, with the reason.
function correctButton(cell, key) {
  const b = el('button', 'correct', cell);
  b.type = 'button';
  b.textContent = '更正';
  b.addEventListener('click', () => openCorrection(key));
}
function openCorrection(key) {
  const r = results.get(key);
  if (!r) return;
  const d = $('correct');
  d.dataset.key = key;
  $('correctTitle').textContent = `更正 #${str(r.num)} ${players(pick(r, 'A'))} 对 ${players(pick(r, 'B'))}`;
  const games = Array.isArray(r.games) ? r.games : [];
  for (let g = 0; g < 3; g++) for (const s of [0, 1]) $(`g${g + 1}${s ? 'b' : 'a'}`).value = int(pick(games[g], s)) ?? '';
  $('cStatus').value = Object.hasOwn(kStatusCode, str(r.status)) ? r.status : 'played';
  $('cWinner').value = r.winner === 'A' || r.winner === 'B' ? r.winner : '';
  $('cReason').value = '';
  d.showModal();
}
function correctionFrom(key, r) {
  const [name] = splitKey(key);
  const was = correctionIn(r);
  const games = [];
  for (let g = 1; g <= 3; g++) {
    const a = $(`g${g}a`).value, b = $(`g${g}b`).value;
    if (a !== '' && b !== '') games.push([Math.min(30, Math.max(0, Math.trunc(Number(a)))), Math.min(30, Math.max(0, Math.trunc(Number(b))))]);
  }
  const court = name === kDeskCourt ? str(was && was.court, 32) : name;
  return { ...r, games, status: $('cStatus').value, winner: $('cWinner').value,
    correction: { court, reason: $('cReason').value.trim().slice(0, 100), at: new Date().toISOString() } };
}

function sheetButton(cell, key) {
  const b = el('button', 'scoreSheet', cell);
  b.type = 'button';
  b.textContent = '记分表';
  b.addEventListener('click', () => openScoreSheet(key));
}

// --- the score sheet, as the court's console prints it ---------------------------------------

// The court lays each game's grid out (the result's rallies[].sheet) as its own sheet is; the
// desk draws that grid, every cell read by its kind.
const kMaxColumns = 128;
const kNoteText = { injury: '受伤', suspension: '暂停比赛', referee: '裁判长到场', shuttle: '换球', positions: '站位更正' };
// The sheet in a window of its own, read with every bound, printed from the browser.
function openScoreSheet(key) {
  const r = results.get(key);
  if (!r) return;
  const w = window.open('', '_blank');
  if (!w) { $('importNote').textContent = '浏览器阻止了打开记分表的窗口'; return; }
  const d = w.document;
  d.title = `记分表 ${str(r.id)}`;
  const style = d.createElement('style');
  style.textContent = `@page { size: A4 landscape; margin: 8mm; } body { font-family: sans-serif; font-size: 10px; margin: 0; }
    h1 { font-size: 18px; text-align: center; margin: 0 0 4px; } p { margin: 2px 0; }
    table { border-collapse: collapse; width: 100%; table-layout: fixed; margin-bottom: 6px; }
    td { border: 1px solid #999; height: 14px; text-align: center; padding: 0; font-size: 9px; overflow: hidden; }
    td.name { width: 110px; text-align: left; padding-left: 3px; } td.deuce { outline: 2px solid #000; }
    h2 { font-size: 12px; margin: 6px 0 2px; } .sign { margin-top: 24px; display: flex; justify-content: space-around; }`;
  d.head.appendChild(style);
  const add = (tag, text, parent = d.body) => { const e = d.createElement(tag); if (text !== undefined) e.textContent = text; parent.appendChild(e); return e; };
  const A = pick(r, 'A'), B = pick(r, 'B');
  const list = (s) => (Array.isArray(pick(s, 'players')) ? s.players.slice(0, 2).map((p) => str(p, kMaxText)) : []);
  const row = sheetRow(key, r);
  add('h1', '羽毛球比赛记分表');
  const notes = Array.isArray(r.notes) ? r.notes.filter((n) => n && typeof n === 'object').slice(0, 64) : [];
  const shuttles = notes.filter((n) => n.note === 'shuttle').length;
  add('p', `项目：${row[2]}　轮次：${row[3]}　场次：${row[0]}　场地：${row[1]}　裁判员：${str(r.umpire, kMaxText)}　发球裁判员：${str(r.serviceJudge, kMaxText)}`);
  add('p', `开始：${endTime(r.started)}　结束：${row[14]}　用时：${row[13]}　换球：${shuttles} 次`);
  add('p', `A方：${row[4]} ${row[5]}　　B方：${row[6]} ${row[7]}`);
  const doubles = list(A).length >= 2 && list(B).length >= 2;
  const ids = doubles ? ['A1', 'A2', 'B1', 'B2'] : ['A1', 'B1'];
  const nameOf = (id) => { const p = list(id[0] === 'A' ? A : B); return (doubles ? p[Number(id[1]) - 1] : p.join('/')) || id; };
  const games = Array.isArray(r.rallies) ? r.rallies.slice(0, 7) : [];
  for (const g of games) {
    if (!g || typeof g !== 'object') continue;
    const game = int(g.game, 1, 7);
    const sheet = g.sheet && typeof g.sheet === 'object' ? g.sheet : {};
    const columns = int(sheet.columns, 1, kMaxColumns) ?? 32;
    add('h2', `第${shown(game)}局　${row[7 + (game || 0)] || ''}`);
    const table = add('table');
    table.className = 'game';
    const cells = [];
    for (const id of [...ids, '']) {
      const tr = add('tr', undefined, table);
      add('td', id ? nameOf(id) : '判罚/记录', tr).className = 'name';
      cells.push(Array.from({ length: columns }, () => add('td', '', tr)));
    }
    for (const c of Array.isArray(sheet.cells) ? sheet.cells.slice(0, 4 * kMaxColumns) : []) {
      const column = Array.isArray(c) ? int(c[0], 0, columns - 1) : null;
      const i = column === null ? -1 : c[1] === '' ? ids.length : ids.indexOf(str(c[1], 2));
      if (i >= 0) cells[i][column].textContent = str(c[2], 16);
    }
    for (const b of Array.isArray(sheet.boxed) ? sheet.boxed.slice(0, 8) : []) {
      const column = int(b, 1, columns - 1);
      if (column !== null) for (let k = 0; k < ids.length; ++k) cells[k][column].classList.add('deuce');
    }
  }
  const winner = r.winner === 'A' ? players(A) : r.winner === 'B' ? players(B) : '—';
  add('p', `胜方：${winner}　比分：${[row[8], row[9], row[10]].filter(Boolean).join('，')}　${statusText(r)}`).style.fontWeight = 'bold';
  const marks = [cardsText(r), ...notes.filter((n) => Object.hasOwn(kNoteText, str(n.note))).map((n) => `${kNoteText[n.note]}（第${shown(int(n.game, 1, 7))}局 第${shown(int(n.rally, 0, 64))}球后）`)].filter(Boolean);
  add('p', `判罚与记录：${marks.join('；') || '无'}`);
  const sign = add('div');
  sign.className = 'sign';
  add('span', '裁判员签名：＿＿＿＿＿＿＿＿', sign);
  add('span', '裁判长签名：＿＿＿＿＿＿＿＿', sign);
  w.focus();
  w.print();
}

// 计入 and 移出: a result the desk did not number, counted or not by the referee.
function toggle(cell, key, text) {
  const b = el('button', 'include', cell);
  b.type = 'button';
  b.textContent = text;
  b.addEventListener('click', () => {
    if (included.has(key)) included.delete(key); else included.add(key);
    localStorage.setItem('deskIncluded', JSON.stringify([...included].slice(-2000)));
    drawSoon();
  });
}
// The columns of 下载CSV, as the court's console saves them too: nothing a spreadsheet takes for a
// date or a time of day ("10-15" is no 15 October here): each game's points a column a side, the
// status and the winner as the planners' codes too, the length in minutes, whole date-times.
const kCsvHeader = ['场次', '场地', '项目', '轮次', 'A方队名', 'A方选手', 'B方队名', 'B方选手', '第1局A', '第1局B', '第2局A', '第2局B',
  '第3局A', '第3局B', '结果', '结果代码', '胜方', '胜方代码', '用时（分钟）', '开始时间', '结束时间', '判罚'];
// 0 played out, 1 walkover, 2 retired, 3 disqualified, 4 not played.
const kStatusCode = { played: 0, walkover: 1, retired: 2, disqualified: 3, noMatch: 4 };
function dateTime(iso) {
  const d = new Date(str(iso));
  return Number.isNaN(d.getTime()) ? ''
    : `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${clock(d)}`;
}
function csvRow(key, r) {
  const row = sheetRow(key, r);
  const games = Array.isArray(r.games) ? r.games : [];
  const points = [];
  for (let g = 0; g < 3; g++) {
    const a = int(pick(games[g], 0)), b = int(pick(games[g], 1));
    const played = Array.isArray(games[g]) && a !== null && b !== null;
    points.push(played ? String(a) : '', played ? String(b) : '');
  }
  const status = str(r.status);
  const code = Object.hasOwn(kStatusCode, status) ? kStatusCode[status] : 0;
  const seconds = int(r.durationSeconds, 0, 1e7) ?? 0;
  return [...row.slice(0, 8), ...points, row[11], String(code), row[12], r.winner === 'A' ? '1' : r.winner === 'B' ? '2' : '0',
    String(Math.round(seconds / 60)), dateTime(r.started), dateTime(r.ended), row[15]];
}
function downloadCsv() {
  const rows = [];
  for (const [, , key] of sheetRows()) {
    try { rows.push(csvRow(key, results.get(key))); } catch (e) { skip(key.slice(0, key.indexOf('/')), '成绩'); }
  }
  const text = [kCsvHeader, ...rows].map((r) => r.map(csvCell).join(',')).join('\r\n');
  // A BOM: a spreadsheet program in Chinese opens it as UTF-8.
  const blob = new Blob(['\uFEFF', text, '\r\n'], { type: 'text/csv;charset=utf-8' });
  const a = el('a', '', document.body);
  a.href = URL.createObjectURL(blob);
  const now = new Date();
  a.download = `成绩-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}.csv`;
  a.click();
  setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
}
// The kinds a court's messages carry, field by field; a field of another kind reads as nothing,
// and the desk hears which court sent it.
const isText = (v) => typeof v === 'string';
const isCount = (v) => int(v, 0, 1e7) !== null;
const isSide = (v) => v && typeof v === 'object' && (v.team === undefined || isText(v.team)) &&
  (v.players === undefined || (Array.isArray(v.players) && v.players.every(isText)));
const isPair = (v) => v && typeof v === 'object' && ['A', 'B'].every((k) => v[k] === undefined || isCount(v[k]));
const kResultKinds = { id: isText, num: isText, court: isText, event: isText, round: isText, A: isSide, B: isSide, ended: isText,
  started: isText, durationSeconds: isCount, winner: isText, format: isCount, status: isText, umpire: isText, serviceJudge: isText,
  cards: (v) => Array.isArray(v) && v.every((c) => c && typeof c === 'object'),
  games: (v) => Array.isArray(v) && v.every((g) => Array.isArray(g) && g.length === 2 && g.every(isCount)) };
const kStateKinds = { phase: isText, matchName: isText, points: isPair, games: isPair, names: (v) => v && typeof v === 'object' &&
  ['A', 'B'].every((k) => v[k] === undefined || isText(v[k])), match: (v) => v && typeof v === 'object' &&
  ['id', 'num', 'event', 'round'].every((k) => v[k] === undefined || isText(v[k])) };
const kReplyKinds = { id: isText, seq: (v) => Number.isSafeInteger(v) && v >= 0, status: isText, reason: isText };
const ofKinds = (o, kinds) => Object.entries(kinds).every(([k, ok]) => o[k] === undefined || ok(o[k]));
// What could not be drawn, by court: one court's bad message costs nothing else, and the desk
// hears which court sent it.
const skipped = new Map();
function skip(court, what) {
  skipped.set(court, what);
  $('skipped').textContent = `已跳过无效消息：${[...skipped].slice(-4).map(([c, w]) => `场地${c}（${w}）`).join('、')}`;
}
let drawing = false;
function drawSoon() {
  if (drawing) return;
  drawing = true;
  requestAnimationFrame(() => {
    drawing = false;
    // Each apart: one that cannot be drawn stops none of the others.
    for (const name of courts.keys()) {
      try { drawCourt(name); } catch (e) { skip(name, '状态'); }
    }
    try { drawOrder(); } catch (e) { skip('—', '赛程'); }
    try { drawResults(); } catch (e) { skip('—', '成绩'); }
  });
}
