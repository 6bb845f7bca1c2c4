// The referee's desk: twelve real boards (offscreen, each its own folder, court and broker user),
// Debian's Mosquitto with the shipped configuration and access list and users made by
// mosquitto_passwd, and the desk page in headless Chromium. An order of play imported from a CSV
// file goes to the twelve courts and is accepted there by the operators' keys and clicks.
//   node desk.mjs BOARD_HARNESS CHROMIUM PAGES_DIR SCREENS_FILE [--bench N]
// With --bench it prints the time from an assignment published to the operator's notice, and
// from the operator's key to the desk page showing the match accepted, median and 99th percentile.
// With DESK_SHOT=<file.png> it saves the desk page as the README shows it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import mqtt from 'mqtt';
import puppeteer from 'puppeteer-core';
import { Hall, fail, kDeskPassword, openDesk, percentile, sleep, until } from './hallsetup.mjs';

const [harnessPath, chromium, pagesDir, screensFile] = process.argv.slice(2, 6);
const benchAt = process.argv.indexOf('--bench');
const benchRuns = benchAt > 0 ? Number(process.argv[benchAt + 1] || 100) : 0;
const kCourts = 12;
// With --courts N (benchmark): courts 13 to N published by scoreboard-mqtt processes of their own.
const courtsAt = process.argv.indexOf('--courts');
const allCourts = courtsAt > 0 ? Number(process.argv[courtsAt + 1]) : kCourts;

const hall = new Hall(harnessPath, allCourts, screensFile);
await hall.startBroker();
const { tcpPort } = hall;
// Twelve courts; courts 1 and 2 have a console on a laptop screen beside the board, and their
// operators click.
const boards = hall.boards;
const startBoard = (court) => hall.startBoard(court, { console: court <= 2, args: [`name1=旧${court}A`, `name2=旧${court}B`] });
const started = (b) => hall.started(b);
for (let c = 1; c <= kCourts; ++c) startBoard(c);
for (const b of boards.values()) await started(b);
if (allCourts > kCourts) {
  const template = await boards.get(1).state();
  for (let c = kCourts + 1; c <= allCourts; ++c) hall.startPublisher(c, template);
}
const offer = async (b) => (await b.send('offer'))[0].slice('offer '.length);
const httpState = async (b) => (await fetch(`http://127.0.0.1:${b.port}/state`)).json();

// --- the day's order of play, as a spreadsheet saves it: UTF-8 with a BOM, CRLF ---------------
const matches = [];
for (let c = 1; c <= kCourts; ++c) {
  const doubles = c === 3;
  matches.push({
    num: String(30 + c), event: doubles ? '男子双打' : c % 2 ? '男子单打' : '女子单打', round: c > 10 ? '决赛' : '半决赛',
    A: { team: '中国队', players: doubles ? ['梁伟铿', '王昶'] : [`选手${c}甲`] },
    B: { team: '丹麦队', players: doubles ? ['阿斯特鲁普', '拉斯穆森'] : [`选手${c}乙`] },
    format: c === 7 ? 15 : 21,
    umpires: doubles ? ['王裁判', '李发球'] : [], // the optional last columns
  });
}
const csvField = (t) => (/[",\r\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t);
const csv = path.join(hall.work, '赛程.csv');
fs.writeFileSync(csv, `\uFEFF场次,项目,轮次,A方队名,A方选手,B方队名,B方选手,赛制,裁判员,发球裁判员\r\n${matches.map((m) =>
  [m.num, m.event, m.round, m.A.team, m.A.players.join('/'), m.B.team, m.B.players.join('/'), String(m.format), ...m.umpires]
    .map(csvField).join(',')).join('\r\n')}\r\n`);

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=1366,768'],
  defaultViewport: { width: 1366, height: 768 },
});
const page = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
await until(`${allCourts} courts on the desk page`, 20, () => page.evaluate((n) => document.querySelectorAll('.court').length === n, allCourts));
const rowStatus = (num) => page.evaluate((id) => {
  const row = document.querySelector(`#order tr[data-id="${id}"]`);
  return row ? row.querySelector('.status').textContent : null;
}, `M${num}`);
// The next question the page asks, answered yes or no; its text, or a failure if none comes.
function dialog(on, yes) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { try { fail('the page asked nothing'); } catch (e) { reject(e); } }, 10000);
    on.once('dialog', async (d) => {
      clearTimeout(timer);
      resolve(d.message());
      await (yes ? d.accept() : d.dismiss());
    });
  });
}
async function assign(num, court) {
  await page.select(`#order tr[data-id="M${num}"] .to`, String(court));
  await page.click(`#order tr[data-id="M${num}"] .assign`);
}

