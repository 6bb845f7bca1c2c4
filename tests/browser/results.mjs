// Every result reaches the desk exactly once: twelve real boards under the shipped access list,
// the desk page in headless Chromium, and each court's results.jsonl read as a user's file.
//   node results.mjs BOARD_HARNESS CHROMIUM PAGES_DIR SCREENS_FILE [--bench N]
// With --bench it prints the time from the deciding 下一局 on a board to the result on the desk
// page, median and 99th percentile.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import mqtt from 'mqtt';
import puppeteer from 'puppeteer-core';
import { Hall, fail, kDeskPassword, openDesk, percentile, sleep, until } from './hallsetup.mjs';

const [harnessPath, chromium, pagesDir, screensFile] = process.argv.slice(2, 6);
const benchAt = process.argv.indexOf('--bench');
const benchRuns = benchAt > 0 ? Number(process.argv[benchAt + 1] || 50) : 0;
const kCourts = 12;
// With --courts N (benchmark): courts 13 to N published by scoreboard-mqtt processes of their own.
const courtsAt = process.argv.indexOf('--courts');
const allCourts = courtsAt > 0 ? Number(process.argv[courtsAt + 1]) : kCourts;

const hall = new Hall(harnessPath, allCourts, screensFile);
await hall.startBroker();
const names = (c) => (c === 8 ? ['梁伟铿/王昶', '阿斯特鲁普/拉斯穆森'] : [`选手${c}甲`, `选手${c}乙`]);
for (let c = 1; c <= kCourts; ++c) {
  const [a, b] = names(c);
  hall.startBoard(c, { args: [`name1=${a}`, `name2=${b}`, 'Term1=中国队', 'Term2=丹麦队'] });
}
for (const b of hall.boards.values()) await hall.started(b);
const board = (c) => hall.boards.get(c);
if (allCourts > kCourts) {
  const template = await board(1).state();
  for (let c = kCourts + 1; c <= allCourts; ++c) hall.startPublisher(c, template);
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=1366,768'],
  defaultViewport: { width: 1366, height: 768 },
});
let page = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
await until(`${allCourts} courts on the desk page`, 20, () => page.evaluate((n) => document.querySelectorAll('.court').length === n, allCourts));

// Keys on a board: a game won by a side ("A" or "B"), then 下一局 (Ctrl+J).
async function keys(b, list) { for (const k of list) await b.send(`key ${k}`); }
const game = (side, points = 21) => Array(points).fill(side);
async function play(b, games) { for (const side of games) await keys(b, [...game(side), 'J']); }

// The desk's sheet for a court, by match id, as the page holds it.
async function desk(court) {
  const entries = await page.evaluate(() => [...results.entries()]);
  return new Map(entries.filter(([key]) => key.startsWith(`${court}/`)).map(([key, r]) => [key.slice(key.indexOf('/') + 1), r]));
}
// Exactly the court's log at the desk: the same matches, each result equal, no other.
async function deskEqualsLog(court, count) {
  await until(`court ${court}: the desk's results equal its log (${count})`, 15, async () => {
    const log = hall.log(court);
    const seen = await desk(court);
    return log.size === count && seen.size === count && [...log].every(([id, r]) => isDeepStrictEqual(seen.get(id), r));
  });
}

// An RFC 4180 reader, as a spreadsheet program reads the file.
function readCsv(text) {
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; ++i; }
    else field += c;
  }
  if (field || row.length) { row.push(field); rows.push(row); }
  return rows;
}

// The results sheet as 下载CSV saves it: its file and its rows, as a spreadsheet reads them.
let downloadsMade = 0;
async function downloadSheet(on) {
  const downloads = path.join(hall.work, `downloads${++downloadsMade}`);
  fs.mkdirSync(downloads);
  const cdp = await on.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await on.click('#showResults');
  await on.click('#downloadCsv');
  const file = await until('the CSV downloaded', 10, () => {
    const done = fs.readdirSync(downloads).filter((f) => f.endsWith('.csv'));
    return done.length ? path.join(downloads, done[0]) : null;
  });
  await on.click('#showPlay');
  const bytes = fs.readFileSync(file);
  if (bytes[0] !== 0xef || bytes[1] !== 0xbb || bytes[2] !== 0xbf) fail('the CSV has no BOM');
  return { file, rows: readCsv(bytes.subarray(3).toString('utf8')) };
}

