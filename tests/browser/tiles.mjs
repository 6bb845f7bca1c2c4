// The hall page's tiles with the longest texts a tournament gives them, at 6, 20 and 40 courts on
// 1920 × 1080 and 1366 × 768: every element's box inside its tile, no text cut inside its own box,
// a pair broken only at its "/". No broker: the states go straight to the page's message handler.
//   node tiles.mjs _ CHROMIUM PAGES_DIR
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const chromium = process.argv[3] || '/usr/bin/chromium';
const pagesDir = process.argv[4];

function fail(message) {
  console.error(`FAIL ${message}`);
  process.exitCode = 1;
  throw new Error(message);
}

const cards = [
  { to: 'A1', card: 'warning', game: 1, score: [3, 2], at: '' },
  { to: 'A2', card: 'fault', game: 2, score: [9, 9], at: '' },
  { to: 'B1', card: 'warning', game: 2, score: [11, 9], at: '' },
  { to: 'B2', card: 'fault', game: 3, score: [5, 3], at: '' },
];
const base = {
  matchName: '2026年全国羽毛球锦标赛', match: { id: 'XD-QF-2', num: '137', event: '混合双打', round: '1/4决赛' },
  teams: { A: '中国国家羽毛球队', B: '印度尼西亚国家队' }, points: { A: 19, B: 20 }, games: { A: 1, B: 1 },
  finished: [{ A: 21, B: 19, seconds: 1500 }, { A: 19, B: 21, seconds: 1600 }], serve: 'B', server: 'B2', receiver: 'A1',
  game: 3, format: 15, phase: 'playing', winner: '', ending: '', cards, gamePoint: 'B', matchPoint: 'B',
  elapsedSeconds: 4000, timed: true, timeRuns: true, begun: true, canTake: false,
  countdown: { showing: true, kind: 'R', seconds: 87, text: 'R 1:27', longText: '局间休息 1:27' },
};
// The hardest tiles: a doubles pair of long names, a match over by retirement with its cards, a
// long singles name, an ending with its verdict.
const states = [
  { ...base, names: { A: '郑思维/黄雅琼', B: '普拉文·乔丹/梅拉蒂·戴瓦·奥克塔维安蒂' } },
  { ...base, names: { A: '薛敏/史鑫英', B: '阿斯特鲁普/拉斯穆森' }, phase: 'matchOver', winner: 'A', ending: 'retired',
    verdict: '阿斯特鲁普/拉斯穆森 退赛 · 薛敏/史鑫英 胜', countdown: { showing: false } },
  { ...base, names: { A: '维克托·阿萨尔森', B: '安东尼·西尼苏卡·金廷' }, cards: cards.slice(0, 2).map((c) => ({ ...c, to: c.to[0] + '1' })) },
  { ...base, names: { A: '梁伟铿/王昶', B: '法杰·阿尔菲安/穆罕默德·里安·阿迪安托' }, phase: 'matchOver', winner: 'B',
    ending: 'disqualified', countdown: { showing: false } },
];

const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
try {
  const page = await browser.newPage();
  let checked = 0;
  for (const [width, height] of [[1920, 1080], [1366, 768]]) {
    for (const courts of [6, 20, 40]) {
      await page.setViewport({ width, height });
      // Nothing listens on port 9: the page stays with what it is handed.
      await page.goto(`file://${path.join(pagesDir, 'hall.html')}#ws://127.0.0.1:9`);
      const problems = await page.evaluate(async (n, states) => {
        const bytes = (o) => new TextEncoder().encode(JSON.stringify(o));
        for (let c = 1; c <= n; ++c) message(`badminton/courts/${c}/state`, bytes(states[c % states.length]));
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        await document.fonts.ready;
        const out = [];
        const inside = (r, t) => r.left >= t.left - 0.5 && r.right <= t.right + 0.5 && r.top >= t.top - 0.5 && r.bottom <= t.bottom + 0.5;
        for (const tile of document.querySelectorAll('.tile')) {
          const t = tile.getBoundingClientRect();
          const where = `court ${tile.dataset.court}`;
          if (!inside(t, { left: 0, top: 0, right: innerWidth, bottom: innerHeight })) out.push(`${where}: the tile leaves the screen`);
          for (const e of tile.querySelectorAll('*')) {
            if (!e.textContent || getComputedStyle(e).display === 'none') continue;
            const r = e.getBoundingClientRect();
            if (r.width === 0 && r.height === 0) continue;
            const what = `${where} .${e.className || e.tagName} "${e.textContent.slice(0, 40)}"`;
            if (!inside(r, t)) out.push(`${what}: outside its tile (${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}×${Math.round(r.height)} in ${Math.round(t.left)},${Math.round(t.top)} ${Math.round(t.width)}×${Math.round(t.height)})`);
            if (e.scrollWidth > e.clientWidth + 1 && e.clientWidth > 0) out.push(`${what}: cut (${e.scrollWidth} px of text in ${e.clientWidth})`);
          }
          // A player's name on one line: a pair breaks at its "/" only.
          for (const span of tile.querySelectorAll('.name span')) {
            const lines = new Set([...span.getClientRects()].map((r) => Math.round(r.top)));
            if (lines.size > 1) out.push(`${where}: "${span.textContent}" broken inside the name`);
          }
          // The name never runs into its team's label.
          for (const side of ['A', 'B']) {
            const team = tile.querySelector(`.side-${side} .team`).getBoundingClientRect();
            const name = tile.querySelector(`.side-${side} .name`).getBoundingClientRect();
            if (name.top < team.bottom - 0.5) out.push(`${where} side ${side}: the name overlaps its team`);
          }
        }
        return out;
      }, courts, states);
      if (process.env.TILES_SHOT) await page.screenshot({ path: `${process.env.TILES_SHOT}/tiles-${courts}-${width}.png` });
      if (problems.length) fail(`${courts} courts at ${width} × ${height}: ${problems.length} problems, first ${problems.slice(0, 8).join('; ')}`);
      checked += courts;
    }
  }
  console.log(`hall tiles: ${checked} tiles at 6, 20 and 40 courts on two screens, every text whole inside its tile`);
} finally {
  await browser.close();
}