// Where a match stands, from what the courts and the desk say, one row a case: the page's own
// rule, on a page that is not connected.
async function statusTable() {
  const table = await browser.newPage();
  await table.goto(hall.pageUrl(pagesDir, 'desk.html'));
  const m = { id: 'M1', num: '1', event: '男子单打', round: '决赛', format: 21, A: { team: '中国队', players: ['甲'] }, B: { team: '丹麦队', players: ['乙'] } };
  const result = (games, extra = {}) => ({ id: 'M1', num: '1', winner: 'A', games, A: m.A, B: m.B, ...extra });
  const state = (phase, games, points) => ({ phase, games, points, names: { A: '甲', B: '乙' }, match: { id: 'M1', num: '1' } });
  const next = { ...m, seq: 5 };
  const rows = [
    ['played on the court it was given', { given: ['1', 1], results: { '1/M1': result([[21, 5], [21, 6]]) } }, '已完成 场地1 21-5 21-6'],
    ['a walkover at the desk', { results: { 'desk/M1': result([], { status: 'walkover' }) } }, '已完成 裁判台 乙 弃权'],
    ['in play on its court', { given: ['1', 1], states: { 1: state('playing', { A: 1, B: 0 }, { A: 3, B: 2 }) } }, '进行中 场地1 局 1:0 3:2'],
    ['decided on its court, its result not yet in', { given: ['1', 1], states: { 1: state('matchOver', { A: 2, B: 0 }, { A: 0, B: 0 }) } }, '已完成 场地1 局 2:0'],
    ['the court waits', { given: ['2', 5], nexts: { 2: [next, { id: 'M1', seq: 5, status: 'waiting', reason: '比赛进行中' }] } }, '已指派 场地2，等待（比赛进行中）'],
    ['the court refused', { given: ['2', 5], nexts: { 2: [next, { id: 'M1', seq: 5, status: 'refused', reason: '操作员拒绝' }] } }, '已指派 场地2，拒绝（操作员拒绝）'],
    ['an answer to an older assignment', { given: ['2', 5], nexts: { 2: [next, { id: 'M1', seq: 4, status: 'refused', reason: '操作员拒绝' }] } }, '已指派 场地2，待接受'],
    ['taken back by this desk', { given: ['', 6], withdrawn: true }, '已撤回'],
    ['never assigned', {}, '待指派'],
    ['a result from a court it was not given', { results: { '3/M1': result([[21, 0], [21, 0]]) } }, '待指派　冲突：场地3 报告此场（未计入）'],
    ['after 改派 from court 2 to court 4: court 4\'s counts, court 2\'s is a conflict',
      { given: ['4', 9], results: { '2/M1': result([[21, 1], [21, 1]]), '4/M1': result([[21, 2], [21, 3]]) }, states: { 2: state('playing', { A: 0, B: 0 }, { A: 1, B: 0 }) } },
      '已完成 场地4 21-2 21-3　冲突：场地2 报告此场（未计入）'],
    ['a state from a court it was not given', { given: ['4', 9], states: { 3: state('playing', { A: 0, B: 0 }, { A: 7, B: 7 }) } }, '待指派　冲突：场地3 报告此场（未计入）'],
  ];
  const got = await table.evaluate((match, cases) => cases.map(([, c]) => {
    order = [match];
    courts.clear();
    results.clear();
    given.clear();
    withdrawnIds.clear();
    const courtOf = (name) => {
      if (!courts.has(name)) courts.set(name, { state: null, online: true, next: null, reply: null, boards: new Set(), card: null });
      return courts.get(name);
    };
    if (c.given) given.set(match.id, { court: c.given[0], seq: c.given[1] });
    for (const [key, r] of Object.entries(c.results || {})) results.set(key, r);
    for (const [name, s] of Object.entries(c.states || {})) courtOf(name).state = s;
    for (const [name, [n, r]] of Object.entries(c.nexts || {})) Object.assign(courtOf(name), { next: n, reply: r });
    if (c.withdrawn) withdrawnIds.add(match.id);
    return matchStatus(match, playedMatches())[0];
  }), m, rows);
  rows.forEach(([what, , want], i) => { if (got[i] !== want) fail(`status when ${what}: "${got[i]}", not "${want}"`); });
  await table.close();
  console.log(`the desk's status of a match: ${rows.length} cases, each as the courts and the desk say`);
}

// What a court's card says, one row a case: the page's own drawing, on a page that is not
// connected (and one that says it is, for the rows that need the broker).
async function cardTable() {
  const table = await browser.newPage();
  await table.goto(hall.pageUrl(pagesDir, 'desk.html'));
  const m = { id: 'M1', num: '1', event: '男子单打', round: '决赛', format: 21, A: { team: '中国队', players: ['甲'] }, B: { team: '丹麦队', players: ['乙'] } };
  const state = (extra) => ({ phase: 'playing', games: { A: 0, B: 0 }, points: { A: 0, B: 0 }, names: { A: '甲', B: '乙' }, match: { id: 'M9', num: '9' }, canTake: false, ...extra });
  const over = (extra) => state({ phase: 'matchOver', canTake: true, ...extra });
  const next = { ...m, seq: 5 };
  const rows = [
    ['a retirement, as the board says it', { state: over({ games: { A: 1, B: 0 }, winner: 'A', ending: 'retired', verdict: '乙 退赛 · 甲 胜' }) },
      '当前：#9　甲 对 乙　比赛结束 局 1:0 · 乙 退赛 · 甲 胜', ''],
    ['a walkover', { state: over({ winner: 'B', ending: 'walkover', verdict: '甲 弃权 · 乙 胜' }) }, '当前：#9　甲 对 乙　比赛结束 局 0:0 · 甲 弃权 · 乙 胜', ''],
    ['won on points', { state: over({ games: { A: 1, B: 2 }, winner: 'B', ending: 'points' }) }, '当前：#9　甲 对 乙　比赛结束 局 1:2 · 乙 胜', ''],
    ['waiting while the court plays', { state: state({ points: { A: 3, B: 2 } }), next, reply: { id: 'M1', seq: 5, status: 'waiting', reason: '比赛进行中' } },
      '当前：#9　甲 对 乙　局 0:0　3:2', '下一场：#1 男子单打 决赛 甲 对 乙　等待：比赛进行中'],
    ['waiting, the court\'s match decided', { state: over({ games: { A: 2, B: 0 }, winner: 'A', ending: 'points' }), next, reply: { id: 'M1', seq: 5, status: 'waiting', reason: '比赛进行中' } },
      '当前：#9　甲 对 乙　比赛结束 局 2:0 · 甲 胜', '下一场：#1 男子单打 决赛 甲 对 乙　可接受（记分员按 Ctrl+Alt+M）'],
    ['refused, then closed at the desk as 未赛', { next, reply: { id: 'M1', seq: 5, status: 'refused', reason: '操作员拒绝' }, results: { 'desk/M1': { id: 'M1', status: 'noMatch' } } }, '', ''],
  ];
  const got = await table.evaluate((cases) => cases.map(([, c]) => {
    courts.clear();
    results.clear();
    document.getElementById('courts').textContent = '';
    const card = court('1');
    Object.assign(card, { state: c.state || null, online: true, next: c.next || null, reply: c.reply || null });
    for (const [key, r] of Object.entries(c.results || {})) results.set(key, r);
    client = { connected: true };
    drawCourt('1');
    const q = (sel) => card.card.querySelector(sel).textContent;
    return [q('.now'), q('.pending .text') + q('.answer')];
  }), rows);
  rows.forEach(([what, , now, pending], i) => {
    if (got[i][0] !== now) fail(`the card when ${what}: "${got[i][0]}", not "${now}"`);
    if (got[i][1] !== pending) fail(`the card's next match when ${what}: "${got[i][1]}", not "${pending}"`);
  });
  // The broker away: every card greyed and saying so, and 指派 refused with the reason.
  const away = await table.evaluate((match) => {
    client = { connected: false };
    drawCourt('1');
    const card = courts.get('1').card;
    const given = sendAssignment === undefined ? null : mayAssign(match, '1');
    return { grey: card.classList.contains('offline'), said: card.querySelector('.online').textContent, given, note: document.getElementById('importNote').textContent };
  }, m);
  if (!away.grey || away.said !== '未连接消息服务器') fail(`the card with the broker away: ${JSON.stringify(away)}`);
  if (away.given !== false || away.note !== '未连接消息服务器，无法指派 #1 男子单打 决赛') fail(`指派 with the broker away: ${JSON.stringify(away)}`);
  await table.close();
  console.log(`the desk's court cards: ${rows.length} cases and the broker away, each as the board says it`);
}

