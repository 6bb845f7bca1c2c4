// The whole hall: twelve real boards (offscreen, each its own config.ini and court) publishing
// to Debian's Mosquitto, started here on free loopback ports, a subscriber and the hall page in
// headless Chromium.
//   node hall.mjs BOARD_HARNESS CHROMIUM PAGES_DIR [--bench N]
// With --bench it prints the time from a point on a board to the hall page's tile updated,
// median and 99th percentile, instead of checking.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import mqtt from 'mqtt';
import puppeteer from 'puppeteer-core';
import { Board } from './board.mjs';
import { fail, freePort, listening, otherCourt, percentile, sleep, startPublisher, until } from './hallsetup.mjs';

const [harnessPath, chromium, pagesDir] = process.argv.slice(2, 5);
const benchAt = process.argv.indexOf('--bench');
const benchRuns = benchAt > 0 ? Number(process.argv[benchAt + 1] || 200) : 0;
const kCourts = 12;
// With --courts N (benchmark): courts 13 to N published by scoreboard-mqtt processes of their own.
const courtsAt = process.argv.indexOf('--courts');
const allCourts = courtsAt > 0 ? Number(process.argv[courtsAt + 1]) : kCourts;

// The broker, on free ports: MQTT over TCP for the boards, over WebSocket for the page.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'hall-'));
let tcpPort = 0;
let wsPort = 0;
// The shipped configuration, on this test's ports and folder. Started as root, Mosquitto runs as
// its own user, which must be able to write its store.
const store = path.join(work, 'store');
fs.mkdirSync(store);
fs.chmodSync(work, 0o755);
fs.chmodSync(store, 0o777);
const shipped = fs.readFileSync(new URL('../../packaging/mosquitto-hall.conf', import.meta.url), 'utf8');
function writeConfig() {
  fs.writeFileSync(path.join(work, 'mosquitto.conf'), shipped
    .replace(/^listener 1883$/m, `listener ${tcpPort} 127.0.0.1`)
    .replace(/^listener 9001$/m, `listener ${wsPort} 127.0.0.1`)
    // The boards here publish without users: who may publish is broker_acl_test.sh's.
    .replace(/^(password_file|acl_file) .*$/gm, '')
    // As Debian's own mosquitto.conf keeps the store, beside the hall's.
    + `\npersistence true\npersistence_location ${store}/\n`);
}
let broker = null;
const mosquittoPath = process.env.MOSQUITTO || (fs.existsSync('/usr/sbin/mosquitto') ? '/usr/sbin/mosquitto' : 'mosquitto');
// The first start picks its ports, and tries others if they were taken before the broker got
// them; a restart keeps the boards' port.
async function startBroker() {
  for (let attempt = 0; attempt < 5; ++attempt) {
    if (!tcpPort || attempt > 0) { tcpPort = await freePort(); wsPort = await freePort(); writeConfig(); }
    broker = spawn(mosquittoPath, ['-c', path.join(work, 'mosquitto.conf')], { stdio: 'ignore' });
    if (await listening(broker, tcpPort, 10)) return;
    if (boards.length > 0) break; // the boards know this port: no other will do
  }
  fail('the broker does not listen');
}
function stopBroker() {
  return new Promise((r) => { broker.once('exit', r); broker.kill('SIGTERM'); });
}

// A board of the hall: its own config.ini and court, publishing to the broker.
// Court 11 plays doubles with long names.
const kDoublesA = '阿克塞尔森·维克托/安东森·安德斯';
const courtBoard = (court) => Object.assign(new Board(harnessPath, ['off', `Court=${court}`,
  'BrokerHost=127.0.0.1', `BrokerPort=${tcpPort}`, `name1=${court === 11 ? kDoublesA : `选手${court}A`}`,
  `name2=选手${court}B`]), { court: String(court) });
const tileText = (page, court, sel) => page.evaluate((c, s) => {
  const t = document.querySelector(`.tile[data-court="${c}"]`);
  return t ? t.querySelector(s).textContent : null;
}, court, sel);

