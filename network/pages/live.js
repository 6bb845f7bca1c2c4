'use strict';
// The board's live channel for its pages, one copy for all of them: connects, answers the
// board's clock, pings once a second, and treats 3 s of silence as a lost link, and an attempt
// that has not opened in 3 s as a failed one (a dropped or held packet would keep it waiting for
// good). A lost link is dropped at once (nothing queued on it is sent later) and opened again
// after a pause that grows from 0.5 s to 2 s, so the page is back soon after its network.
//   const live = openLive('/live', { open(), message(m), down() });
//   live.send(o)  live.up()  live.serverNow()  live.idle()  live.restart()
// and clockText(countdown), the state's countdown as the board says it for these pages; pointText,
// where the match stands as every page says it (durationText and timeOnCourt are hallpage.js's).
function openLive(path, on) {
  const HEARTBEAT_MS = 1000;
  const SILENCE_MS = 3000;
  let ws = null;
  let delay = 500;
  let heard = 0;
  let attempted = 0;
  let clock = { t: 0, at: 0 };
  function connect() {
    const socket = new WebSocket(`ws://${location.host}${path}`);
    ws = socket;
    attempted = performance.now();
    socket.onopen = () => {
      delay = 500;
      heard = performance.now();
      if (on.open) on.open();
    };
    socket.onmessage = (e) => {
      if (socket !== ws) return;
      heard = performance.now();
      const m = JSON.parse(e.data);
      if (typeof m.t === 'number') clock = { t: m.t, at: heard };
      if (m.type !== 'pong' && on.message) on.message(m);
    };
    socket.onclose = () => { if (socket === ws) lost(); };
  }
  function lost() {
    const old = ws;
    ws = null;
    if (old) { old.onclose = null; old.onmessage = null; try { old.close(); } catch (e) { /* closed */ } }
    if (on.down) on.down();
    setTimeout(connect, delay);
    delay = Math.min(Math.max(delay * 2, 500), 2000);
  }
  function open() { return ws && ws.readyState === WebSocket.OPEN; }
  // An attempt given up has waited long enough: the next one goes at once.
  setInterval(() => {
    if (ws && ws.readyState === WebSocket.CONNECTING && performance.now() - attempted > SILENCE_MS) { delay = 0; lost(); }
  }, 250);
  setInterval(() => {
    if (!open()) return;
    if (performance.now() - heard > SILENCE_MS) { lost(); return; }
    ws.send(JSON.stringify({ type: 'ping' }));
  }, HEARTBEAT_MS);
  connect();
  return {
    send(o) { if (open()) ws.send(JSON.stringify(o)); },
    // Open and heard from lately.
    up() { return open() && performance.now() - heard < SILENCE_MS; },
    // Nothing still waiting to leave: a tap sent now goes at once.
    idle() { return open() && ws.bufferedAmount === 0; },
    // The board's clock now, as far as this page can tell.
    serverNow() { return Math.round(clock.t + performance.now() - clock.at); },
    // Start afresh at once, e.g. after the phone slept.
    restart() { delay = 100; lost(); },
  };
}

// The countdown as the board says it for the spectators ("局间休息 1:20"): the interval and the
// rest count down, a time-out counts up.
function clockText(c) {
  if (!c || !c.showing || typeof c.longText !== 'string') return '';
  return c.longText.slice(0, 32);
}

// Who a side of the state is: its name, else its letter; both sides are 双方.
function sideName(s, sides) {
  if (sides.length > 1) return '双方';
  const name = sides === 'A' ? s.names.A : s.names.B;
  return name || sides;
}

// Game point or match point, as the board's rules say: "赛点 石宇奇", "局点 双方", or ''.
function pointText(s) {
  if (s.matchPoint) return `赛点 ${sideName(s, s.matchPoint)}`;
  if (s.gamePoint) return `局点 ${sideName(s, s.gamePoint)}`;
  return '';
}


// One player of a side as the settings write it ("梁伟铿/王昶"): the whole name in singles.
function player(s, to) {
  const names = String(s.names[to[0]] || '').split('/').filter((n) => n.trim());
  if (to.length < 2) return names.join('/') || `${to}方`;
  return (names.length < 2 ? names[0] : names[Number(to[1]) - 1]) || to;
}
// A side's names into `box`, the server's underlined (a span of class "server"): the whole name
// in singles, the one player who serves in doubles; nobody between games.
function showNames(box, s, side) {
  const players = String(s.names[side] || '').split('/');
  const server = s.phase === 'playing' && /^[AB][12]$/.test(String(s.server)) && s.server[0] === side
    ? (players.filter((n) => n.trim()).length > 1 ? Number(s.server[1]) - 1 : 0) : -1;
  box.textContent = '';
  players.forEach((name, i) => {
    if (i > 0) box.append('/');
    const span = document.createElement('span');
    span.textContent = name;
    if (i === server) span.className = 'server';
    box.appendChild(span);
  });
}
// An ending other than on points in the board's own words ("石宇奇 退赛", "未赛"), as it publishes
// them: never worked out again here.
function endingText(s) {
  return typeof s.endingText === 'string' ? s.endingText.slice(0, 80) : '';
}
const kCard = { warning: '警告', fault: '违例', disqualified: '取消比赛资格' };
// The umpire's cards as lines in `box`: a mark of the card's colour (class warning, fault or
// disqualified), the player, and the game and score when it was given.
function showCards(box, s) {
  box.textContent = '';
  for (const c of Array.isArray(s.cards) ? s.cards : []) {
    const line = document.createElement('div');
    const mark = document.createElement('span');
    mark.className = `mark ${c.card}`;
    const score = Array.isArray(c.score) ? `${c.score[0]}:${c.score[1]}` : '';
    line.append(mark, `${player(s, String(c.to))} ${kCard[c.card] || ''}（第${c.game}局 ${score}）`);
    box.appendChild(line);
  }
}