try {
  if (benchRuns === 0) await statusTable();
  if (benchRuns === 0) await cardTable();
  if (benchRuns > 0) {
    const desk = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { username: 'desk', password: kDeskPassword });
    const b = boards.get(8);
    const toNotice = [];
    const toDesk = [];
    for (let i = 0; i < benchRuns; ++i) {
      const m = { ...matches[7], num: `B${i}`, id: `B${i}`, seq: Date.now() + i };
      const waiting = b.send(`waitoffer ${m.seq}`);
      const t0 = Date.now();
      await desk.publishAsync('badminton/courts/8/next', JSON.stringify(m), { qos: 1, retain: true });
      const [said] = await waiting;
      if (!said.startsWith('offered ')) fail(`court 8: ${said}`);
      toNotice.push(Number(said.slice('offered '.length)) - t0);
      const t1 = performance.now();
      await b.send('accept');
      await page.waitForFunction((id) => document.querySelector('.court[data-court="8"] .now').textContent.includes(`#${id} `),
        { polling: 'mutation', timeout: 5000 }, m.num).catch(async (e) => {
        const card = await page.evaluate(() => document.querySelector('.court[data-court="8"] .now').textContent);
        const [state] = await b.send('state');
        // The board's own match and the court's state on the broker: which side lost it.
        const held = (() => { try { return JSON.stringify(JSON.parse(state.slice(state.indexOf('{'))).match); } catch (x) { return state.slice(0, 300); } })();
        const retained = await page.evaluate(() => JSON.stringify(courts.get('8')?.state?.match));
        fail(`the desk's card of court 8 did not show #${m.num} (${e.message}): "${card}"; the board's match: ${held}; the state the page holds: ${retained}`);
      });
      toDesk.push(performance.now() - t1);
    }
    await desk.endAsync();
    for (const [name, times] of [['desk_offer', toNotice], ['desk_accept', toDesk]]) {
      times.sort((x, y) => x - y);
      const at = (q) => percentile(times, q);
      console.log(`${name} courts=${allCourts} n=${times.length} median_ms=${at(0.5).toFixed(1)} p99_ms=${at(0.99).toFixed(1)}`);
    }
  } else {
    // Court 5 is in a match when its next one comes.
    const busy = boards.get(5);
    for (let i = 0; i < 3; ++i) await busy.send('key A');

    // The order of play from the CSV file, then one click a court.
    await (await page.$('#csv')).uploadFile(csv);
    await until('12 matches imported', 5, () => page.evaluate(() => document.querySelectorAll('#order tbody tr').length === 12));
    const note = await page.evaluate(() => document.getElementById('importNote').textContent);
    if (note) fail(`import said: ${note}`);
    // Lines a board would refuse are named with their reason and left out.
    const bad = path.join(hall.work, 'bad.csv');
    fs.writeFileSync(bad, [`90,男子单打,决赛,中国队,${'张'.repeat(65)},丹麦队,安赛龙,21`,
      '91,男子单打,决赛,中国队,<b>石宇奇</b>,丹麦队,安赛龙,21', '92,男子双打,决赛,中国队,甲/乙/丙,丹麦队,丁/戊,21',
      '93,男子单打,决赛,中国队,石宇奇,丹麦队,安赛龙,11', ',男子单打,决赛,中国队,石宇奇,丹麦队,安赛龙,21',
      '31,男子单打,半决赛,中国队,石宇奇,丹麦队,安赛龙,21', '94,男子单打',
      '95,男子单打,决赛,中国队,石宇\u202E奇,丹麦队,安赛龙,21', '96,男子单打,决赛,中国队,石宇奇,丹麦\u2028队,安赛龙,21',
      `88,男子单打,决赛,中国队,石宇奇,丹麦队,安赛龙,21,${'王'.repeat(65)}`, '89,男子单打,决赛,中国队,石宇奇,丹麦队,安赛龙,21,王明,<i>李</i>'].join('\n'));
    await (await page.$('#csv')).uploadFile(bad);
    await until('the bad lines named', 5, () => page.evaluate(() => document.getElementById('importNote').textContent.split('\n').length === 11));
    const rows = await page.evaluate(() => document.querySelectorAll('#order tbody tr').length);
    if (rows !== 12) fail(`bad lines imported: ${rows} matches`);
    console.log('11 bad lines (65 characters, markup, three players, format 11, no number, a number again, too few columns, U+202E, U+2028, an umpire of 65 characters, an umpire in markup): each named, none imported');
    // Excel's "CSV (逗号分隔)" on a Chinese Windows: GB18030 without a BOM, read as such; a file
    // that is neither UTF-8 nor GB18030 refused, naming the encoding.
    const gb = path.join(hall.work, 'gb18030.csv');
    fs.writeFileSync(gb, execFileSync('iconv', ['-f', 'UTF-8', '-t', 'GB18030'], { input: '场次,项目,轮次,A方队名,A方选手,B方队名,B方选手,赛制\r\n97,女子单打,决赛,中国队,王祉怡,日本队,山口茜,21\r\n' }));
    if (fs.readFileSync(gb).toString('utf8').includes('王祉怡')) fail('iconv wrote UTF-8');
    await (await page.$('#csv')).uploadFile(gb);
    await until('#97 imported from GB18030', 5, () => page.evaluate(() => document.querySelector('#order tr[data-id="M97"]')?.textContent.includes('中国队 王祉怡') &&
      document.querySelector('#order tr[data-id="M97"]').textContent.includes('日本队 山口茜')));
    const neither = path.join(hall.work, 'neither.csv');
    fs.writeFileSync(neither, Buffer.from([0x39, 0x38, 0x2c, 0xff, 0xfe, 0xff, 0x0d, 0x0a]));
    await (await page.$('#csv')).uploadFile(neither);
    await until('a file in neither encoding refused', 5, () => page.evaluate(() => document.getElementById('importNote').textContent.includes('既不是UTF-8，也不是GB18030')));
    // The reader itself: a BOM is no part of the first field, a doubled quote is a quote inside
    // a field, and each note names the file's own line (CRLF one line, blank lines counted).
    const read = await page.evaluate(() => ({
      bom: parseCsv('\uFEFF31,男子单打')[0][0],
      quote: parseCsv('31,"中国队 ""红""",x')[0][1],
      lines: parseCsv('a\r\nb\r\n\r\n"c\r\nd",e\r\nf').map((r) => r.line).join(','),
      note: (addMatches(parseCsv('32,男子单打,半决赛,中国队,甲,丹麦队,乙,21\r\n\r\n94,男子单打\r\n')),
        document.getElementById('importNote').textContent),
    }));
    if (read.bom !== '31' || read.quote !== '中国队 "红"' || read.lines !== '1,2,4,6' ||
        !read.note.includes('第1行：场次 32 已在赛程中') || !read.note.includes('第3行：列数不足')) fail(`the CSV reader: ${JSON.stringify(read)}`);
    // Out of the order again: the rest of the day is the twelve.
    await page.evaluate(() => editOrder({ remove: ['M97'] }));
    console.log('a CSV file in GB18030 (Excel on a Chinese Windows) imported with its Chinese names; bytes in neither encoding refused, naming them');

    // The order of play lives on the broker: a second desk PC (a browser profile of its own)
    // shows it as it stands.
    const ids = (on) => on.evaluate(() => Array.from(document.querySelectorAll('#order tbody tr'), (r) => r.dataset.id).join(' '));
    const twelve = matches.map((m) => `M${m.num}`).join(' ');
    const otherPc = await browser.createBrowserContext();
    const other = await openDesk(otherPc, hall.pageUrl(pagesDir, 'desk.html'));
    await until('the second desk PC shows the twelve matches, #97 gone', 10, async () => (await ids(other)) === twelve);
    // A desk that wrote from an older order (the same moment as this page, or cut off for a
    // while) added #60: the broker keeps its order, which still has #97. This page wrote the
    // newest order: it puts #60 on top of it, and says so; #97 stays out.
    const deskClient = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { username: 'desk', password: kDeskPassword });
    const rev = await page.evaluate(() => orderRev);
    const row60 = ['60', '男子单打', '决赛', '中国队', '甲六十', '丹麦队', '乙六十', '21'];
    const staleRows = [...matches.map((m) => [m.num, m.event, m.round, m.A.team, m.A.players.join('/'), m.B.team, m.B.players.join('/'), String(m.format), ...m.umpires]),
      ['97', '女子单打', '决赛', '中国队', '王祉怡', '日本队', '山口茜', '21'], row60];
    await deskClient.publishAsync('badminton/desk/order', JSON.stringify({ rev, base: rev - 1, by: 'otherdesk', op: { add: ['M60'] }, matches: staleRows }), { qos: 1, retain: true });
    const withSixty = `${twelve} M60`;
    await until('both desks: #60 added, #97 still out', 10, async () => (await ids(page)) === withSixty && (await ids(other)) === withSixty);
    const said = await page.evaluate(() => document.getElementById('importNote').textContent);
    if (!said.includes('另一裁判台同时修改了赛程')) fail(`the merge was not said: ${said}`);
    const kept = await new Promise((resolve) => {
      deskClient.once('message', (topic, payload) => resolve(JSON.parse(payload.toString())));
      deskClient.subscribe('badminton/desk/order', { qos: 1 });
    });
    if (kept.rev !== rev + 1 || kept.matches.map((r) => `M${r[0]}`).join(' ') !== withSixty) fail(`the broker keeps ${JSON.stringify(kept).slice(0, 200)}`);
    await deskClient.endAsync();
    // Both desks add a match at the same moment: both are kept, on both desks.
    const orderWatch = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { username: 'desk', password: kDeskPassword });
    const published = [];
    orderWatch.on('message', (topic, payload) => published.push(payload.toString()));
    await orderWatch.subscribeAsync('badminton/desk/order', { qos: 1 });
    const typed = (on, num) => on.evaluate((n) => addMatches([[n, '男子单打', '决赛', '中国队', `甲${n}`, '丹麦队', `乙${n}`, '21']]), num);
    await Promise.all([typed(page, '61'), typed(other, '62')]);
    const all = `${withSixty} M61 M62`;
    await until('#61 and #62 on both desks', 10, async () => (await ids(page)) === all && (await ids(other)) === all);
    await other.evaluate(() => editOrder({ remove: ['M60', 'M61', 'M62'] }));
    await until('#60–#62 out again on both desks', 10, async () => (await ids(page)) === twelve && (await ids(other)) === twelve);
    // A desk's edit delivered late, after the order moved on (#61's addition still on its way when
    // #61 was taken out again): both desks have it in their order already, and #61 stays out.
    const late = published.filter((t) => JSON.parse(t).op.add?.includes('M61'));
    if (!late.length) fail('no edit adding #61 was published');
    for (const t of late) await orderWatch.publishAsync('badminton/desk/order', t, { qos: 1 });
    // A newer order whose edit id is not a short text is no order: neither desk takes #63 from it.
    const newest = await page.evaluate(() => orderRev);
    const with63 = [...JSON.parse(late[0]).matches, ['63', '男子单打', '决赛', '中国队', '甲63', '丹麦队', '乙63', '21']];
    for (const edit of [{ toString: 1 }, 'e'.repeat(65), 63]) {
      await orderWatch.publishAsync('badminton/desk/order', JSON.stringify({ rev: newest + 100, base: newest, by: 'otherdesk',
        op: { add: ['M63'], edit }, matches: with63 }), { qos: 1 });
    }
    await sleep(1000);
    if ((await ids(page)) !== twelve || (await ids(other)) !== twelve) fail(`a late edit or a bad edit id came in: ${await ids(page)} / ${await ids(other)}`);
    await orderWatch.endAsync();
    await otherPc.close();
    console.log('the order of play on the broker: a second desk PC shows it; an edit made from an older order is put on top of the newest, said on the page; two desks adding at once keep both');
    for (let c = 1; c <= kCourts; ++c) await assign(matches[c - 1].num, c);
    for (const b of boards.values()) {
      const m = matches[Number(b.court) - 1];
      await until(`court ${b.court} offered #${m.num}`, 10, async () => (await offer(b)).startsWith(`下一场 #${m.num} `));
    }
    console.log('12 assignments: each on its own court, shown to its operator');
    await until('court 5 answers waiting', 10, async () => (await rowStatus(matches[4].num)) === '已指派 场地5，等待（比赛进行中，本场结束后可接受）');

    // Accepted by the operators: courts 1 and 2 with a click on the console, the rest by key.
    for (const b of boards.values()) await b.send(Number(b.court) <= 2 ? 'consoleaccept' : 'accept');
    // What the court's local-network feed serves, once it has the board's change.
    for (const b of boards.values()) {
      const m = matches[Number(b.court) - 1];
      const s = await until(`court ${b.court} /state at its match`, 5, async () => {
        const got = await httpState(b);
        return Number(b.court) === 5 || got.match.id === `M${m.num}` ? got : null;
      });
      const want = Number(b.court) === 5
        ? { nameA: '旧5A' }
        : { nameA: m.A.players.join('/'), nameB: m.B.players.join('/'), teamA: m.A.team, matchName: `${m.event} ${m.round}`,
          format: m.format, id: `M${m.num}`, event: m.event, points: '0:0' };
      const got = { nameA: s.names.A, nameB: s.names.B, teamA: s.teams.A, matchName: s.matchName, format: s.format,
        id: s.match.id, event: s.match.event, points: `${s.points.A}:${s.points.B}` };
      for (const [k, v] of Object.entries(want)) {
        if (got[k] !== v) fail(`court ${b.court} /state ${k}: ${got[k]}, not ${v}`);
      }
    }
    for (let c = 1; c <= kCourts; ++c) {
      if (c === 5) continue;
      await until(`desk shows #${matches[c - 1].num} accepted`, 10, async () => (await rowStatus(matches[c - 1].num)) === `进行中 场地${c} 局 0:0 0:0`);
    }
    if ((await offer(busy)) === 'none') fail('court 5 lost its waiting offer');
    // The umpires named in the order of play reach the court's match (its score sheet names them).
    const ini = fs.readFileSync(path.join(hall.folder(3), 'config.ini'), 'utf8');
    if (!ini.includes('Match_Umpire=王裁判') || !ini.includes('Match_ServiceJudge=李发球')) fail(`court 3's umpires: ${ini}`);
    console.log('11 courts accepted (2 by a click on the console), each /state with the names, event and format; court 3 with its umpires');

    // Court 3's own user writes, on the topics it may write, a result for #34 (given to court 4)
    // and one for #51 (in the order, given to no court), and a state that claims #35 (given to
    // court 5): none of it counts. Each row keeps its status and says who reports otherwise; #51
    // can still be assigned; both results stand apart, out of the CSV, each saying why, until the
    // referee counts one (计入).
    await page.evaluate(() => addMatches([['51', '男子单打', '决赛', '中国队', '甲五一', '丹麦队', '乙五一', '21']]));
    await until('#51 待指派', 10, async () => (await rowStatus('51')) === '待指派');
    const reader = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`);
    const court3State = await new Promise((resolve) => {
      reader.once('message', (topic, payload) => resolve(payload));
      reader.subscribe('badminton/courts/3/state', { qos: 1 });
    });
    await reader.endAsync();
    const forger = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { username: '3', password: 'court-3-pw' });
    const forged = (num) => JSON.stringify({ id: `M${num}`, num, event: '男子单打', round: '决赛', court: '3', winner: 'A', status: 'played',
      games: [[21, 5], [21, 6]], format: 21, A: { team: '假队', players: ['假冠军'] }, B: { team: '丹麦队', players: ['安赛龙'] },
      started: new Date(Date.now() - 1800e3).toISOString(), ended: new Date().toISOString(), durationSeconds: 1800 });
    for (const num of ['34', '51']) await forger.publishAsync(`badminton/results/3/M${num}`, forged(num), { qos: 1, retain: true });
    await forger.publishAsync('badminton/courts/3/state', JSON.stringify({ ...JSON.parse(court3State.toString()),
      match: { id: 'M35', num: '35', event: '男子单打', round: '半决赛' }, points: { A: 9, B: 2 } }), { qos: 1, retain: true });
    const conflict = '　冲突：场地3 报告此场（未计入）';
    await until('#34, #35 and #51 keep their status, each naming court 3', 10, async () =>
      (await rowStatus('34')) === `进行中 场地4 局 0:0 0:0${conflict}` &&
      (await rowStatus('35')) === `已指派 场地5，等待（比赛进行中，本场结束后可接受）${conflict}` &&
      (await rowStatus('51')) === `待指派${conflict}`);
    const apartNow = () => page.evaluate(() => ({
      counted: sheetRows().map(([, , key]) => key),
      apart: [...document.querySelectorAll('#others tbody tr:not(.gone)')].map((tr) => tr.textContent),
      open51: document.querySelector('#order tr[data-id="M51"]').dataset.blocked === '',
    }));
    let seen = await apartNow();
    if (seen.counted.includes('3/M34') || seen.counted.includes('3/M51') || !seen.open51 ||
        !seen.apart.some((t) => t.includes('假冠军') && t.includes('冲突：此场指派给场地4')) ||
        !seen.apart.some((t) => t.includes('假冠军') && t.includes('冲突：此场未指派给场地3'))) fail(`court 3's forgeries: ${JSON.stringify(seen)}`);
    // The referee counts #51's: then it is #51's result, and 移出 takes it out again.
    const includeButton = (text) => page.evaluate((t) => [...document.querySelectorAll('#sheet tbody tr, #others tbody tr')]
      .find((tr) => !tr.classList.contains('gone') && tr.textContent.includes(t)).querySelector('button.include').click(), text);
    await includeButton('冲突：此场未指派给场地3');
    await until('#51 counted from court 3 once the referee says so', 10, async () =>
      (await rowStatus('51')) === '已完成 场地3 21-5 21-6' && (await apartNow()).counted.includes('3/M51'));
    await page.evaluate(() => [...document.querySelectorAll('#sheet tbody tr')].find((tr) => tr.textContent.includes('21-6') &&
      tr.textContent.includes('假冠军') && !tr.classList.contains('gone')).querySelector('button.include').click());
    await until('#51 out again', 10, async () => (await rowStatus('51')) === `待指派${conflict}`);
    for (const num of ['34', '51']) await forger.publishAsync(`badminton/results/3/M${num}`, '', { qos: 1, retain: true });
    await forger.publishAsync('badminton/courts/3/state', court3State, { qos: 1, retain: true });
    await forger.endAsync();
    await page.evaluate(() => editOrder({ remove: ['M51'] }));
    await until('#33 in play on court 3 again, #34 and #35 without a conflict', 10, async () =>
      (await rowStatus('33')) === '进行中 场地3 局 0:0 0:0' && (await rowStatus('34')) === '进行中 场地4 局 0:0 0:0' &&
      (await rowStatus('35')) === '已指派 场地5，等待（比赛进行中，本场结束后可接受）');
    console.log('court 3\'s user forging a result for #34 (court 4\'s), one for #51 (given to no court) and a state for #35: none counted, each row names court 3, #51 still assignable, both results apart saying why; 计入 counts one');

    // Court 5: its key during the match waits; after the last game, it takes the match.
    await busy.send('accept');
    if ((await busy.state()).names.A !== '旧5A') fail('court 5 took the next match during a match in play');
    for (let i = 0; i < 18; ++i) await busy.send('key A');
    await busy.send('run 下一局');
    for (let i = 0; i < 21; ++i) await busy.send('key A');
    await busy.send('run 下一局');
    await busy.send('accept');
    await until('court 5 takes its next match once decided', 5, async () => (await httpState(busy)).names.A === matches[4].A.players[0]);
    await until('desk shows court 5 accepted', 10, async () => (await rowStatus(matches[4].num)) === '进行中 场地5 局 0:0 0:0');
    console.log('court 5: waiting during its match, accepted after its last game');

    // The desk's page closed before it cleared an accepted assignment: the broker keeps it, and
    // a board started again does not offer it a second time.
    const desk = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { username: 'desk', password: kDeskPassword });
    await page.close();
    const stale = { ...matches[2], id: 'M33', seq: 1 };
    const three = boards.get(3);
    const accepted = await three.state();
    stale.seq = (await (async () => {
      // The sequence number court 3 accepted: the one its reply carries.
      const seen = await new Promise((resolve) => {
        desk.once('message', (topic, payload) => resolve(JSON.parse(payload.toString())));
        desk.subscribe('badminton/courts/3/reply', { qos: 1 });
      });
      if (seen.status !== 'accepted') fail(`court 3 answered ${JSON.stringify(seen)}`);
      return seen.seq;
    })());
    await desk.publishAsync('badminton/courts/3/next', JSON.stringify(stale), { qos: 1, retain: true });
    await hall.end(three);
    const again = startBoard(3);
    await started(again);
    await sleep(1000);
    if ((await offer(again)) !== 'none') fail('court 3 offered its accepted match again after a restart');
    const restarted = await again.state();
    if (restarted.names.A !== accepted.names.A || restarted.match.id !== 'M33') fail('court 3 lost its match in the restart');
    console.log('court 3 started again: the accepted assignment, still retained, not offered again');

    // Ctrl+Z after accepting: the match before and its names.
    const four = boards.get(4);
    await four.send('undo');
    const undone = await until('court 4 /state after Ctrl+Z', 5, async () => {
      const got = await httpState(four);
      return got.match.id === '' ? got : null;
    });
    if (undone.names.A !== '旧4A' || undone.names.B !== '旧4B' || undone.match.id !== '') fail(`court 4 after Ctrl+Z: ${JSON.stringify(undone.names)} ${undone.match.id}`);
    console.log('court 4: Ctrl+Z brings back the match before and its names');

    // 1,000 retained assignments for courts that have no board: the desk's 64 cards still go to
    // the twelve courts that have one.
    await Promise.all(Array.from({ length: 1000 }, (_, i) => desk.publishAsync(`badminton/courts/X${i}/next`,
      JSON.stringify({ ...matches[0], id: `X${i}`, seq: i + 1 }), { qos: 1, retain: true })));
    const crowded = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
    await until('the twelve courts with a board on the desk page', 10, () => crowded.evaluate(() =>
      Array.from({ length: 12 }, (_, i) => String(i + 1)).every((c) => document.querySelector(`.court[data-court="${c}"]`))));
    await sleep(500);
    const cards = await crowded.evaluate(() => document.querySelectorAll('.court').length);
    if (cards !== 12) fail(`the desk shows ${cards} court cards, not the 12 with a board`);
    await crowded.close();
    await Promise.all(Array.from({ length: 1000 }, (_, i) => desk.publishAsync(`badminton/courts/X${i}/next`, '', { qos: 1, retain: true })));
    console.log('1,000 retained assignments for courts without a board: the desk\'s cards are the 12 courts that have one');

    // A second board started on court 2 with an empty match: the desk's card and the hall's tile
    // go on showing court 2's match in play, and both say 重复场地.
    // The pages are open before the second board comes, as a hall's are.
    const two = boards.get(2);
    for (let i = 0; i < 3; ++i) await two.send('key A');
    // Each page is looked at while it is in front: one in the background draws nothing.
    const watch = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
    await until('court 2 at 3:0 on the desk page', 10, () =>
      watch.evaluate(() => document.querySelector('.court[data-court="2"] .now')?.textContent.includes('3:0')));
    const hallPage = await browser.newPage();
    await hallPage.goto(hall.pageUrl(pagesDir, 'hall.html'));
    await until('court 2 at 3:0 on the hall page', 10, () =>
      hallPage.evaluate(() => document.querySelector('.tile[data-court="2"] .side-A .points')?.textContent === '3'));
    const dup = hall.startBoard(2, { folder: path.join(hall.work, 'court-2-second') });
    await dup.next(); // its feed's port: started
    await until('the second board of court 2 connected, a duplicate', 15, async () =>
      (await dup.send('brokerstatus'))[0] === 'broker connected 1 duplicate 1');
    await watch.bringToFront(); // a page in the background draws nothing
    await until('the desk card of court 2: its match in play, 重复场地', 10, () => watch.evaluate(() => {
      const card = document.querySelector('.court[data-court="2"]');
      return card && card.querySelector('.now').textContent.includes('#32') && card.querySelector('.now').textContent.includes('3:0') &&
        card.querySelector('.online').textContent.includes('重复场地');
    }));
    await hallPage.bringToFront();
    await until('the hall tile of court 2: its match in play, 重复场地', 10, () => hallPage.evaluate(() => {
      const t = document.querySelector('.tile[data-court="2"]');
      return t && t.querySelector('.match').textContent.startsWith('#32') && t.querySelector('.side-A .points').textContent === '3' &&
        t.querySelector('.dup').textContent === '重复场地';
    }));
    await hall.end(dup);
    await watch.close();
    await hallPage.close();
    console.log('a second board on court 2 with an empty match: the desk card and the hall tile keep court 2\'s match in play and say 重复场地');

    // Another desk numbered court 4's assignment an hour ahead of this desk's clock: the page
    // learns it from the court's answer and numbers its own above it, so the court takes it.
    const ahead = { ...matches[7], id: 'M98', num: '98', seq: Date.now() + 3600 * 1000 };
    await desk.publishAsync('badminton/courts/4/next', JSON.stringify(ahead), { qos: 1, retain: true });
    await until('court 4 offered #98', 10, async () => (await offer(four)).startsWith('下一场 #98 '));
    await four.send('accept');
    const second = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
    await until('the accepted answer of court 4 and its match at the page', 10, () => second.evaluate((seq) =>
      courts.get('4')?.answeredSeq === seq && courts.get('4').state?.match?.id === 'M98', ahead.seq));
    await until('court 4 to choose for #34', 10, () => second.evaluate(() => !!document.querySelector('#order tr[data-id="M34"] .to option[value="4"]')));
    await second.select('#order tr[data-id="M34"] .to', '4');
    // Court 4 holds #98, accepted and not begun: the page asks first, naming both.
    const asked = dialog(second, true);
    await second.click('#order tr[data-id="M34"] .assign');
    const question = await asked;
    if (!question.includes('#98') || !question.includes('#34')) fail(`the replacement asked: ${question}`);
    await until('court 4 offered #34 after #98', 10, async () => (await offer(four)).startsWith('下一场 #34 '));
    console.log('court 4 answered a number an hour ahead: the page numbered its next above it, and the court took it (asked first, naming #98 and #34)');

    // 改派: #34 moved from court 4 to court 9, which holds #39 accepted and unplayed (asked
    // first). Court 4's copy is taken back before court 9's goes out: never on two courts.
    const nine = boards.get(9);
    await second.select('.court[data-court="4"] .to', '9');
    const moveAsked = dialog(second, true);
    await second.click('.court[data-court="4"] .move');
    await moveAsked;
    await until('court 9 offered #34', 10, async () => (await offer(nine)).startsWith('下一场 #34 '));
    if ((await offer(four)) !== 'none') fail('court 4 still offers #34 after 改派');
    const keptFor4 = await new Promise((resolve) => {
      const seen = [];
      desk.on('message', (topic, payload) => { if (topic === 'badminton/courts/4/next') seen.push(payload.toString()); });
      desk.subscribe('badminton/courts/4/next', { qos: 1 }, () => setTimeout(() => resolve(seen), 500));
    });
    if (keptFor4.some((p) => p !== '')) fail(`court 4's assignment still kept after 改派: ${keptFor4}`);
    await second.click('.court[data-court="9"] .withdraw');
    await until('court 9 no longer offered #34', 10, async () => (await offer(nine)) === 'none');
    console.log('改派 of #34 from court 4 to court 9: court 4\'s copy withdrawn first, court 9 offered it; 撤回 takes it back');

    // What became of each match. Every court holds a match it accepted and has not begun: no row
    // gets a default court, and a court's unplayed match is replaced only when the referee says so.
    const rowOf = (id) => second.evaluate((rid) => {
      const row = document.querySelector(`#order tr[data-id="${rid}"]`);
      return row && { status: row.querySelector('.status').textContent, to: row.querySelector('.to').value, disabled: row.querySelector('.assign').disabled };
    }, id);
    await second.type('#typed', '50,男子单打,决赛,中国队,新甲,丹麦队,新乙,21');
    await second.click('#addTyped');
    await until('#50 in the order, 待指派 with no default court', 10, async () => {
      const r = await rowOf('M50');
      return r && r.status === '待指派' && r.to === '' && r.disabled;
    });
    await second.select('#order tr[data-id="M50"] .to', '7');
    const refused = dialog(second, false);
    await second.click('#order tr[data-id="M50"] .assign');
    const replaceQuestion = await refused;
    if (!replaceQuestion.includes('#37') || !replaceQuestion.includes('#50')) fail(`the replacement asked: ${replaceQuestion}`);
    await sleep(500);
    if ((await offer(boards.get(7))) !== 'none') fail('court 7 offered #50 though the referee said no');
    // Court 6 plays its match to the end: 已完成 with the games, never assignable again; court 6
    // becomes #50's default, takes it, and #36 stays 已完成.
    const six = boards.get(6);
    for (let g = 0; g < 2; ++g) {
      for (let i = 0; i < 21; ++i) await six.send('key A');
      await six.send('key J');
    }
    await until('#36 已完成 on court 6 with its games, 指派 off', 10, async () => {
      const r = await rowOf('M36');
      return r && r.status === '已完成 场地6 21-0 21-0' && r.disabled;
    });
    await second.evaluate(() => { delete document.querySelector('#order tr[data-id="M50"] .to').dataset.chosen; drawOrder(); });
    await until('court 6 the default for #50', 10, async () => (await rowOf('M50')).to === '6');
    await second.click('#order tr[data-id="M50"] .assign');
    await until('court 6 offered #50', 10, async () => (await offer(six)).startsWith('下一场 #50 '));
    await six.send('accept');
    await until('#50 in play on court 6, #36 still 已完成', 10, async () =>
      (await rowOf('M50')).status === '进行中 场地6 局 0:0 0:0' && (await rowOf('M36')).status === '已完成 场地6 21-0 21-0' && (await rowOf('M36')).disabled);
    await second.close();
    console.log('the order of play: #36 played on court 6 stays 已完成 with its games and is never assigned again; no default while every court holds an unplayed match; replacing one asks first, naming both');
    await desk.endAsync();

    if (process.env.DESK_SHOT) {
      const shot = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
      await until('the desk page again', 10, () => shot.evaluate(() => document.querySelectorAll('.court').length === 12));
      // Court 4 free again after its undo: #34 offered there, waiting for its operator.
      shot.on('dialog', (d) => d.accept());
      await shot.select('#order tr[data-id="M34"] .to', '4');
      await shot.click('#order tr[data-id="M34"] .assign');
      await until('#34 assigned', 5, () => shot.evaluate(() => document.querySelector('#order tr[data-id="M34"] .status').textContent === '已指派 场地4，待接受'));
      await sleep(500);
      await shot.screenshot({ path: process.env.DESK_SHOT });
    }
  }
} finally {
  await browser.close();
}
process.exit(process.exitCode || 0);