// Everything retained on the broker now, by topic, as a subscriber that connects now gets it.
async function retained() {
  const client = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { reconnectPeriod: 0 });
  const seen = new Map();
  // Only what came at QoS 1, as the boards publish it: a state sent at QoS 0 could be lost.
  client.on('message', (topic, payload, packet) => { if (packet.retain && packet.qos === 1) seen.set(topic, payload.toString()); });
  await client.subscribeAsync('badminton/courts/#', { qos: 1 });
  await sleep(500);
  await client.endAsync();
  return seen;
}

// Each live board's retained state equals what the board holds.
async function statesMatch(boards) {
  const seen = await retained();
  for (const b of boards) {
    const payload = seen.get(`badminton/courts/${b.court}/state`);
    // The time on court runs between changes: the hall runs it on, so it is not compared.
    const untimed = (s) => ({ ...s, elapsedSeconds: undefined });
    if (!payload || !isDeepStrictEqual(untimed(JSON.parse(payload)), untimed(await b.state()))) return false;
    if (seen.get(`badminton/courts/${b.court}/online`) !== '1') return false;
  }
  return true;
}

const boards = [];
await startBroker();
for (let c = 1; c <= kCourts; ++c) boards.push(courtBoard(c));
process.on('exit', () => {
  boards.forEach((b) => b.kill());
  if (broker && broker.pid > 0 && broker.exitCode === null) broker.kill('SIGKILL');
  fs.rmSync(work, { recursive: true, force: true });
});
for (const b of boards) {
  const hello = await b.next();
  if (hello !== 'ready') fail(`board ${b.court} did not start: ${hello}`);
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--window-size=1920,1080'],
  defaultViewport: { width: 1920, height: 1080 },
});
const pageUrl = `file://${path.resolve(pagesDir, 'hall.html')}#ws://127.0.0.1:${wsPort}`;
const tilePoints = (page, court) => page.evaluate((c) => {
  const t = document.querySelector(`.tile[data-court="${c}"]`);
  return t ? [t.querySelector('.side-A .points').textContent, t.querySelector('.side-B .points').textContent].join(':') : null;
}, court);

