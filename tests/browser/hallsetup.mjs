// The hall as the README sets it up, for the desk's tests: Debian's Mosquitto with the shipped
// configuration and access list on free loopback ports, users made by mosquitto_passwd (the desk,
// and one per court named as the court), and real boards, each with its own folder, court and
// broker user.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Board } from './board.mjs';

export const kDeskPassword = 'd3sk-pw';
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The q-quantile of sorted samples, by the benchmark program's rule (the nearest of n - 1 steps):
// the 99th percentile of 100 samples is the second largest, not the largest.
export const percentile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.round(q * (sorted.length - 1)))];

export function fail(message) {
  console.error(`FAIL ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

export async function until(what, seconds, test) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const result = await test();
    if (result) return result;
    if (Date.now() > deadline) fail(`${what} (within ${seconds} s)`);
    await sleep(100);
  }
}

// A loopback port nobody holds now, below the ports the system hands out for outgoing connections
// (from 32768): tests run side by side, and another's connection cannot take it meanwhile.
export const freePort = () => new Promise((resolve) => {
  const tryPort = () => {
    const port = 20000 + Math.floor(Math.random() * 12768);
    const s = net.createServer();
    s.once('error', tryPort);
    s.listen(port, '127.0.0.1', () => s.close(() => resolve(port)));
  };
  tryPort();
});

// Listening, or false once the process has ended (its port taken meanwhile, say).
export function listening(child, port, seconds) {
  const deadline = Date.now() + seconds * 1000;
  return new Promise((resolve) => {
    const poll = () => {
      if (child.exitCode !== null || child.signalCode !== null || Date.now() > deadline) { resolve(false); return; }
      const s = net.connect(port, '127.0.0.1', () => { s.destroy(); resolve(true); });
      s.on('error', () => setTimeout(poll, 100));
    };
    poll();
  });
}

// A court whose board is not in this test: a real scoreboard-mqtt, fed as its board feeds it,
// publishing the state given (the benchmark's hall of 40 courts).
const publishers = [];
process.on('exit', () => publishers.forEach((p) => p.kill('SIGKILL')));
export function startPublisher(harnessPath, { port, court, state, user = '', password = '' }) {
  const program = path.join(path.dirname(path.resolve(harnessPath)), '..', 'scoreboard-mqtt');
  const child = spawn(program, [], { stdio: ['pipe', 'ignore', 'ignore'] });
  const broker = { host: '127.0.0.1', port, court: String(court), board: `pub${court}` };
  if (user) Object.assign(broker, { user, password });
  child.stdin.write(`${JSON.stringify({ broker })}\n${JSON.stringify({ state })}\n`);
  publishers.push(child);
  return child;
}

// A board's state as another court would publish it: its own court and players.
export function otherCourt(state, court) {
  return { ...state, names: { A: `选手${court}A`, B: `选手${court}B` } };
}

export class Hall {
  constructor(harnessPath, courts, screensFile) {
    this.harnessPath = harnessPath;
    this.screensFile = screensFile;
    this.boards = new Map();
    this.work = fs.mkdtempSync(path.join(os.tmpdir(), 'hall-desk-'));
    fs.chmodSync(this.work, 0o755); // started as root, Mosquitto reads its files as its own user
    this.users = path.join(this.work, 'hall.passwd');
    this.passwd('desk', kDeskPassword);
    for (let c = 1; c <= courts; ++c) this.passwd(String(c), `court-${c}-pw`);
    fs.chmodSync(this.users, 0o644);
    this.acl = path.join(this.work, 'hall.acl');
    fs.copyFileSync(new URL('../../packaging/mosquitto-hall.acl', import.meta.url), this.acl);
    fs.chmodSync(this.acl, 0o644);
    this.store = path.join(this.work, 'store');
    fs.mkdirSync(this.store);
    fs.chmodSync(this.store, 0o777);
    this.shipped = fs.readFileSync(new URL('../../packaging/mosquitto-hall.conf', import.meta.url), 'utf8');
    this.mosquitto = process.env.MOSQUITTO || (fs.existsSync('/usr/sbin/mosquitto') ? '/usr/sbin/mosquitto' : 'mosquitto');
    this.broker = null;
    process.on('exit', () => {
      for (const b of this.boards.values()) b.kill();
      if (this.broker && this.broker.exitCode === null) this.broker.kill('SIGKILL');
      fs.rmSync(this.work, { recursive: true, force: true });
    });
  }

  passwd(user, password) {
    execFileSync('mosquitto_passwd', [...(fs.existsSync(this.users) ? [] : ['-c']), '-b', this.users, user, password]);
  }

  writeConfig(persistence) {
    let conf = this.shipped
      .replace(/^listener 1883$/m, `listener ${this.tcpPort} 127.0.0.1`)
      .replace(/^listener 9001$/m, `listener ${this.wsPort} 127.0.0.1`)
      .replace(/^password_file .*$/m, `password_file ${this.users}`)
      .replace(/^acl_file .*$/m, `acl_file ${this.acl}`);
    // As Debian's own mosquitto.conf keeps the store, beside the hall's.
    if (persistence) conf += `\npersistence true\npersistence_location ${this.store}/\n`;
    fs.writeFileSync(path.join(this.work, 'mosquitto.conf'), conf);
  }

  // The first start picks its ports; a start again keeps them (the boards know them), with the
  // broker's store kept or, without persistence, everything it held lost.
  async startBroker({ persistence = true } = {}) {
    for (let attempt = 0; attempt < 5; ++attempt) {
      if (!this.tcpPort || (attempt > 0 && this.boards.size === 0)) {
        this.tcpPort = await freePort();
        this.wsPort = await freePort();
      }
      this.writeConfig(persistence);
      const child = spawn(this.mosquitto, ['-c', path.join(this.work, 'mosquitto.conf')], { stdio: 'ignore' });
      if (await listening(child, this.tcpPort, 10)) { this.broker = child; return; }
      child.kill('SIGKILL');
      await sleep(500);
    }
    fail('the broker does not listen');
  }

  stopBroker() {
    const broker = this.broker;
    this.broker = null;
    return new Promise((r) => { broker.once('exit', r); broker.kill('SIGTERM'); });
  }

  // Court c's board, in its own folder (kept from one start to the next), logged in as user "c";
  // with a console on a laptop screen beside it where asked.
  // A folder of its own for a second board on the same court (folder), kept out of `boards`.
  startBoard(court, { console = false, args = [], folder = '' } = {}) {
    const dir = folder || this.folder(court);
    fs.mkdirSync(dir, { recursive: true });
    const env = { ...process.env, BOARD_DIR: dir };
    if (console) env.QT_QPA_PLATFORM = `offscreen:configfile=${this.screensFile}`;
    const b = new Board(this.harnessPath, ['any', `Court=${court}`, 'BrokerHost=127.0.0.1', `BrokerPort=${this.tcpPort}`,
      `BrokerUser=${court}`, `password=court-${court}-pw`, ...args], { env });
    b.court = String(court);
    if (!folder) this.boards.set(court, b);
    return b;
  }

  folder(court) { return path.join(this.work, `court-${court}`); }

  // Court c published by a scoreboard-mqtt of its own, logged in as user "c".
  startPublisher(court, state) {
    return startPublisher(this.harnessPath, { port: this.tcpPort, court, state: otherCourt(state, court),
      user: String(court), password: `court-${court}-pw` });
  }

  // Started, its feed's port known, connected to the broker.
  async started(b) {
    const hello = await b.next();
    const m = /^port (\d+) pin/.exec(hello);
    if (!m) fail(`board ${b.court} did not start: ${hello}`);
    b.port = Number(m[1]);
    await until(`board ${b.court} connected to the broker`, 15, async () =>
      (await b.send('brokerstatus'))[0] === 'broker connected 1 duplicate 0');
  }

  // Ends a board as a crash does (SIGKILL) or as quitting does, and waits until it has gone.
  async end(b, signal) {
    if (signal) b.kill(signal); else b.child.stdin.write('quit\n');
    await new Promise((r) => (b.child.exitCode !== null || b.child.signalCode !== null ? r() : b.child.once('exit', r)));
  }

  // The court's log as a user reads the file: each match's last entry, results only.
  log(court) {
    const file = path.join(this.folder(court), 'results.jsonl');
    const latest = new Map();
    if (!fs.existsSync(file)) return latest;
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
      let e = null;
      try { e = JSON.parse(line); } catch (err) { continue; }
      if (e && e.id) latest.set(e.id, e);
    }
    for (const [id, e] of latest) if (e.withdrawn) latest.delete(id);
    return latest;
  }

  pageUrl(pagesDir, page) { return `file://${path.resolve(pagesDir, page)}#ws://127.0.0.1:${this.wsPort}`; }
}

// The desk page, logged in as the desk.
export async function openDesk(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => fail(`desk page: ${e.message}`));
  await page.goto(url);
  await page.type('#password', kDeskPassword);
  await page.click('#login button');
  await until('the desk connected as desk', 10, () => page.evaluate(() => document.getElementById('status').textContent.startsWith('已连接')));
  return page;
}