try {
  if (benchRuns > 0) {
    // Court 10 at 21 : 0, 21 : 0 waiting for its deciding 下一局; Ctrl+Z takes it back each time.
    const b = board(10);
    await play(b, ['A']);
    await keys(b, game('A'));
    const times = [];
    for (let i = 0; i < benchRuns; ++i) {
      const t0 = performance.now();
      await b.send('key J');
      await page.waitForFunction(() => [...results.keys()].some((k) => k.startsWith('10/')), { polling: 'mutation', timeout: 5000 });
      times.push(performance.now() - t0);
      await b.send('key Z');
      await page.waitForFunction(() => ![...results.keys()].some((k) => k.startsWith('10/')), { polling: 'mutation', timeout: 5000 });
    }
    times.sort((x, y) => x - y);
    const at = (q) => percentile(times, q);
    console.log(`desk_result courts=${allCourts} n=${times.length} median_ms=${at(0.5).toFixed(1)} p99_ms=${at(0.99).toFixed(1)}`);
  } else {
    // Three matches from the desk, accepted and played to the end with the operators' keys.
    const deskClient = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: 'desk', password: kDeskPassword });
    for (const c of [7, 8, 9]) {
      const [a, b] = names(c);
      const assignment = { seq: 1, id: `M5${c}`, num: `5${c}`, event: c === 8 ? '男子双打' : '男子单打', round: '半决赛', format: 21,
        A: { team: '中国队', players: a.split('/') }, B: { team: '丹麦队', players: b.split('/') } };
      await deskClient.publishAsync(`badminton/courts/${c}/next`, JSON.stringify(assignment), { qos: 1, retain: true });
      await until(`court ${c} offered #5${c}`, 10, async () => (await board(c).send('offer'))[0] !== 'offer none');
      await board(c).send('accept');
    }
    await deskClient.endAsync();
    await play(board(7), ['A', 'A']);
    await play(board(8), ['B', 'A', 'B']);
    await play(board(9), ['A', 'B', 'A']);
    for (const c of [7, 8, 9]) {
      await deskEqualsLog(c, 1);
      const s = await board(c).state();
      const [r] = (await desk(c)).values();
      const games = s.finished.map((g) => [g.A, g.B]);
      if (!isDeepStrictEqual(r.games, games) || r.winner !== s.winner) fail(`court ${c}: desk ${JSON.stringify(r.games)} ${r.winner}, board ${JSON.stringify(games)} ${s.winner}`);
    }
    const all = await page.evaluate(() => results.size);
    if (all !== 3) fail(`the desk shows ${all} results, not 3`);
    console.log('3 matches on courts 7, 8, 9: 3 results at the desk, each its board\'s games and winner and its log\'s line');

    // The sheet downloaded as a spreadsheet program opens it.
    const { file, rows } = await downloadSheet(page);
    if (rows.length !== 4) fail(`the CSV has ${rows.length - 1} results, not 3`);
    if (rows[0].join(',') !== '场次,场地,项目,轮次,A方队名,A方选手,B方队名,B方选手,第1局A,第1局B,第2局A,第2局B,第3局A,第3局B,结果,结果代码,胜方,胜方代码,用时（分钟）,开始时间,结束时间,判罚') fail(`the CSV's header: ${rows[0]}`);
    const court8 = rows.find((r) => r[1] === '8');
    if (!court8 || !isDeepStrictEqual(court8.slice(0, 18), ['58', '8', '男子双打', '半决赛', '中国队', '梁伟铿/王昶', '丹麦队', '阿斯特鲁普/拉斯穆森',
      '0', '21', '21', '0', '0', '21', '', '0', '阿斯特鲁普/拉斯穆森', '2'])) fail(`court 8 in the CSV: ${court8}`);
    // The start and end as whole date-times, nothing a spreadsheet reads as a time of day alone.
    if (!/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(court8[19]) || !/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(court8[20]) || !/^\d+$/.test(court8[18])) fail(`court 8's times in the CSV: ${court8.slice(18, 21)}`);
    console.log(`the desk's CSV: a BOM, 3 rows, each game's points a column a side, codes, minutes, whole date-times, the Chinese names as played (${path.basename(file)})`);

    // 打印 of the results: landscape A4 as the page asks, every column, the heading with the
    // tournament typed, page numbers, the referee's signature line, none of the buttons.
    await page.click('#showResults');
    await page.$eval('#tournament', (e) => { e.value = '2026年全国羽毛球锦标赛'; e.dispatchEvent(new Event('input')); });
    const resultsPdf = path.join(hall.work, 'results.pdf');
    await page.pdf({ path: resultsPdf, preferCSSPageSize: true, printBackground: true });
    if (process.env.RESULTS_PDF) execFileSync('cp', [resultsPdf, process.env.RESULTS_PDF]); // to look at
    const pageSize = execFileSync('pdfinfo', [resultsPdf], { encoding: 'utf8' }).match(/Page size:\s+([\d.]+) x ([\d.]+)/);
    if (!pageSize || Math.round(Number(pageSize[1])) !== 842 || Math.round(Number(pageSize[2])) !== 595) fail(`the results are not printed on landscape A4: ${pageSize && pageSize[0]}`);
    const onPaper = execFileSync('pdftotext', ['-layout', resultsPdf, '-'], { encoding: 'utf8' });
    for (const word of ['2026年全国羽毛球锦标赛 成绩单', '裁判台：desk', '判罚', '结束时间', '梁伟铿/王昶', '第 1 页 / 共 1 页', '裁判长签名'])
      if (!onPaper.replace(/\s+/g, '').includes(word.replace(/\s+/g, ''))) fail(`the printed results do not say ${word}: …${onPaper.slice(-400)}`);
    for (const control of ['记分表', '计入', '移出', '下载CSV', '打印']) if (onPaper.includes(control)) fail(`the printed results show the button ${control}`);
    // Every word inside the paper's width: no column cut at the right edge.
    const boxes = execFileSync('pdftotext', ['-bbox', resultsPdf, '-'], { encoding: 'utf8' });
    const right = Math.max(...[...boxes.matchAll(/xMax="([\d.]+)"/g)].map((x) => Number(x[1])));
    if (right > 842 - 10 * 72 / 25.4 + 1) fail(`the printed results run past the right margin: ${right} pt`);
    console.log('the results printed: landscape A4, every column, headed, page numbers, a signature line, no buttons');

    // The referee corrects court 8's result (#58: its third game noted wrongly): the correction,
    // kept on the broker as the desk's, counts; court 8's stays in sight, struck through.
    const row58 = () => page.evaluate(() => [...document.querySelectorAll('#sheet tbody tr')].map((tr) => ({ gone: tr.classList.contains('gone'), cells: [...tr.children].map((td) => td.textContent) }))
      .filter((r) => r.cells[0] === '58'));
    await page.evaluate(() => [...document.querySelectorAll('#sheet tbody tr')].find((tr) => tr.children[0].textContent === '58').querySelector('button.correct').click());
    await page.evaluate(() => {
      document.getElementById('g3a').value = '21';
      document.getElementById('g3b').value = '19';
      document.getElementById('cWinner').value = 'A';
      document.getElementById('cReason').value = '第3局记分错误';
    });
    await page.click('#correct button[value="ok"]');
    await until('the correction on the sheet', 10, async () => (await row58()).length === 2);
    const [fixed, courts8] = (await row58()).sort((x, y) => Number(x.gone) - Number(y.gone));
    if (fixed.gone || fixed.cells[1] !== '8（裁判台更正）' || fixed.cells[10] !== '21-19' || fixed.cells[11] !== '更正：第3局记分错误' || fixed.cells[12] !== '梁伟铿/王昶')
      fail(`the corrected #58: ${JSON.stringify(fixed)}`);
    if (!courts8.gone || courts8.cells[1] !== '8' || !courts8.cells[16].startsWith('已由裁判台更正：第3局记分错误')) fail(`court 8's own #58: ${JSON.stringify(courts8)}`);
    const csv58 = (await downloadSheet(page)).rows.filter((r) => r[0] === '58');
    if (csv58.length !== 1 || csv58[0][12] !== '21' || csv58[0][13] !== '19' || !csv58[0][14].includes('更正：第3局记分错误') || csv58[0][16] !== '梁伟铿/王昶')
      fail(`#58 in the CSV after the correction: ${JSON.stringify(csv58)}`);
    // A court's user cannot write the desk's topic (the broker drops it), and a "correction" in a
    // court's own result corrects nothing.
    const court3 = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: '3', password: 'court-3-pw' });
    const forged = JSON.stringify({ id: 'M58', num: '58', games: [[0, 21], [0, 21]], winner: 'B', status: 'played', A: { team: '中国队', players: ['梁伟铿', '王昶'] },
      B: { team: '丹麦队', players: ['阿斯特鲁普', '拉斯穆森'] }, correction: { court: '8', reason: '伪造' } });
    await court3.publishAsync('badminton/results/desk/M58', forged, { qos: 1, retain: true });
    await court3.publishAsync('badminton/results/3/M58', forged, { qos: 1, retain: true });
    await until('court 3\'s forgery seen as its own result', 10, () => page.evaluate(() => results.has('3/M58')));
    await sleep(300);
    const after = await row58();
    const standing = after.find((r) => !r.gone);
    if (!standing || standing.cells[10] !== '21-19' || standing.cells[11] !== '更正：第3局记分错误' || after.some((r) => r.cells.join('').includes('伪造') && !r.gone))
      fail(`a court's forged correction changed #58: ${JSON.stringify(after)}`);
    if ((await page.evaluate(() => JSON.parse(JSON.stringify(results.get('desk/M58'))).correction.reason)) !== '第3局记分错误') fail('the desk\'s correction was replaced by a court');
    await court3.publishAsync('badminton/results/3/M58', '', { qos: 1, retain: true });
    await court3.endAsync();
    // Taken back (撤销 in the order's row does the same): court 8's result counts again.
    await page.evaluate(() => publishDeskResult('M58', ''));
    await until('the correction taken back', 10, () => page.evaluate(() => !results.has('desk/M58') && !results.has('3/M58')));
    await page.click('#showResults');
    console.log('the referee\'s correction of #58 counts on the sheet and in the CSV, court 8\'s result struck through; a court\'s forged correction changes nothing');

    // 记分表 on court 8's result: the same sheet as the court prints, from the browser; each
    // game's rally scores in order, printed to PDF and read back.
    await page.click('#showResults');
    const opened = new Promise((resolve) => browser.once('targetcreated', (t) => resolve(t.page())));
    await page.evaluate(() => {
      // The browser's print dialog stands aside: the test prints the window to PDF itself.
      const open = window.open;
      window.open = (...args) => { const w = open.apply(window, args); if (w) w.print = () => {}; return w; };
      [...document.querySelectorAll('#sheet tbody tr')].find((tr) => tr.textContent.includes('梁伟铿/王昶'))
        .querySelector('button.scoreSheet').click();
      window.open = open;
    });
    const sheetPage = await opened;
    await sheetPage.waitForFunction(() => document.querySelectorAll('table.game').length === 3, { timeout: 5000 })
      .catch(() => fail('the desk\'s 记分表 has not three games'));
    const logged = [...hall.log(8).values()][0];
    const grids = await sheetPage.evaluate(() => [...document.querySelectorAll('table.game')].map((t) => {
      const rows = [...t.rows].slice(0, -1).map((tr) => [...tr.cells].slice(1).map((td) => td.textContent));
      return rows[0].map((_, c) => rows.map((r) => r[c]).find((x) => /^\d+$/.test(x))).filter(Boolean).map(Number);
    }));
    logged.rallies.forEach((g, i) => {
      let a = 0, b = 0;
      const want = [...g.winners].map((w) => (w === 'A' ? ++a : ++b));
      if (!isDeepStrictEqual(grids[i], want)) fail(`the desk's 记分表, game ${i + 1}: ${grids[i]} for ${want}`);
    });
    // Cell for cell the grid the court laid out in its result, as its own sheet draws it.
    const gridCells = await sheetPage.evaluate(() => [...document.querySelectorAll('table.game')].map((t) =>
      [...t.rows].flatMap((tr, r) => [...tr.cells].slice(1).map((td, c) => (td.textContent ? `${r}:${c}:${td.textContent}` : '')).filter(Boolean)).sort()));
    logged.rallies.forEach((g, i) => {
      const ids = ['A1', 'A2', 'B1', 'B2'];
      const want = g.sheet.cells.map(([c, row, text]) => `${row === '' ? ids.length : ids.indexOf(row)}:${c}:${text}`).sort();
      if (!isDeepStrictEqual(gridCells[i], want)) fail(`the desk's 记分表, game ${i + 1}, is not the court's grid: ${gridCells[i]} for ${want}`);
    });
    const pdf = path.join(hall.work, 'sheet58.pdf');
    await sheetPage.pdf({ path: pdf, landscape: true, format: 'A4', printBackground: true });
    const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const word of ['羽毛球比赛记分表', '梁伟铿', '拉斯穆森', '0-21', '21-0', '胜方', '裁判长签名']) if (!printed.includes(word)) fail(`the desk's 记分表 PDF does not say ${word}`);
    await sheetPage.close();
    // The desk draws the grid the result carries, never one it works out itself: a score and a
    // box altered in the grid are what its sheet shows.
    const key8 = await page.evaluate(() => [...results.keys()].find((k) => results.get(k).num === '58'));
    const original = await page.evaluate((key) => results.get(key), key8);
    const reopened = new Promise((resolve) => browser.once('targetcreated', (t) => resolve(t.page())));
    await page.evaluate((key) => {
      const r = structuredClone(results.get(key));
      r.rallies[0].sheet.cells = r.rallies[0].sheet.cells.map((c) => (c[0] === 3 && c[1] !== '' ? [3, c[1], '99'] : c));
      r.rallies[0].sheet.boxed = [5];
      results.set(key, r);
      const open = window.open;
      window.open = (...args) => { const w = open.apply(window, args); if (w) w.print = () => {}; return w; };
      openScoreSheet(key);
      window.open = open;
    }, key8);
    const doctored = await reopened;
    await doctored.waitForFunction(() => document.querySelectorAll('table.game').length === 3, { timeout: 5000 })
      .catch(() => fail('the altered 记分表 did not open'));
    const altered = await doctored.evaluate(() => {
      const t = document.querySelector('table.game');
      return { column3: [...t.rows].map((tr) => tr.cells[4].textContent).join(''),
        boxed: [...t.rows[0].cells].findIndex((td) => td.classList.contains('deuce')) };
    });
    if (altered.column3 !== '99' || altered.boxed !== 6) fail(`the desk's 记分表 does not follow the grid it was given: ${JSON.stringify(altered)}`);
    await doctored.close();
    await page.evaluate((key, r) => results.set(key, r), key8, original);
    await page.click('#showPlay');
    console.log('记分表 at the desk for court 8\'s doubles: each game\'s rally scores in the next server\'s row, in order, printed to PDF');
    if (process.env.RESULTS_SHOT) {
      await page.click('#showResults');
      await page.screenshot({ path: process.env.RESULTS_SHOT });
      await page.click('#showPlay');
    }

    // The paths a result can take, one court each; every row ends with the desk equal to the log.
    const rowsTable = [
      ['broker up', 1, 1, async (b) => play(b, ['A', 'A'])],
      ['broker down while the last game is recorded, then back', 2, 1, async (b) => {
        await play(b, ['A']);
        await keys(b, game('A', 20));
        await hall.stopBroker();
        await keys(b, ['A', 'J']);
        await sleep(500);
        await hall.startBroker();
      }],
      ['board killed right after the deciding 下一局, started again', 3, 1, async (b) => {
        await play(b, ['B']);
        await keys(b, [...game('B'), 'J']);
        await hall.end(b, 'SIGKILL');
        const again = hall.startBoard(3, { args: names(3).map((n, i) => `name${i + 1}=${n}`) });
        await hall.started(again);
      }],
      ['the deciding 下一局 undone, recorded again with another score', 4, 1, async (b) => {
        await play(b, ['A', 'A']);
        await deskEqualsLog(4, 1);
        await keys(b, ['Z']);
        await deskEqualsLog(4, 0);
        await b.send('run A-1分');
        await keys(b, ['B', 'A', 'J']);
      }],
      ['the deciding 下一局 undone and not recorded again', 5, 0, async (b) => {
        await play(b, ['A', 'A']);
        await deskEqualsLog(5, 1);
        await keys(b, ['Z']);
      }],
      ['two matches in a row', 6, 2, async (b) => {
        await play(b, ['A', 'A']);
        await sleep(1100); // a court's own match ids are its first point's second
        await b.send('run 重置');
        await play(b, ['B', 'B']);
      }],
    ];
    for (const [what, court, count, run] of rowsTable) {
      await run(board(court));
      await deskEqualsLog(court, count);
      console.log(`${what}: court ${court}, ${count} result(s) at the desk, equal to its log`);
    }
    const court4 = [...(await desk(4)).values()][0];
    if (!isDeepStrictEqual(court4.games, [[21, 0], [21, 1]])) fail(`court 4's result is ${JSON.stringify(court4.games)}`);
    // The desk's sheet keeps a trace of the first result, and says what replaced it.
    const replaced = await page.evaluate(() => [...document.querySelectorAll('#others tbody tr.gone')].map((tr) => tr.textContent).join('|'));
    if (!/21-0.*21-0.*已撤回 \d\d:\d\d:\d\d，由 21-0 21-1 取代/.test(replaced)) fail(`court 4's first result is not struck through with what replaced it: ${replaced}`);

    // The other ways a match ends, each at the desk once with its status, and an undo takes it
    // back: a retirement at court 10 in its second game, a walkover the desk records itself.
    const ten = board(10);
    await keys(ten, [...game('A'), 'J', 'A', 'A', 'B']);
    await ten.send('run B方 退赛');
    await deskEqualsLog(10, 1);
    const retired = [...(await desk(10)).values()][0];
    if (retired.status !== 'retired' || retired.winner !== 'A' || !isDeepStrictEqual(retired.games, [[21, 0], [2, 1]])) fail(`court 10's retirement reads ${JSON.stringify(retired)}`);
    await page.type('#typed', '60,男子单打,第一轮,中国队,甲六十,丹麦队,乙六十,21');
    await page.click('#addTyped');
    await until('#60 in the order', 10, () => page.evaluate(() => !!document.querySelector('#order tr[data-id="M60"]')));
    const asked = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.message()); await d.accept(); }));
    await page.select('#order tr[data-id="M60"] .absent', 'B');
    if (await asked !== '确认 乙六十 弃权？') fail(`the walkover was asked as: ${await asked}`);
    await until('#60 已完成 at the desk, no longer to assign', 10, () => page.evaluate(() => {
      const row = document.querySelector('#order tr[data-id="M60"]');
      return results.has('desk/M60') && row.querySelector('.status').textContent === '已完成 裁判台 乙六十 弃权' && row.querySelector('.assign').disabled;
    }));
    // Court 10's own match (no number from the desk) stands apart, out of the CSV, until the
    // referee counts it.
    const apart = () => page.evaluate(() => [...document.querySelectorAll('#others tbody tr:not(.gone)')].map((tr) => tr.textContent).join('|'));
    await until('court 10\'s own match listed apart', 10, async () => (await apart()).includes('选手10乙 退赛'));
    await page.click('#showResults');
    await page.evaluate(() => [...document.querySelectorAll('#others tbody tr')].find((tr) => tr.textContent.includes('选手10乙 退赛')).querySelector('button.include').click());
    await until('court 10\'s match counted', 10, async () => !(await apart()).includes('选手10乙 退赛'));
    await page.click('#showPlay');
    const ended = await downloadSheet(page);
    const header = ended.rows[0];
    const cell = (row, name) => row[header.indexOf(name)];
    const walkovers = ended.rows.filter((r) => r[0] === '60');
    const retirements = ended.rows.filter((r) => r[1] === '10');
    if (walkovers.length !== 1 || cell(walkovers[0], '场地') !== '裁判台' || cell(walkovers[0], '结果') !== '乙六十 弃权' || cell(walkovers[0], '胜方') !== '甲六十'
      || cell(walkovers[0], '结果代码') !== '1') fail(`the walkover in the CSV: ${JSON.stringify(walkovers)}`);
    if (retirements.length !== 1 || cell(retirements[0], '结果') !== '选手10乙 退赛' || cell(retirements[0], '第2局A') !== '2' || cell(retirements[0], '第2局B') !== '1'
      || cell(retirements[0], '结果代码') !== '2') fail(`the retirement in the CSV: ${JSON.stringify(retirements)}`);
    await keys(ten, ['Z']);
    await deskEqualsLog(10, 0);
    await page.click('#order tr[data-id="M60"] .undoDesk');
    await until('#60 待指派 again', 10, () => page.evaluate(() => !results.has('desk/M60') &&
      document.querySelector('#order tr[data-id="M60"] .status').textContent === '待指派'));
    // Both stay on the sheet, struck through, saying when they were taken back.
    const struck = await page.evaluate(() => [...document.querySelectorAll('#sheet tbody tr.gone')].map((tr) => tr.textContent).join('|'));
    if (!/乙六十 弃权.*已撤回 \d\d:\d\d:\d\d/.test(struck) || !/选手10乙 退赛.*已撤回 \d\d:\d\d:\d\d/.test(struck)) fail(`the struck lines: ${struck}`);
    console.log('a retirement at court 10 and a walkover recorded at the desk: each once in 成绩 and the CSV with its status (court 10\'s own match only once counted); Ctrl+Z and 撤销 take them back, struck through on the sheet');

    // The broker started again with nothing kept: the boards publish every result again from
    // their logs, and a desk page opened now sees them all.
    await hall.stopBroker();
    await hall.startBroker({ persistence: false });
    await page.close();
    page = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
    const counts = { 1: 1, 2: 1, 3: 1, 4: 1, 5: 0, 6: 2, 7: 1, 8: 1, 9: 1 };
    for (const [court, count] of Object.entries(counts)) await deskEqualsLog(court, count);
    const total = await page.evaluate(() => results.size);
    if (total !== 9) fail(`after the broker lost everything the desk shows ${total} results, not 9`);
    console.log('the broker started again without persistence: all 9 results back at the desk from the boards\' logs');

    // More of the day than the broker queues for one subscriber (max_queued_messages 1000): 1,500
    // retained results from three courts, and a desk page opened afterwards holds every one.
    const day = [];
    for (const c of [10, 11, 12]) {
      const court = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: String(c), password: `court-${c}-pw` });
      const sent = [];
      for (let i = 0; i < 500; ++i) {
        const id = `D${c}-${i}`;
        day.push([c, id]);
        sent.push(court.publishAsync(`badminton/results/${c}/${id}`, JSON.stringify({ id, num: String(1000 + i), court: String(c),
          A: { team: '中国队', players: [`甲${i}`] }, B: { team: '丹麦队', players: [`乙${i}`] }, games: [[21, 15], [21, 19]], winner: 'A',
          format: 21, durationSeconds: i === 0 ? 75 * 60 + 30 : 1800, ended: new Date().toISOString() }), { qos: 1, retain: true }));
      }
      await Promise.all(sent);
      await court.endAsync();
    }
    await page.close();
    page = await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html'));
    await until('a fresh desk page holds all 1,509 results', 20, () => page.evaluate(() => results.size === 1509));
    const { rows: dayRows } = await downloadSheet(page);
    // The courts' own matches (1 to 6) stand apart from the tournament's, out of the CSV.
    if (dayRows.length !== 1504) fail(`the day's CSV has ${dayRows.length - 1} results, not the tournament's 1,503`);
    // The time on court in minutes, a number a spreadsheet adds up (never "1:15:30", a time of day).
    const minutes = dayRows[0].indexOf('用时（分钟）');
    const long = dayRows.find((r) => r[0] === '1000' && r[1] === '10');
    if (!long || long[minutes] !== '76' || dayRows.find((r) => r[0] === '1001')[minutes] !== '30') fail(`the day's CSV says ${long && long[minutes]} for 75 minutes 30 seconds`);
    console.log('1,500 retained results from three courts, more than the broker queues: a desk page opened afterwards holds all 1,509 and downloads the tournament\'s 1,503');
    // Taken off the broker again, so the rows below start from the nine matches played: live,
    // 100 at a time, each batch taken by the page before the next (the broker's queue again).
    for (const c of [10, 11, 12]) {
      const court = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: String(c), password: `court-${c}-pw` });
      const ids = day.filter(([at]) => at === c).map(([, id]) => id);
      for (let i = 0; i < ids.length; i += 100) {
        await Promise.all(ids.slice(i, i + 100).map((id) => court.publishAsync(`badminton/results/${c}/${id}`, '', { qos: 1, retain: true })));
        await until(`court ${c}'s results withdrawn to ${i + 100}`, 20, () => page.evaluate((gone) => gone.every((id) => !results.has(id)),
          ids.slice(i, i + 100).map((id) => `${c}/${id}`)));
      }
      await court.endAsync();
    }
    await until('the day\'s 1,500 withdrawn from the page', 20, () => page.evaluate(() => results.size === 9));

    // A board's user sending what a hostile board would, on its own court's results: the page
    // skips what it cannot use, draws names as text, keeps its bound, and goes on.
    const hostile = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: '12', password: 'court-12-pw' });
    const title = await page.title();
    const markup = '<img src=x onerror="document.title=1">';
    const table = [
      ['not JSON', '12/H1', '{"id":'],
      ['an array', '12/H2', '[1, 2, 3]'],
      ['markup in every text, fields of the wrong kinds', '12/H3', JSON.stringify({ id: 'H3', num: markup, court: '12',
        A: { team: '<b>甲</b>', players: ['<script>document.title=2</script>', 7, null] }, B: 'nobody',
        games: 'none', winner: 'constructor', durationSeconds: 1e300, ended: 'yesterday' })],
      ['games of the wrong kinds', '12/H4', JSON.stringify({ id: 'H4', games: [[1e9, 'x'], null, {}], winner: ['A'] })],
      ['another court\'s results (the access list)', '11/H6', JSON.stringify({ id: 'H6', num: '伪造' })],
    ];
    for (const [, topic, payload] of table) await hostile.publishAsync(`badminton/results/${topic}`, payload, { qos: 1, retain: true });
    // Over the broker's 64 KiB: the broker drops the packet and the connection that sent it.
    const oversize = await mqtt.connectAsync(`mqtt://127.0.0.1:${hall.tcpPort}`, { username: '12', password: 'court-12-pw', reconnectPeriod: 0 });
    oversize.on('error', () => {});
    oversize.publish('badminton/results/12/H5', JSON.stringify({ id: 'H5', pad: 'x'.repeat(70 * 1024) }), { qos: 1, retain: true });
    await sleep(500);
    oversize.end(true);
    table.push(['over the broker\'s 64 KiB']);
    await until('the hostile rows that may arrive shown', 10, () => page.evaluate(() => results.has('12/H3') && results.has('12/H4')));
    const seen = await page.evaluate(() => [...results.keys()].filter((k) => /H\d$/.test(k)).sort().join(','));
    if (seen !== '12/H3,12/H4') fail(`hostile results kept: ${seen}`);
    const drawn = await page.evaluate(() => ({
      images: document.querySelectorAll('#sheet img, #sheet script, #sheet b').length,
      text: document.querySelector('#sheet tbody').textContent,
    }));
    if (drawn.images !== 0 || !drawn.text.includes(markup) || (await page.title()) !== title) fail('markup in a result was drawn as markup');

    // One bad field from one court blanks nothing: values whose toString is no function, in a
    // result, a state and a reply; the sheet, the cards and 下载CSV go on, and the court is named.
    const poison = { toString: 1 };
    await hostile.publishAsync('badminton/results/12/X1', JSON.stringify({ id: 'X1', num: '71', games: poison, durationSeconds: poison, winner: 'A',
      A: { team: poison, players: [poison, '甲'] }, ended: poison, status: poison, cards: [{ to: poison, card: poison, game: poison, score: poison }] }), { qos: 1, retain: true });
    // On a match of the order of play (lost with the broker's restart above, so typed again):
    // its row still says where it stands.
    await page.type('#typed', '60,男子单打,第一轮,中国队,甲六十,丹麦队,乙六十,21');
    await page.click('#addTyped');
    await until('#60 in the order again', 10, () => page.evaluate(() => !!document.querySelector('#order tr[data-id="M60"]')));
    await hostile.publishAsync('badminton/results/12/M60', JSON.stringify({ id: 'M60', num: '60', status: poison, winner: 'B', cards: poison }), { qos: 1, retain: true });
    await hostile.publishAsync('badminton/courts/12/state', JSON.stringify({ phase: 'playing', points: { A: poison, B: poison }, games: poison,
      names: { A: poison }, match: { num: poison } }), { qos: 1, retain: true });
    await hostile.publishAsync('badminton/courts/12/reply', JSON.stringify({ id: 'X', seq: 5, status: poison, reason: poison }), { qos: 1, retain: true });
    // Court 12 writes a result on court 4's sheet in its payload; the topic is court 12's.
    await hostile.publishAsync('badminton/results/12/M37', JSON.stringify({ id: 'M37', num: '37', court: '4', winner: 'A', games: [[21, 0], [21, 0]],
      A: { team: '假队', players: ['假冠军'] }, B: { team: '丹麦队', players: ['安赛龙'] } }), { qos: 1, retain: true });
    // Names a spreadsheet would run as formulas; the court's console writes its sheet by the same
    // rule (core/tests/tst_results.cpp).
    const formulas = ['=HYPERLINK("http://x","y")', "+cmd|' /C calc'!A0", '@SUM(1)', '-2+3', '\t=1'];
    await hostile.publishAsync('badminton/results/12/X2', JSON.stringify({ id: 'X2', num: formulas[0], event: formulas[1], round: formulas[2],
      A: { team: formulas[3], players: [formulas[4]] }, B: { team: formulas[0], players: [formulas[1]] }, winner: 'B', games: [[0, 21], [0, 21]] }), { qos: 1, retain: true });
    for (const later of [false, true]) {
      // The page open all along, then one opened afterwards.
      const on = later ? await openDesk(browser, hall.pageUrl(pagesDir, 'desk.html')) : page;
      await on.bringToFront(); // a page in the background draws nothing
      await until('the bad messages taken', 10, () => on.evaluate(() => results.has('12/X1') && results.has('12/X2') && results.has('12/M37') && results.has('12/M60')));
      // Court 12 was never given #60: its result is drawn as a conflict, not as played.
      await until('#60 still drawn in the order', 10, () => on.evaluate(() => document.querySelector('#order tr[data-id="M60"] .status')?.textContent === '待指派　冲突：场地12 报告此场（未计入）'));
      // The page opened afterwards reads court after court: all of them, as the first holds them.
      const expected = await page.evaluate(() => results.size);
      const drawnRows = '#sheet tbody tr:not(.gone), #others tbody tr:not(.gone)';
      await until('every result drawn on the sheet', 10, () => on.evaluate((n, sel) => results.size === n && document.querySelectorAll(sel).length === n, expected, drawnRows));
      await until('court 12 named for its bad messages', 10, () => on.evaluate(() => document.getElementById('skipped').textContent.includes('场地12')));
      const sheet = await on.evaluate((sel) => ({
        rows: document.querySelectorAll(sel).length,
        counted: document.querySelectorAll('#sheet tbody tr:not(.gone)').length,
        size: results.size,
        courts: document.querySelectorAll('.court .now').length,
        forged: [...document.querySelectorAll('#sheet tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent)).find((r) => r.includes('假冠军')),
      }), drawnRows);
      if (sheet.rows !== sheet.size) fail(`the sheet shows ${sheet.rows} of ${sheet.size} results`);
      const named = await on.evaluate(() => document.getElementById('skipped').textContent);
      if (!named.includes('场地12')) fail(`the page does not name court 12 for its bad messages: "${named}"`);
      if (!sheet.forged || sheet.forged[1] !== '12') fail(`court 12's payload put its result on court ${sheet.forged && sheet.forged[1]}`);
      const { rows: csvRows } = await downloadSheet(on);
      if (csvRows.length !== sheet.counted + 1) fail(`下载CSV wrote ${csvRows.length - 1} of the ${sheet.counted} counted results`);
      const x2 = csvRows.find((r) => r.includes("'=HYPERLINK(\"http://x\",\"y\")"));
      const want = ["'=HYPERLINK(\"http://x\",\"y\")", "'+cmd|' /C calc'!A0", "'@SUM(1)", "'-2+3", "'\t=1"];
      if (!x2 || !want.every((w) => x2.includes(w)) || x2.some((cell) => /^[=+\-@\t\r]/.test(cell))) fail(`formulas in the CSV: ${JSON.stringify(x2)}`);
      if (later) await on.close();
    }
    await page.bringToFront();
    console.log('values whose toString is no function in a result, a state and a reply: every row, card and 下载CSV still there');
    console.log('court 12 saying court 4 in its payload: shown on court 12, the topic\'s');
    console.log('names starting =, +, -, @ or a tab: each cell in 下载CSV behind an apostrophe');
    for (const id of ['X1', 'X2', 'M37', 'M60']) await hostile.publishAsync(`badminton/results/12/${id}`, '', { qos: 1, retain: true });
    await until('the bad results withdrawn', 10, () => page.evaluate(() => !results.has('12/X1') && !results.has('12/M37')));
    // A flood of results: the page keeps its bound of 2,000. Sent 100 at a time, each batch
    // taken by the page before the next: the broker queues at most 1,000 messages for a slow
    // reader and drops the rest, which is the broker's bound, not the page's.
    const before = await page.evaluate(() => results.size);
    for (let batch = 0; batch < 21; ++batch) {
      await Promise.all(Array.from({ length: 100 }, (_, k) => batch * 100 + k).map((i) =>
        hostile.publishAsync(`badminton/results/12/F${i}`, JSON.stringify({ id: `F${i}`, num: String(i) }), { qos: 1, retain: true })));
      const want = Math.min(2000, before + (batch + 1) * 100);
      await until(`the flood's batch ${batch + 1} taken`, 30, () => page.evaluate((n) => results.size >= n, want));
    }
    await sleep(500);
    const kept = await page.evaluate(() => results.size);
    if (kept !== 2000) fail(`the page keeps ${kept} results, not at most 2,000`);
    for (const c of [7, 8, 9]) {
      const log = hall.log(c);
      const at = await desk(c);
      if (![...log].every(([id, r]) => isDeepStrictEqual(at.get(id), r))) fail(`court ${c}'s result lost in the flood`);
    }
    await hostile.endAsync();
    for (const [what] of table) console.log(`hostile result (${what}): skipped or drawn as text, the page going on`);
    console.log('a flood of 2,100 results: the page keeps 2,000, the courts\' results among them');
  }
} finally {
  await browser.close();
}
process.exit(process.exitCode || 0);