try {
  if (benchRuns > 0) {
    const template = await boards[0].state();
    for (let c = kCourts + 1; c <= allCourts; ++c) startPublisher(harnessPath, { port: tcpPort, court: c, state: otherCourt(template, c) });
    const page = await browser.newPage();
    await page.goto(pageUrl);
    await until(`${allCourts} tiles`, 20, () => page.evaluate((n) => document.querySelectorAll('.tile').length === n, allCourts));
    const court7 = boards[6];
    const times = [];
    for (let i = 0; i < benchRuns; ++i) {
      const key = i % 2 === 0 ? 'key A' : 'undo'; // 0 : 0 and 1 : 0 in turn, never a game's end
      const before = await tilePoints(page, '7');
      const t0 = performance.now();
      await court7.send(key);
      await page.waitForFunction((c, b) => {
        const t = document.querySelector(`.tile[data-court="${c}"]`);
        return [t.querySelector('.side-A .points').textContent, t.querySelector('.side-B .points').textContent].join(':') !== b;
      }, { polling: 'mutation', timeout: 5000 }, '7', before);
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    const at = (q) => percentile(times, q);
    console.log(`hall_tile courts=${allCourts} n=${times.length} median_ms=${at(0.5).toFixed(1)} p99_ms=${at(0.99).toFixed(1)}`);
    // The page as the lobby reads it: every tile on the screen, the smallest points, the
    // smallest name, and how many names are smaller than their team's.
    const layout = await page.evaluate(() => {
      const tiles = [...document.querySelectorAll('.tile')];
      const px = (e) => parseFloat(getComputedStyle(e).fontSize);
      const inside = tiles.every((t) => { const r = t.getBoundingClientRect(); return r.bottom <= innerHeight && r.right <= innerWidth; });
      // Court 11's long doubles names really do not fit, and shrink.
      const sides = tiles.filter((t) => t.dataset.court !== '11').flatMap((t) => ['A', 'B'].map((side) => ({ name: px(t.querySelector(`.side-${side} .name`)), team: px(t.querySelector(`.side-${side} .team`)) })));
      return { inside: inside && document.documentElement.scrollHeight <= innerHeight,
        points: Math.min(...tiles.map((t) => px(t.querySelector('.points')))), names: Math.min(...sides.map((x) => x.name)),
        under: sides.filter((x) => x.name < x.team).length };
    });
    console.log(`hall_layout courts=${allCourts} fits=${layout.inside ? 1 : 0} points_px=${layout.points} names_px=${layout.names} names_under_team=${layout.under}`);
    if (process.env.HALL_SHOT40) await page.screenshot({ path: process.env.HALL_SHOT40 });
  } else {
    // Commands on every board: court c at c : c % 3.
    for (const b of boards) {
      for (let i = 0; i < Number(b.court); ++i) await b.send('key A');
      for (let i = 0; i < Number(b.court) % 3; ++i) await b.send('key B');
    }
    // A subscriber that connects later gets all twelve at once, each the board's own state.
    await until('every court retained as its board holds it', 10, () => statesMatch(boards));
    console.log('broker: 12 courts retained, each equal to its board');

    // The hall page: twelve tiles with the right points.
    const page = await browser.newPage();
    await page.goto(pageUrl);
    await until('12 tiles', 10, () => page.evaluate(() => document.querySelectorAll('.tile').length === 12));
    for (const b of boards) {
      const s = await b.state();
      const want = `${s.points.A}:${s.points.B}`;
      await until(`court ${b.court} tile at ${want}`, 5, async () => (await tilePoints(page, b.court)) === want);
    }
    const order = await page.evaluate(() => [...document.querySelectorAll('.tile')].map((t) => t.dataset.court).join(','));
    if (order !== '1,2,3,4,5,6,7,8,9,10,11,12') fail(`tiles out of court order: ${order}`);
    // All twenty courts would fit: 12 tiles on 1920 × 1080 leave the page unscrolled.
    const fits = await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight);
    if (!fits) fail('the tiles do not fit the screen');
    console.log('hall page: 12 tiles, in court order, right points');

    // A point on court 7 shows on its tile within a second.
    const before = await tilePoints(page, '7');
    await boards[6].send('key B');
    const t0 = Date.now();
    const after = (await boards[6].state()).points;
    await until('court 7 tile updated', 1, async () => (await tilePoints(page, '7')) === `${after.A}:${after.B}`);
    console.log(`hall page: court 7 ${before} -> ${after.A}:${after.B} in ${Date.now() - t0} ms`);

    // A time-out on court 2: its tile says 暂停 and counts up, never a stale count.
    await boards[1].send('timeout');
    await until('court 2 tile shows the time-out', 5, async () => /^暂停 0:0[1-9]$/.test(await tileText(page, '2', '.clock')));
    await boards[1].send('endcount');
    await until('court 2 time-out gone', 5, async () => (await tileText(page, '2', '.clock')) === '');
    console.log('hall page: a time-out shows as 暂停, counting up');

    // Court 4 (4 : 1) played out: game point, game over, match point, the match decided.
    const four = boards[3];
    const keys = async (n) => { for (let i = 0; i < n; ++i) await four.send('key A'); };
    await keys(16);
    await until('court 4 at game point', 5, async () => (await tileText(page, '4', '.phase')) === '局点');
    await until('court 4 shows its time on court', 5, async () => /^用时 \d+:\d\d$/.test(await tileText(page, '4', '.time')));
    await keys(1);
    await until('court 4 game over: no badge', 5, async () => (await tileText(page, '4', '.phase')) === '');
    await four.send('run 下一局');
    await keys(20);
    await until('court 4 at match point', 5, async () => (await tileText(page, '4', '.phase')) === '赛点');

    // A board killed: its court offline within 10 s, greyed on the page; the others untouched.
    const dead = boards[2];
    dead.kill();
    await until('court 3 offline', 10, async () => (await retained()).get('badminton/courts/3/online') === '0');
    await until('court 3 greyed', 3, () => page.evaluate(() => document.querySelector('.tile[data-court="3"]').classList.contains('offline')));
    const live = boards.filter((b) => b !== dead);
    if (!(await statesMatch(live))) fail('another court changed when court 3 died');
    const greyed = await page.evaluate(() => document.querySelectorAll('.tile.offline').length);
    if (greyed !== 1) fail(`${greyed} tiles greyed, not 1`);
    console.log('kill -9: court 3 offline and greyed, the other 11 untouched');
    if (process.env.HALL_SHOT) await page.screenshot({ path: process.env.HALL_SHOT });

    // Court 4 from match point to the match decided.
    await keys(1);
    await four.send('run 下一局');
    await until('court 4 decided', 5, async () => (await tileText(page, '4', '.phase')) === '比赛结束');
    const decided = [await tileText(page, '4', '.side-A .points'), await tileText(page, '4', '.side-B .points'),
      await tileText(page, '4', '.side-A .games')].join(' ');
    if (decided !== '2 0 胜') fail(`court 4 decided shows ${decided}, not its games and the winner`);
    const stopped = await tileText(page, '4', '.time');
    await new Promise((r) => setTimeout(r, 2100));
    if ((await tileText(page, '4', '.time')) !== stopped) fail('the time on court of a decided match runs on');
    console.log(`hall page: court 4 through 局点, 赛点 and 比赛结束 (2 0 胜, ${stopped})`);

    // The client process killed, as a lost network looks to the broker: its last will says
    // offline; the board starts it again and the court is back, with its state.
    const [pidLine] = await boards[4].send('brokerpid');
    const pid = Number(pidLine.split(' ')[1]);
    if (!(pid > 0)) fail(`no client process for court 5: ${pidLine}`);
    const watcher = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { reconnectPeriod: 0 });
    const onlines = [];
    watcher.on('message', (topic, payload) => { if (topic.endsWith('/5/online')) onlines.push(payload.toString()); });
    await watcher.subscribeAsync('badminton/courts/5/online', { qos: 1 });
    process.kill(pid, 'SIGKILL');
    await until('court 5 offline by its last will', 5, () => onlines.includes('0'));
    await until('court 5 back online', 10, () => onlines.lastIndexOf('1') > onlines.indexOf('0'));
    await watcher.endAsync();
    if (!(await statesMatch(live))) fail('a court differs from its board after court 5 came back');
    console.log('client process killed: last will 0, started again, back online');

    // The broker stopped and started again: it has lost everything; every board republishes.
    await stopBroker();
    await until('the page says it is stale', 10, () => page.evaluate(() => document.body.classList.contains('stale')
      && getComputedStyle(document.getElementById('stale')).display !== 'none'));
    await boards[0].send('key A'); // a change while the broker is down
    await sleep(15000); // a 15 s outage: the boards keep trying, never backing off past 2 s
    await startBroker();
    await until('every live court republished within 3 s of the broker', 3, () => statesMatch(live));
    await until('the page current again', 10, () => page.evaluate(() => !document.body.classList.contains('stale')));
    // The dead court was kept on disk: a page opened now still shows it, as 离线.
    const kept = await retained();
    if (kept.get('badminton/courts/3/online') !== '0' || !kept.get('badminton/courts/3/state')) fail('the broker forgot the dead court 3 across its restart');
    const fresh = await browser.newPage();
    await fresh.goto(pageUrl);
    await until('court 3 on a page opened after the restart, as 离线', 10, async () => (await tileText(fresh, '3', '.state')) === '离线');
    await fresh.close();
    console.log('broker down: the page says it is stale; restarted: court 3 kept as 离线');
    await until('the page back at court 1', 10, async () => {
      const s = (await boards[0].state()).points;
      return (await tilePoints(page, '1')) === `${s.A}:${s.B}`;
    });
    console.log('broker restarted: 11 courts republished, equal to their boards');

    // Twenty courts fit one 1920 × 1080 screen, readable from across a lobby: eight more
    // courts published by hand, with the state of court 1.
    const extra = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { reconnectPeriod: 0 });
    const sample = JSON.stringify(await boards[0].state());
    for (let c = 13; c <= 20; ++c) {
      await extra.publishAsync(`badminton/courts/${c}/online`, '1', { qos: 1, retain: true });
      await extra.publishAsync(`badminton/courts/${c}/state`, sample, { qos: 1, retain: true });
    }
    await extra.endAsync();
    await until('20 tiles', 5, () => page.evaluate(() => document.querySelectorAll('.tile').length === 20));
    const fit = await page.evaluate(() => {
      const tiles = [...document.querySelectorAll('.tile')];
      const inside = tiles.every((t) => { const r = t.getBoundingClientRect(); return r.bottom <= innerHeight && r.right <= innerWidth; });
      const digits = Math.min(...tiles.map((t) => parseFloat(getComputedStyle(t.querySelector('.points')).fontSize)));
      const clipped = tiles.some((t) => t.querySelector('.points').scrollWidth > t.querySelector('.points').clientWidth);
      return { inside, digits, clipped, scroll: document.documentElement.scrollHeight > innerHeight };
    });
    if (!fit.inside || fit.scroll || fit.clipped) fail(`20 courts do not fit: ${JSON.stringify(fit)}`);
    if (fit.digits < 60) fail(`points too small to read across a lobby: ${fit.digits}px`);
    // Doubles names whole: wrapped or shrunk, never a character cut (a third line, or a line
    // too wide; the font's empty ascent and descent past the line box is no cut).
    const doubles = await page.evaluate(() => {
      const e = document.querySelector('.tile[data-court="11"] .side-A .name');
      return { text: e.textContent.replace(/\u200b/g, ''), over: overflows(e) };
    });
    if (doubles.text !== kDoublesA || doubles.over) fail(`the doubles names are cut: ${JSON.stringify(doubles)}`);
    // The server's name underlined: the one player of court 11's pair who serves, nobody else.
    const serving = await page.evaluate(() => [...document.querySelectorAll('.tile[data-court="11"] .name .server')]
      .map((e) => `${e.textContent}:${getComputedStyle(e).textDecorationLine}`));
    const s11 = await boards.find((b) => b.court === '11').state();
    const pair11 = s11.names[s11.server[0]].split('/');
    const server11 = pair11.length > 1 ? pair11[Number(s11.server[1]) - 1] : pair11[0];
    if (serving.join() !== `${server11}:underline`) fail(`court 11 underlines ${JSON.stringify(serving)}, not its server ${server11} alone`);
    // The players' names are the largest text after the points: a name that fits is never made
    // smaller than the teams' (court 11's long doubles names really do not fit, and shrink).
    const sizes = await page.evaluate(() => [...document.querySelectorAll('.tile')].filter((t) => t.dataset.court !== '11')
      .flatMap((t) => ['A', 'B'].map((side) => {
        const px = (sel) => parseFloat(getComputedStyle(t.querySelector(`.side-${side} ${sel}`)).fontSize);
        return { court: t.dataset.court, name: px('.name'), team: px('.team') };
      })));
    const small = sizes.filter((x) => x.name < x.team);
    if (small.length) fail(`names smaller than the team names: ${JSON.stringify(small.slice(0, 3))}`);
    console.log(`hall page: 20 courts fit 1920 × 1080, points ${fit.digits}px, names ${Math.min(...sizes.map((x) => x.name))}px or more, never under the teams'`);
    if (process.env.HALL_SHOT20) await page.screenshot({ path: process.env.HALL_SHOT20 });

    // Two boards on court 20: the page shows the one the board calls begun, as it says it (a
    // 0:0 match the desk gave), never one the page would judge begun by its points itself.
    const inject = (topic, o) => page.evaluate((t, text) => message(t, new TextEncoder().encode(text)),
      topic, typeof o === 'string' ? o : JSON.stringify(o));
    const base = JSON.parse(sample);
    await inject('badminton/courts/20/boards/x', '1');
    await inject('badminton/courts/20/boards/y', '1');
    await inject('badminton/courts/20/state', { ...base, names: { A: '甲方', B: '乙方' }, points: { A: 0, B: 0 }, games: { A: 0, B: 0 }, finished: [], begun: true });
    await inject('badminton/courts/20/state', { ...base, names: { A: '丙方', B: '丁方' }, points: { A: 5, B: 3 }, begun: false });
    const shown20 = await page.evaluate(() => document.querySelector('.tile[data-court="20"] .side-A .name').textContent.replace(/\u200b/g, ''));
    if (shown20 !== '甲方') fail(`court 20 shows ${shown20}, not the board its state calls begun`);
    await inject('badminton/courts/20/boards/y', '');
    console.log('two boards on one court: the tile follows the board the state calls begun');

    // Anyone on the hall's network may publish. A hostile publisher: 200 made-up courts, a court
    // name past 32 characters, a payload past 64 KiB, broken JSON, markup in a name. The page
    // stays bounded and keeps following the real boards; the boards read nothing of it.
    const hostile = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { reconnectPeriod: 0 });
    const marked = JSON.parse(sample);
    marked.names.A = '<img src=x onerror="document.title=1">';
    // An ending no board writes, and cards of every wrong kind beside one that reads.
    Object.assign(marked, { phase: 'matchOver', ending: 'constructor', cards: [{ to: 'A1', card: 'fault', game: 1, score: [1, 2] },
      { to: { toString: 1 }, card: 'fault' }, { to: 'C9', card: 'warning' }, { to: 'B1', card: 'toString' }, null, 7] });
    const rows = [
      // The long name first, while there is room for tiles: the check, not the cap, must refuse it.
      [`badminton/courts/${'9'.repeat(33)}/state`, sample],
      ...Array.from({ length: 200 }, (_, i) => [`badminton/courts/x${i}/online`, '1']),
      ['badminton/courts/9/state', '{"points":'],
      ['badminton/courts/13/state', JSON.stringify(marked)],
      ['badminton/courts/14/state', '{"finished":[null],"names":7,"countdown":{"showing":true,"seconds":"x"}}'],
      ['badminton/courts/15/state', '[1,2,3]'],
    ];
    for (const [topic, payload] of rows) await hostile.publishAsync(topic, payload, { qos: 1 });
    await hostile.endAsync();
    // Past the shipped broker's packet limit: the broker ends that client, nothing reaches a page.
    const huge = await mqtt.connectAsync(`mqtt://127.0.0.1:${tcpPort}`, { reconnectPeriod: 0 });
    const cut = new Promise((r) => huge.once('close', r));
    huge.publish('badminton/courts/8/state', 'x'.repeat(100 * 1024), { qos: 1 }, () => {});
    const ended = await Promise.race([cut.then(() => true), sleep(5000).then(() => false)]);
    if (!ended) fail('the broker took a 100 KiB message');
    huge.end(true);
    // Every message taken (the last one is court 13's): however busy the machine, wait for it.
    await until('court 13 drawn from the hostile messages', 10, async () => ((await tileText(page, '13', '.side-A .name')) || '').startsWith('<img'));
    await sleep(1000);
    const seen = await page.evaluate(() => ({
      tiles: document.querySelectorAll('.tile').length,
      images: document.querySelectorAll('img').length,
      title: document.title,
      name13: document.querySelector('.tile[data-court="13"] .side-A .name').textContent,
      phase13: document.querySelector('.tile[data-court="13"] .phase').textContent,
      cards13: document.querySelectorAll('.tile[data-court="13"] .cards .mark.fault').length,
      cardsText13: document.querySelector('.tile[data-court="13"] .cards').textContent,
      long: !!document.querySelector(`.tile[data-court="${'9'.repeat(33)}"]`),
    }));
    if (seen.tiles !== 64) fail(`tiles not bounded at 64: ${seen.tiles}`);
    if (seen.images !== 0 || seen.title !== '全场比分') fail('markup in a name ran on the page');
    if (!seen.name13.startsWith('<img')) fail(`markup not shown as text: ${seen.name13}`);
    if (seen.long) fail('a court name past 32 characters got a tile');
    if (seen.phase13 !== '比赛结束' || seen.cards13 !== 1 || !seen.cardsText13.startsWith('<img')) fail(`court 13's ending and cards: ${JSON.stringify(seen)}`);
    for (const b of [boards[7], boards[8]]) {
      const s = (await b.state()).points;
      if ((await tilePoints(page, b.court)) !== `${s.A}:${s.B}`) fail(`court ${b.court} taken over by a hostile message`);
    }
    // The page's own bound, whatever a broker lets through: a valid state over 64 KiB is skipped.
    const beforeBig = await tilePoints(page, '7');
    await page.evaluate((text) => message('badminton/courts/7/state', new TextEncoder().encode(text)),
      JSON.stringify({ ...JSON.parse(sample), points: { A: 99, B: 99 }, pad: 'x'.repeat(70 * 1024) }));
    if ((await tilePoints(page, '7')) !== beforeBig) fail('a state over 64 KiB was drawn');
    await boards[6].send('key A');
    const now = (await boards[6].state()).points;
    await until('court 7 still followed', 1, async () => (await tilePoints(page, '7')) === `${now.A}:${now.B}`);
    const [line] = await boards[6].send('points');
    if (line !== `points ${now.A} ${now.B}`) fail(`court 7's board changed: ${line}`);
    console.log('hostile publisher: 64 tiles at most, no markup run, an unknown ending and cards of the wrong kinds left out, real courts followed');

    // Two boards set to one court: the tile and both boards say so; the second one closed, the
    // court stays online with its first board.
    const twin = courtBoard(12);
    boards.push(twin); // ended with the others, whatever happens here
    boards.pop();
    process.on('exit', () => twin.kill());
    if ((await twin.next()) !== 'ready') fail('the second board of court 12 did not start');
    await until('court 12 shown as published twice', 10, async () => (await tileText(page, '12', '.dup')) === '重复场地');
    for (const b of [boards[11], twin]) {
      let said = '';
      await until(`both boards of court 12 warned (${b === twin ? 'second' : 'first'}: ${said})`, 10, async () => { said = (await b.send('brokerstatus'))[0]; if (said !== 'broker connected 1 duplicate 1') console.log(said); return said === 'broker connected 1 duplicate 1'; });
    }
    await new Promise((r) => { twin.child.once('exit', r); twin.child.stdin.write('quit\n'); });
    await until('the twin gone from court 12', 10, async () => (await tileText(page, '12', '.dup')) === '');
    await sleep(1000);
    if ((await tileText(page, '12', '.state')) === '离线') fail('closing the second board marked the live court 12 离线');
    if (!(await statesMatch([boards[11]]))) fail('court 12 not online with its board after the twin closed');
    await until('court 12 board no longer warned', 5, async () => (await boards[11].send('brokerstatus'))[0] === 'broker connected 1 duplicate 0');
    console.log('one court, two boards: 重复场地 on the tile and both boards; the second closed, the court stays online');

    // Credentials never in the address: dropped from it unused; typed into the form, kept for
    // the tab and never shown.
    const login = await browser.newPage();
    await login.goto(pageUrl.replace('#ws://', '#ws://desk:secret@'));
    await until('the page connected without the address credentials', 10, async () => (await login.$eval('#status', (e) => e.textContent)).startsWith('已连接'));
    const shown = await login.evaluate(() => location.href + document.body.innerText);
    if (shown.includes('secret')) fail('the password from the address stays in the page or its address');
    await login.click('#status');
    await login.type('#user', 'desk');
    await login.type('#password', 'typed-secret');
    await login.click('#login button');
    await until('connected as the user of the form', 10, async () => (await login.$eval('#status', (e) => e.textContent)).includes('（desk）'));
    if ((await login.evaluate(() => location.href + document.body.innerText)).includes('typed-secret')) fail('the typed password shows');
    await login.close();
    console.log('hall page: credentials from the form, never from or into the address');
  }
} finally {
  await browser.close();
}
// The boards' pipes would keep Node running; the exit handler ends them.
process.exit();
