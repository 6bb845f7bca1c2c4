// The overlay and the remote page in a real browser (the system's Chromium, headless) against
// the real board: node pages.mjs BOARD_HARNESS [CHROMIUM]
import { spawn } from 'node:child_process';
import net from 'node:net';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';

const harnessPath = process.argv[2];
const chromium = process.argv[3] || '/usr/bin/chromium';

function fail(message) {
  console.error(`FAIL ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// The board, driven a line at a time.
class Board {
  constructor(port) {
    this.child = spawn(harnessPath, [String(port)], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiting = [];
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
      const w = this.waiting.shift();
      if (w) w(line); else this.lines.push(line);
    });
  }
  next() { return this.lines.length ? Promise.resolve(this.lines.shift()) : new Promise((r) => this.waiting.push(r)); }
  async send(command) {
    this.child.stdin.write(`${command}\n`);
    const answers = [];
    for (;;) { const line = await this.next(); if (line === 'ok') return answers; answers.push(line); }
  }
  async points() { const [line] = await this.send('points'); const [, a, b] = line.split(' '); return [Number(a), Number(b)]; }
}

const port = await freePort();
const board = new Board(port);
const hello = await board.next();
const match = /^port (\d+) pin (\d{6})$/.exec(hello);
if (!match) fail(`the board did not start: ${hello}`);
let pin = match[2];
const base = `http://127.0.0.1:${port}`;

process.on('exit', () => board.child.kill());
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);
const waitText = (page, id, value) => page.waitForFunction(
  (i, v) => document.getElementById(i).textContent === v, { timeout: 5000 }, id, value)
  .catch(() => fail(`#${id} never showed ${value}`));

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
  console.log('overlay: 3 : 0 after Ctrl+A ×3');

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

  // The server goes away and comes back: the overlay says so and reconnects by itself.
  await overlay.bringToFront(); // a screen shows it: not a throttled background tab
  const restart = board.send('restart');
  await overlay.waitForFunction(() => document.getElementById('offline').classList.contains('on'), { timeout: 5000 })
    .catch(() => fail('the overlay shows no disconnected mark'));
  pin = (await restart)[0].split(' ')[1];
  await overlay.waitForFunction(() => !document.getElementById('offline').classList.contains('on'), { timeout: 15000 })
    .catch(() => fail('the overlay did not reconnect'));
  await board.send('key B');
  await waitText(overlay, 'pointsB', '1');
  console.log('overlay: reconnects after the server restarts');
} finally {
  await browser.close();
  board.child.stdin.write('quit\n');
}
