// The pages' shared scripts under Node, in milliseconds: each rule they hold against a table,
// the tables shared with the board's own tests where the board writes the same text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
// Debian 12's Node.js (18) has no global crypto; the browser's is the Web Crypto API.
import { webcrypto } from 'node:crypto';
import vm from 'node:vm';

// The sheets' times as read in UTC, as the board's own test of the same table reads them.
process.env.TZ = 'UTC';
const root = new URL('../../', import.meta.url);
const read = (path) => readFileSync(new URL(path, root), 'utf8');
const table = (path) => JSON.parse(read(path));

// A page's globals, as much of a browser as the scripts touch when they load or are called.
function page(hash = '', scripts = ['live.js', 'hallpage.js']) {
  const replaced = [];
  const context = vm.createContext({
    location: { host: 'court.local', hostname: 'court.local', hash, pathname: '/hall.html', search: '' },
    history: { replaceState: (state, title, url) => replaced.push(url) },
    localStorage: { getItem: () => null, setItem() {} }, crypto: webcrypto,
    performance, setTimeout, clearTimeout, setInterval: () => 0, console, URL,
  });
  for (const script of scripts.map((s) => `network/pages/${s}`))
    vm.runInContext(read(script), context, { filename: script });
  const get = (name) => vm.runInContext(name, context);
  return { get, replaced };
}
const p = page();

test('durations as every page says them, as the board does', () => {
  const durationText = p.get('durationText');
  for (const row of table('tests/data/durations.json'))
    assert.equal(durationText(row.seconds), row.text, row.row);
  for (const hostile of [NaN, 'abc', null, undefined, {}, '12abc'])
    assert.equal(durationText(hostile), '0:00', String(hostile));
});

test('CSV cells as the court writes them: quoted where needed, never a formula', () => {
  const csvCell = p.get('csvCell');
  for (const row of table('tests/data/csv_cells.json'))
    assert.equal(csvCell(row.text), row.cell, row.row);
});

test('the desk\'s CSV rows as the court\'s console writes them', () => {
  const desk = page('', ['live.js', 'hallpage.js', 'desk-order.js', 'desk-courts.js', 'desk-sheet.js']);
  const csvRow = desk.get('csvRow');
  for (const row of table('tests/data/csv_rows.json'))
    assert.deepEqual(Array.from(csvRow(`${row.result.court}/${row.result.id}`, row.result)), row.cells, row.row);
});

test('the countdown as the board says it, never worked out on the page', () => {
  const clockText = p.get('clockText');
  const rows = [
    [{ showing: false, kind: 'R', seconds: 80, longText: '局间休息 1:20' }, ''],
    [null, ''],
    [{ showing: true, kind: 'R', seconds: 80, longText: '局间休息 1:20' }, '局间休息 1:20'],
    // The board's text, whatever the seconds beside it say.
    [{ showing: true, kind: 'T', seconds: 99, longText: '技术暂停 0:42' }, '技术暂停 0:42'],
    [{ showing: true, kind: 'R', seconds: 80 }, ''],
    [{ showing: true, longText: { toString: () => 'x' } }, ''],
    [{ showing: true, longText: 'x'.repeat(100) }, 'x'.repeat(32)],
  ];
  for (const [c, text] of rows) assert.equal(clockText(c), text, JSON.stringify(c));
});

test('the time on court as the board keeps it', () => {
  const timeOnCourt = p.get('timeOnCourt');
  const since = performance.now() - 5500; // the state came 5.5 s ago
  const rows = [
    ['before the first point', { timed: false, timeRuns: false, elapsedSeconds: 0 }, true, -1],
    ['points played, a board that says nothing of it', { elapsedSeconds: 30, points: { A: 3, B: 1 } }, true, -1],
    ['running', { timed: true, timeRuns: true, elapsedSeconds: 30 }, true, 35],
    ['the court offline: it stands', { timed: true, timeRuns: true, elapsedSeconds: 30 }, false, 30],
    ['decided: it stands', { timed: true, timeRuns: false, elapsedSeconds: 3725 }, true, 3725],
    ['a hostile number', { timed: true, timeRuns: false, elapsedSeconds: 1e12 }, true, 99 * 3600],
    ['not a number', { timed: true, timeRuns: false, elapsedSeconds: 'x' }, true, 0],
  ];
  for (const [row, s, live, want] of rows) assert.equal(timeOnCourt(s, since, live), want, row);
});

test('a court\'s topic read, whatever a publisher names', () => {
  const Topics = p.get('Topics');
  const rows = [
    ['badminton/courts/3/state', ['state'], ['3', 'state', undefined]],
    ['badminton/courts/3号场/online', ['state', 'online'], ['3号场', 'online', undefined]],
    ['badminton/courts/3/boards/ab12', ['boards'], ['3', 'boards', 'ab12']],
    ['badminton/courts/3/boards/AB12', ['boards'], null],
    ['badminton/courts/3/boards/' + 'a'.repeat(17), ['boards'], null],
    ['badminton/courts/3/boards/ab12', ['state'], null],
    ['badminton/courts//state', ['state'], null],
    ['badminton/courts/3/x/state', ['state'], null],
    ['badminton/results/3/M1', ['state'], null],
    ['other/courts/3/state', ['state'], null],
  ];
  for (const [topic, leaves, want] of rows) {
    const got = Topics.parseCourt(topic, leaves);
    assert.deepEqual(got && Array.from(got).slice(1), want, topic);
  }
  assert.deepEqual(Array.from(Topics.parseResult('badminton/results/3/M1')).slice(1), ['3', 'M1']);
  assert.equal(Topics.parseResult('badminton/results/3/M1/x'), null);
});

test('courts in their natural order: numbers first, then names as Chinese sorts them', () => {
  const byCourt = p.get('byCourt');
  assert.deepEqual(['10', 'B', '2', '一号', '1', 'A'].sort(byCourt), ['1', '2', '10', '一号', 'A', 'B']);
});

test('the broker\'s address from the page\'s, credentials dropped', () => {
  const rows = [
    ['', 'ws://court.local:9001', false],
    ['#ws://192.168.1.10:9001', 'ws://192.168.1.10:9001', false],
    ['#wss://hall.example/mqtt/', 'wss://hall.example/mqtt', false],
    ['#ws://user:secret@192.168.1.10:9001', 'ws://192.168.1.10:9001', true],
    ['#javascript:alert(1)', 'ws://court.local:9001', false],
    ['#ws://[bad', 'ws://court.local:9001', false],
  ];
  for (const [hash, url, rewritten] of rows) {
    const q = page(hash);
    assert.equal(q.get('brokerUrl()'), url, hash);
    assert.equal(q.replaced.length > 0, rewritten, hash);
    assert.ok(!q.replaced.some((u) => u.includes('secret')), hash);
  }
});

test('game and match point named as the board names the sides', () => {
  const pointText = p.get('pointText');
  const names = { A: '石宇奇', B: '' };
  assert.equal(pointText({ names, matchPoint: 'A', gamePoint: 'A' }), '赛点 石宇奇');
  assert.equal(pointText({ names, matchPoint: '', gamePoint: 'B' }), '局点 B');
  assert.equal(pointText({ names, matchPoint: 'AB', gamePoint: 'AB' }), '赛点 双方');
  assert.equal(pointText({ names, matchPoint: '', gamePoint: '' }), '');
});
