// A real board (board_harness) driven a line at a time: send() writes a command and returns the
// lines printed before its "ok".
import { spawn } from 'node:child_process';
import readline from 'node:readline';

export class Board {
  constructor(harnessPath, args, options = {}) {
    this.child = spawn(harnessPath, args, { ...options, stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = [];
    this.waiting = [];
    // A board that could not start says so as its first line, and the test fails on it.
    this.child.on('error', (e) => this.line(`error ${e.message}`));
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => this.line(line));
  }
  line(line) {
    const w = this.waiting.shift();
    if (w) w(line); else this.lines.push(line);
  }
  // Ends the board's process, if one was ever started and is still running: a child that never
  // got a process id is not signalled (kill(0) would hit the whole process group).
  kill(signal = 'SIGKILL') {
    if (this.child.pid > 0 && this.child.exitCode === null && this.child.signalCode === null) this.child.kill(signal);
  }
  next() { return this.lines.length ? Promise.resolve(this.lines.shift()) : new Promise((r) => this.waiting.push(r)); }
  async send(command) {
    this.child.stdin.write(`${command}\n`);
    const answers = [];
    for (;;) { const line = await this.next(); if (line === 'ok') return answers; answers.push(line); }
  }
  async points() { const [line] = await this.send('points'); const [, a, b] = line.split(' '); return [Number(a), Number(b)]; }
  async state() { const [line] = await this.send('state'); return JSON.parse(line.slice('state '.length)); }
}
