// The overlay and the remote page in a real browser (the system's Chromium, headless) against
// the real board: node pages.mjs BOARD_HARNESS [CHROMIUM]
import net from 'node:net';
import puppeteer from 'puppeteer-core';
import { Board } from './board.mjs';

const harnessPath = process.argv[2];
const chromium = process.argv[3] || '/usr/bin/chromium';

function fail(message) {
  console.error(`FAIL ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}


// A loopback proxy between the browser and the board that can hold the traffic (as a stalled
// Wi-Fi does: nothing passes, and what was held arrives later), drop it, or pass it.
class Proxy {
  constructor(target) {
    this.target = target;
    this.mode = 'pass';
    this.held = [];
    this.sockets = new Set();
    this.server = net.createServer((client) => {
      const board = net.connect(target, '127.0.0.1');
      this.sockets.add(client).add(board);
      const pipe = (from, to) => from.on('data', (data) => {
        if (this.mode === 'pass') to.write(data);
        else if (this.mode === 'hold') this.held.push(() => to.write(data));
      });
      pipe(client, board);
      pipe(board, client);
      const end = () => { client.destroy(); board.destroy(); };
      client.on('error', end); board.on('error', end);
      client.on('close', end); board.on('close', end);
    });
  }
  listen() { return new Promise((r) => this.server.listen(0, '127.0.0.1', () => r(this.server.address().port))); }
  hold() { this.mode = 'hold'; }
  drop() { this.mode = 'drop'; }
  release() { this.mode = 'pass'; const held = this.held; this.held = []; held.forEach((f) => f()); }
  close() { this.server.close(); this.sockets.forEach((s) => s.destroy()); }
}

// The server takes whatever port is free and says which: no port probed and let go.
const board = new Board(harnessPath, ['any']);
const hello = await board.next();
const match = /^port (\d+) pin (\d{6})$/.exec(hello);
if (!match) fail(`the board did not start: ${hello}`);
const port = Number(match[1]);
let pin = match[2];
const base = `http://127.0.0.1:${port}`;

process.on('exit', () => board.kill());
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const waitText = (page, id, value) => page.waitForFunction(
  (i, v) => document.getElementById(i).textContent === v, { timeout: 5000, polling: 100 }, id, value)
  .catch(async () => fail(`#${id} never showed ${value}: "${await page.$eval(`#${id}`, (e) => e.textContent).catch(() => '?')}"`));

let pairs = null; // the doubles board
try {
  // The overlay shows the board and follows its keys.
  const overlay = await browser.newPage();
  await overlay.goto(`${base}/overlay`);
  await waitText(overlay, 'nameA', '选手1');
  for (let i = 0; i < 3; ++i) await board.send('key A');
  await waitText(overlay, 'pointsA', '3');
  await waitText(overlay, 'pointsB', '0');
  const background = await overlay.evaluate(() => getComputedStyle(document.body).backgroundColor);
  if (background !== 'rgba(0, 0, 0, 0)') fail(`the overlay is not transparent: ${background}`);
  const underlined = (page) => page.evaluate(() => [...document.querySelectorAll('.server')]
    .filter((e) => getComputedStyle(e).textDecorationLine === 'underline').map((e) => `${e.parentNode.id}:${e.textContent}`).join());
  if (await underlined(overlay) !== 'nameA:选手1') fail(`the overlay underlines ${await underlined(overlay)}, not the server`);
  console.log('overlay: 3 : 0 after Ctrl+A ×3');

  // A time-out shows as what it is, counting up from its start; gone when the operator ends it.
  await board.send('timeout');
  await waitText(overlay, 'clock', '暂停 0:00');
  await waitText(overlay, 'clock', '暂停 0:01');
  await board.send('endcount');
  await waitText(overlay, 'clock', '');
  console.log('overlay: a time-out counts up as 暂停 0:01, and goes');

  // The remote page with the PIN: a double tap on +1 adds one point.
  const remote = await browser.newPage();
  await remote.goto(`${base}/remote#pin=${pin}`);
  await waitText(remote, 'status', '已连接');
  await remote.waitForFunction(() => !document.querySelector('button[data-cmd="A+1"]').disabled);
  await remote.evaluate(() => { const b = document.querySelector('button[data-cmd="A+1"]'); b.click(); b.click(); });
  await waitText(remote, 'pointsA', '4');
  await new Promise((r) => setTimeout(r, 500));
  let [a] = await board.points();
  if (a !== 4) fail(`a double tap gave ${a - 3} points`);
  // The second tap never left the page while the first waited for its answer: the board had
  // nothing to refuse as a double.
  if ((await text(remote, 'status')).includes('重复点击')) fail('the page sent a second tap while the first was unanswered');
  await remote.evaluate(() => document.querySelector('button[data-cmd="A+1"]').click());
  await waitText(remote, 'pointsA', '5');
  [a] = await board.points();
  if (a !== 5) fail(`one tap gave ${a - 4} points`);
  console.log('remote: one point per tap, a double tap counts once');

  // A wrong PIN changes nothing.
  const stranger = await browser.newPage();
  await stranger.goto(`${base}/remote#pin=${pin === '000000' ? '000001' : '000000'}`);
  await stranger.waitForFunction(() => document.getElementById('status').textContent.includes('PIN无效'), { timeout: 5000 })
    .catch(() => fail('a wrong PIN was not refused'));
  await stranger.evaluate(() => document.querySelector('button[data-cmd="A+1"]').click());
  await new Promise((r) => setTimeout(r, 300));
  [a] = await board.points();
  if (a !== 5) fail('a wrong PIN scored');
  console.log('remote: a wrong PIN scores nothing');

  // A new phone with the right PIN waits until the operator allows it at the board; one refused
  // is told so and must enter the PIN again.
  await board.send('phones wait');
  const newcomer = await browser.newPage();
  const waiting = 'PIN正确，请等待记分员在记分牌上按 Enter 允许';
  await newcomer.goto(`${base}/remote#pin=${pin}`);
  await waitText(newcomer, 'status', waiting);
  if ((await board.send('phonewaiting'))[0] !== 'phonewaiting 127.0.0.1') fail('the board does not ask about the new phone');
  if (!await newcomer.$eval('button[data-cmd="A+1"]', (b) => b.disabled)) fail('a waiting phone may tap +1');
  await board.send('phone refuse');
  await waitText(newcomer, 'status', '记分员拒绝了此手机');
  await newcomer.waitForFunction(() => document.getElementById('pinForm').classList.contains('on'));
  await newcomer.goto(`${base}/remote#pin=${pin}`);
  await newcomer.reload();
  await waitText(newcomer, 'status', waiting);
  await board.send('phone allow');
  await waitText(newcomer, 'status', '已连接');
  await newcomer.evaluate(() => document.querySelector('button[data-cmd="A+1"]').click());
  await waitText(newcomer, 'pointsA', '6');
  await newcomer.close();
  await board.send('undo');
  [a] = await board.points();
  if (a !== 5) fail(`the allowed phone's point was not taken back: ${a}`);
  await board.send('phones allow');
  console.log('remote: a new phone waits for the operator; refused, it must enter the PIN again; allowed, it scores');

  // Through a network that stalls and drops, as a hall's Wi-Fi does.
  const proxy = new Proxy(port);
  const via = `http://127.0.0.1:${await proxy.listen()}`;
  const phone = await browser.newPage();
  await phone.goto(`${via}/remote#pin=${pin}`);
  await waitText(phone, 'status', '已连接');
  if ((await phone.evaluate(() => location.href)).includes('pin=')) fail('the PIN stays in the address');
  const plus = 'button[data-cmd="A+1"]';
  const enabled = (page) => page.waitForFunction((sel) => !document.querySelector(sel).disabled, { timeout: 8000 }, plus)
    .catch(() => fail('the +1 button stays disabled'));
  await enabled(phone);
  [a] = await board.points();

  // A human double tap: the second as soon as the page lets it (the button waits for the board's
  // answer, however long a busy machine takes), well within the board's 500 ms: one point, and
  // the page says why.
  await phone.click(plus);
  await enabled(phone);
  await phone.click(plus);
  await waitText(phone, 'status', '重复点击，已忽略');
  const [afterDouble] = await board.points();
  if (afterDouble !== a + 1) fail(`a double tap gave ${afterDouble - a} points`);
  console.log('remote: a double tap counts once and says so');
  await new Promise((r) => setTimeout(r, 600));
  await waitText(phone, 'status', '已连接');

  // Held packets: a tap made meanwhile is reported undelivered, the page sees the link is down
  // within 3 s or so, and the held tap, arriving late, scores nothing.
  await enabled(phone);
  proxy.hold();
  await phone.click(plus);
  await waitText(phone, 'status', '未送达');
  await phone.waitForFunction(() => document.getElementById('status').textContent === '连接中断', { timeout: 6000 })
    .catch(() => fail('the page does not see the held link'));
  if (!await phone.$eval(plus, (b) => b.disabled)) fail('the buttons stay enabled on a dead link');
  await phone.evaluate((sel) => document.querySelector(sel).click(), plus); // nothing may queue
  proxy.release();
  await waitText(phone, 'status', '已连接');
  await new Promise((r) => setTimeout(r, 500));
  const [afterHeld] = await board.points();
  if (afterHeld !== a + 1) fail(`taps on a held link scored ${afterHeld - a - 1} points later`);
  console.log('remote: a held link shows 连接中断, a tap then is 未送达 and never scores late');

  // The overlay through the same held link: it marks itself disconnected, and comes back.
  const stalled = await browser.newPage();
  await stalled.goto(`${via}/overlay`);
  await waitText(stalled, 'nameA', '选手1');
  proxy.hold();
  await stalled.waitForFunction(() => document.getElementById('offline').classList.contains('on'), { timeout: 6000 })
    .catch(() => fail('the overlay does not see the held link'));
  proxy.release();
  await stalled.waitForFunction(() => !document.getElementById('offline').classList.contains('on'), { timeout: 8000 })
    .catch(() => fail('the overlay did not come back after the held link'));
  await stalled.close();
  console.log('overlay: a held link shows the disconnected mark, and it comes back');

  // Dropped packets: the same, and it comes back by itself, also after its attempts to connect
  // again were dropped too (each never opens: it is given up after 3 s and tried again).
  proxy.drop();
  await phone.waitForFunction(() => document.getElementById('status').textContent === '连接中断', { timeout: 6000 })
    .catch(() => fail('the page does not see the dropped link'));
  await new Promise((r) => setTimeout(r, 4000)); // an attempt made, and lost, while dropping
  proxy.release();
  const back = Date.now();
  await waitText(phone, 'status', '已连接');
  console.log(`remote: back ${((Date.now() - back) / 1000).toFixed(1)} s after the dropped link passed again`);
  await enabled(phone);
  await phone.click(plus);
  await phone.waitForFunction((v) => document.getElementById('pointsA').textContent === v, { timeout: 5000 }, String(a + 2))
    .catch(() => fail('a tap after the link came back did not score'));
  console.log('remote: a dropped link shows 连接中断 and comes back');
  await phone.close();
  proxy.close();

  // The server's process killed during play: the board goes on, the server comes back, the
  // phone logs in again by itself with the PIN its tab kept.
  await remote.bringToFront();
  await waitText(remote, 'status', '已连接');
  const killed = board.send('kill');
  await remote.waitForFunction(() => document.getElementById('status').textContent === '连接中断', { timeout: 6000 })
    .catch(() => fail('the phone does not see the server die'));
  await killed;
  await board.send('key B');
  await remote.waitForFunction(() => document.getElementById('status').textContent === '已连接', { timeout: 15000 })
    .catch(() => fail('the phone did not come back after the server was killed'));
  const [, bAfterKill] = await board.points();
  await waitText(remote, 'pointsB', String(bAfterKill));
  console.log('remote: the server killed during play comes back, the phone with it');

  // The server goes away and comes back: the overlay says so and reconnects by itself.
  await overlay.bringToFront(); // a screen shows it: not a throttled background tab
  const restart = board.send('restart');
  await overlay.waitForFunction(() => document.getElementById('offline').classList.contains('on'), { timeout: 5000 })
    .catch(() => fail('the overlay shows no disconnected mark'));
  pin = (await restart)[0].split(' ')[1];
  await overlay.waitForFunction(() => !document.getElementById('offline').classList.contains('on'), { timeout: 15000 })
    .catch(() => fail('the overlay did not reconnect'));
  await board.send('key B');
  const [, bNow] = await board.points();
  await waitText(overlay, 'pointsB', String(bNow));
  console.log('overlay: reconnects after the server restarts');

  // The board restarted with a new PIN: the phone says so and never sends the old PIN again,
  // so nobody's tries pile up into a lockout while it lies on the umpire's chair.
  await remote.bringToFront();
  await waitText(remote, 'status', '已连接');
  pin = (await board.send('reboot'))[0].split(' ')[1];
  await remote.waitForFunction(() => document.getElementById('status').textContent === '记分牌已重启，请重新扫码或输入PIN', { timeout: 15000 })
    .catch(async () => fail(`the phone does not say the board restarted: ${await text(remote, 'status')}`));
  await new Promise((r) => setTimeout(r, 600)); // the server tells its counts every 250 ms
  const [wrongAfterRestart] = await board.send('wrongpins');
  await new Promise((r) => setTimeout(r, 12000)); // past the server's PIN deadline and a reconnect
  const [wrongLater] = await board.send('wrongpins');
  if (wrongLater !== wrongAfterRestart) fail(`the phone kept sending its old PIN: ${wrongAfterRestart} → ${wrongLater}`);
  if (!await remote.$eval('#pinForm', (f) => f.classList.contains('on'))) fail('no PIN form after the restart');
  console.log('remote: after a restart the old PIN is sent once, and the page says why');

  // Where the match stands, and what the board would refuse, from the board's own state.
  const umpire = await browser.newPage();
  umpire.on('dialog', (d) => d.accept()); // 下一局 asks first
  await umpire.goto(`${base}/remote#pin=${pin}`);
  await waitText(umpire, 'status', '已连接');
  await board.send('run 重置');
  await waitText(umpire, 'where', '第1局');
  const disabled = (cmd) => umpire.$eval(`button[data-cmd="${cmd}"]`, (b) => b.disabled);
  if (!await disabled('next') || !await disabled('A-1') || await disabled('A+1')) fail('the buttons at 0 : 0 are not as the board would run them');
  // The overlay for a stream, with the time on court.
  const stream = await browser.newPage();
  await stream.goto(`${base}/overlay?time=1`);
  await umpire.bringToFront(); // the phone in the umpire's hand; the stream's page polled
  for (let i = 0; i < 20; ++i) await board.send('key A');
  await waitText(umpire, 'stands', '局点 选手1 · 右区发球');
  await waitText(stream, 'stands', '局点 选手1');
  const timed = (page) => page.waitForFunction(() => /^用时 \d+:\d\d/.test(document.getElementById('time').textContent), { timeout: 5000, polling: 100 });
  await timed(umpire).catch(() => fail('the phone shows no time on court'));
  await timed(stream).catch(() => fail('the overlay?time=1 shows no time on court'));
  if (await text(overlay, 'time') !== '') fail('the overlay shows the time on court unasked');
  await board.send('key A');
  await waitText(umpire, 'where', '本局结束 21:0，请按 下一局');
  await waitText(umpire, 'stands', '');
  await waitText(stream, 'stands', '');
  if (!await disabled('A+1') || !await disabled('serve') || await disabled('next')) fail('game over: +1 and the serve not greyed, or 下一局 greyed');
  // A tap the board would refuse (sent as a stale screen would) is answered with the reason.
  const force = (cmd) => umpire.evaluate((c) => { const b = document.querySelector(`button[data-cmd="${c}"]`); b.disabled = false; b.click(); }, cmd);
  await force('B+1');
  await waitText(umpire, 'status', '本局已结束');
  await board.send('run 交换场地');
  await umpire.waitForFunction(() => document.getElementById('sideB').getBoundingClientRect().x < document.getElementById('sideA').getBoundingClientRect().x, { timeout: 5000 })
    .catch(() => fail('side B is not on the left after the change of ends'));
  await board.send('run 下一局');
  await waitText(umpire, 'where', '第2局');
  await waitText(umpire, 'finished', '第1局 21:0');
  await waitText(umpire, 'gamesA', '1');
  await new Promise((r) => setTimeout(r, 2100)); // the status line back to the link's state
  await force('next');
  await waitText(umpire, 'status', '本局未结束');
  for (let i = 0; i < 20; ++i) await board.send('key A');
  await waitText(umpire, 'stands', '赛点 选手1 · 右区发球');
  await waitText(stream, 'stands', '赛点 选手1');
  await board.send('key A');
  await board.send('run 下一局');
  await waitText(umpire, 'where', '比赛结束 选手1 2:0');
  await waitText(stream, 'stands', '选手1 获胜 2:0');
  await umpire.waitForFunction(() => /第1局 \d+:\d\d  第2局 \d+:\d\d$/.test(document.getElementById('time').textContent), { timeout: 5000, polling: 100 })
    .catch(async () => fail(`the phone does not say each game's length: ${await text(umpire, 'time')}`));
  console.log('remote and overlay: game point, match point, the winner and the time on court');
  for (const cmd of ['A+1', 'B+1', 'serve', 'next', 'A-1']) if (!await disabled(cmd)) fail(`the match is decided, yet ${cmd} is not greyed`);
  if (await disabled('undo')) fail('undo greyed after the match');
  await new Promise((r) => setTimeout(r, 2100));
  await force('A+1');
  await waitText(umpire, 'status', '比赛已结束');
  console.log('remote: game over, the next game and the match decided: greyed and refused with the reason');

  // The umpire's cards and endings from the phone: each asked first, the player named.
  const asked = [];
  umpire.on('dialog', (d) => asked.push(d.message()));
  const tap = (cmd) => umpire.evaluate((c) => document.querySelector(`button[data-cmd="${c}"]`).click(), cmd);
  await board.send('run 重置');
  await waitText(umpire, 'where', '第1局');
  await board.send('key A');
  await waitText(umpire, 'pointsA', '1');
  await new Promise((r) => setTimeout(r, 2100));
  if (!await disabled('walkover:B') || !await disabled('noMatch')) fail('弃权 and 未赛 are not greyed after the first point');
  await force('walkover:B');
  await waitText(umpire, 'status', '比赛已开始');
  if ((await board.points()).join(':') !== '1:0') fail('a refused 弃权 changed the score');
  await tap('fault:A1');
  await waitText(umpire, 'pointsB', '1');
  if (asked.at(-1) !== '确认 选手1 违例？') fail(`the fault was asked as: ${asked.at(-1)}`);
  await waitText(umpire, 'cards', '选手1 违例（第1局 1:0）');
  await waitText(stream, 'cards', '选手1 违例（第1局 1:0）');
  await umpire.$eval('#cards .mark', (m) => getComputedStyle(m).backgroundColor)
    .then((c) => { if (c !== 'rgb(208, 0, 0)') fail(`a fault's mark is ${c}, not red`); });
  await tap('retired:B');
  if (asked.at(-1) !== '确认 选手2 退赛？') fail(`the retirement was asked as: ${asked.at(-1)}`);
  await waitText(umpire, 'where', '比赛结束 选手2 退赛，选手1 胜');
  await waitText(stream, 'stands', '选手2 退赛，选手1 获胜');
  await waitText(umpire, 'finished', '第1局 1:1');
  for (const cmd of ['A+1', 'warning:A1', 'retired:A']) if (!await disabled(cmd)) fail(`retired, yet ${cmd} is not greyed`);
  await tap('undo');
  await waitText(umpire, 'where', '第1局');
  await waitText(umpire, 'pointsB', '1');
  console.log('remote: a fault scores for the other side, a retirement ends the match (each asked, the player named), a 弃权 after a point refused: 比赛已开始; undo takes the retirement back');

  // Doubles on the umpire's phone: the court as the players stand, at the rally where the serve
  // passes to the other pair (the Laws' own order: the receiving pair never moves).
  pairs = new Board(harnessPath, ['any', 'name1=梁伟铿/王昶', 'name2=阿斯特鲁普/拉斯穆森']);
  const [, pairsPort, pairsPin] = /^port (\d+) pin (\d{6})$/.exec(await pairs.next()) || fail('the doubles board did not start');
  const court = await browser.newPage();
  await court.setViewport({ width: 390, height: 844, deviceScaleFactor: 1 });
  await court.goto(`http://127.0.0.1:${pairsPort}/remote#pin=${pairsPin}`);
  await waitText(court, 'status', '已连接');
  // Left half top and bottom, right half top and bottom: the name, S for the server, R for the
  // receiver.
  const boxes = () => court.evaluate(() => [0, 1, 2, 3].map((i) => {
    const mark = document.getElementById(`box${i}`).getAttribute('class');
    return (document.getElementById(`name${i}`).textContent || '-') + (mark.includes('server') ? 'S' : mark.includes('receiver') ? 'R' : '');
  }).join(' '));
  const courtShows = async (expected, stands) => {
    for (let tries = 0; (await boxes()) !== expected || (await text(court, 'stands')) !== stands; ++tries) {
      if (tries === 50) fail(`the phone shows ${await boxes()} and says ${await text(court, 'stands')}, not ${expected} and ${stands}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  await courtShows('王昶 梁伟铿S 阿斯特鲁普R 拉斯穆森', '发球：梁伟铿（右区）→ 接发球：阿斯特鲁普');
  await pairs.send('key A');
  await courtShows('梁伟铿S 王昶 阿斯特鲁普 拉斯穆森R', '发球：梁伟铿（左区）→ 接发球：拉斯穆森');
  await pairs.send('key B'); // the serve passes: 拉斯穆森 serves from where he stands
  await courtShows('梁伟铿R 王昶 阿斯特鲁普 拉斯穆森S', '发球：拉斯穆森（左区）→ 接发球：梁伟铿');
  // The arrow runs from the server's box (right half, bottom) over the net to the receiver's.
  const arrow = await court.$eval('#arrow', (a) => ({ shown: a.style.display !== 'none', x1: +a.getAttribute('x1'), x2: +a.getAttribute('x2'), y1: +a.getAttribute('y1'), y2: +a.getAttribute('y2') }));
  if (!arrow.shown || !(arrow.x1 > 110 && arrow.x2 < 110 && arrow.y1 > arrow.y2)) fail(`the arrow is not from the server to the receiver: ${JSON.stringify(arrow)}`);
  if (process.env.PHONE_SHOT) await court.screenshot({ path: process.env.PHONE_SHOT });
  const pairsOverlay = await browser.newPage();
  await pairsOverlay.goto(`http://127.0.0.1:${pairsPort}/overlay`);
  await pairsOverlay.waitForFunction(() => document.getElementById('pointsB').textContent === '1', { timeout: 5000 })
    .catch(() => fail('the doubles overlay never showed 1 : 1'));
  if (await underlined(pairsOverlay) !== 'nameB:拉斯穆森') fail(`the overlay underlines ${await underlined(pairsOverlay)}, not 拉斯穆森`);
  await pairsOverlay.close();
  await court.bringToFront();
  await pairs.send('run 交换场地'); // the ends changed: B's pair on the left half
  await courtShows('拉斯穆森S 阿斯特鲁普 王昶 梁伟铿R', '发球：拉斯穆森（左区）→ 接发球：梁伟铿');
  await pairs.send('undo');
  await pairs.send('undo');
  await courtShows('梁伟铿S 王昶 阿斯特鲁普 拉斯穆森R', '发球：梁伟铿（左区）→ 接发球：拉斯穆森');
  console.log('remote: doubles, the court as the players stand; the serve passing to the other pair, the change of ends and undo');
} finally {
  await browser.close();
  board.child.stdin.write('quit\n');
  if (pairs) pairs.child.stdin.write('quit\n');
}
