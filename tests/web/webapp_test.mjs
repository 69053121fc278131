// The browser game as an installable web app, served by a real tollix-server on loopback to headless Chromium
// in a phone's shape: it loads from /tollix/play/, Chromium finds it installable, the worker takes control, it
// starts with the service stopped, a new build takes over whole at the next load and a half-published one never.
//
// usage: node webapp_test.mjs --server PATH/TO/tollix-server --package scripts/web-package [--site build-web/site]
// Runs on a small stand-in build made here (a page, a script, a WebAssembly module and a data file) packed by
// the real packager, then, when --site holds the packed real game, on that too. Exit 77 (skipped) without
// puppeteer-core or Chromium.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import http from 'node:http';

import { cssOf, instances, sleep, sumToTarget, waitFor } from './game.mjs';

const args = Object.fromEntries(process.argv.slice(2).reduce((acc, a, i, all) =>
  (a.startsWith('--') ? [...acc, [a.slice(2), all[i + 1]]] : acc), []));
const CHROMIUM = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
let puppeteer;
try {
  puppeteer = await import('puppeteer-core');
} catch {
  console.log('puppeteer-core is not installed (npm install in tests/web): skipped');
  process.exit(77);
}
if (!CHROMIUM) {
  console.log('chromium is not installed: skipped');
  process.exit(77);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tollix-webapp-'));
const site = path.join(work, 'site');

// One stand-in build: its script instantiates the module (so the policy must allow WebAssembly), reads the
// data file and says which build it is and what it found.
function standIn(build, dataBytes) {
  const dir = path.join(work, 'in-' + build);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html>\n<html lang="en"><head><meta charset="utf-8">' +
    '<meta name="viewport" content="width=device-width, initial-scale=1"><title>Tollix</title>' +
    '<link rel="stylesheet" href="page.css"></head>\n<body><main id="game">Tollix</main>' +
    '<a href="/tollix/">Tables</a><script src="game.js"></script></body></html>\n');
  fs.writeFileSync(path.join(dir, 'page.css'), 'body { background: #222328; color: #F3F1E2; }\n');
  fs.writeFileSync(path.join(dir, 'game.js'), `'use strict';
(async () => {
  const state = document.body.dataset;
  try {
    await WebAssembly.instantiateStreaming(fetch('tollix.wasm'));
    state.data = String((await (await fetch('tollix.data')).arrayBuffer()).byteLength);
    state.build = '${build}';
    try {
      state.tables = String((await fetch('/tollix/getscores.php?tb=0')).status);
    } catch (e) {
      state.tables = 'offline';
    }
    state.state = 'ready';
  } catch (e) {
    state.state = 'failed: ' + e;
  }
})();
`);
  fs.writeFileSync(path.join(dir, 'tollix.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(dir, 'tollix.data'), Buffer.alloc(dataBytes, build.charCodeAt(1)));
  return dir;
}

// Packs a build and puts it in place of the served one, as an operator's install would.
function publish(build, dataBytes, spoil) {
  const out = path.join(work, 'site-' + build);
  execFileSync(args.package, [out, standIn(build, dataBytes)], { stdio: 'ignore' });
  if (spoil) spoil(out);
  fs.rmSync(site, { recursive: true, force: true });
  fs.renameSync(out, site);
}

let server = null;
let port = 0;
async function startServer() {
  const log = path.join(work, 'server.log');
  const fd = fs.openSync(log, 'a');
  const before = fs.statSync(log).size;
  server = spawn(args.server, ['--port', String(port), '--db', path.join(work, 'scores.db'), '--dev',
    '--web-root', site], { stdio: ['ignore', 'ignore', fd] });
  for (let i = 0; i < 200; ++i) {
    const m = fs.readFileSync(log, 'utf8').slice(before).match(/listening on 127\.0\.0\.1:(\d+)/);
    if (m) {
      port = Number(m[1]);
      return;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the service did not start');
}
async function stopServer() {
  const done = new Promise((r) => server.once('exit', r));
  server.kill('SIGTERM');
  await done;
  server = null;
}


function fetchText(url) {
  return new Promise((resolve) => {
    http.get(url, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve(body));
    }).on('error', () => resolve(''));
  });
}

// A round of time attack, as a player on the phone plays it by touch (or on a computer with the mouse): the
// wheel turned to the mode, two sums made, the clock run out, `atEnd` on the end page, the end page left.
// Returns the score.
async function playTimeAttack(page, { mouse = false, atEnd = async () => {} } = {}) {
  const ratio = mouse ? 1 : puppeteer.KnownDevices['Pixel 5'].viewport.deviceScaleFactor;
  const state = () => page.evaluate(() => Module.tollixPage.state());
  const settled = (s) => s.globals.active === 1;
  const tap = async (inst) => {
    const st = await state();
    const now = st.instances.find((i) => i.id === inst.id) || inst;
    const p = cssOf(st, now.x, now.y, ratio);
    if (mouse) await page.mouse.click(p.x, p.y);
    else await page.touchscreen.tap(p.x, p.y);
    await sleep(150);
  };
  const finger = mouse ? {
    start: async (x, y) => { await page.mouse.move(x, y); await page.mouse.down(); },
    move: (x, y) => page.mouse.move(x, y),
    end: () => page.mouse.up(),
  } : {
    start: (x, y) => page.touchscreen.touchStart(x, y),
    move: (x, y) => page.touchscreen.touchMove(x, y),
    end: () => page.touchscreen.touchEnd(),
  };
  let st = await waitFor(state, (x) => x.scene && x.scene.startsWith('rm_menu') && x.globals.current_menu === 0 &&
    instances(x, 'mb_play').length && settled(x) && x, 'the main page');
  const wheel = instances(st, 'selector')[0];
  const centre = cssOf(st, wheel.x, wheel.y, ratio);
  const radius = cssOf(st, wheel.x + 225, wheel.y, ratio).x - centre.x;
  const along = (deg) => ({ x: centre.x + radius * Math.cos(deg * Math.PI / 180),
    y: centre.y - radius * Math.sin(deg * Math.PI / 180) });
  // The wheel keeps the last mode played (a page of the same origin may have played it already).
  if (st.globals.game_mode !== 1) {
    await finger.start(along(0).x, along(0).y);
    for (let deg = 10; deg <= 180; deg += 10) {
      await finger.move(along(deg).x, along(deg).y);
      await sleep(40);
    }
    await finger.end();
  }
  await waitFor(state, (x) => x.globals.game_mode === 1 && instances(x, 'selector')[0].fields.moving === 0 && x,
    'time attack on the wheel', 10000);
  await sleep(600);
  await tap(instances(await state(), 'mb_play')[0]);
  await waitFor(state, (x) => x.scene === 'rm_playground' && instances(x, 'gb_start').length && x, 'the field');
  await sleep(600);
  await tap(instances(await state(), 'gb_start')[0]);
  await waitFor(state, (x) => instances(x, 'game').some((g) => g.fields.active === 1) && x, 'play');
  await sleep(800);
  let sums = 0;
  for (let tries = 0; tries < 12 && sums < 2; tries++) {
    st = await state();
    if (!instances(st, 'game').some((g) => g.fields.active === 1)) break;
    const pick = sumToTarget(st);
    const before = st.globals.score;
    if (!pick) {
      const draw = instances(st, 'token').find((k) => k.fields.my_number === 23);
      if (draw) await tap(draw);
      await sleep(700);
      continue;
    }
    for (const k of pick) await tap(k);
    await sleep(900);
    if ((await state()).globals.score > before) sums++;
  }
  const until = Date.now() + 150000;
  for (;;) {
    st = await state();
    if (instances(st, 'textbox_name').length && instances(st, 'mb_nexttomain').length && settled(st)) break;
    if (Date.now() > until) throw new Error('no end page; scene ' + st.scene);
    const ok = instances(st, 'gb_ok')[0];
    if (ok && settled(st)) await tap(ok);
    await sleep(300);
  }
  const score = st.globals.score;
  await atEnd();
  await tap(instances(await state(), 'mb_nexttomain')[0]);
  await waitFor(state, (x) => x.scene && x.scene.startsWith('rm_menu') && x, 'the main page again');
  return score;
}

const results = [];
// Chromium's reasons the page cannot be installed. The icons are fetched for the check, so it settles once they are
// there: asked again for up to five seconds while it still finds any.
async function installabilityErrors(cdp) {
  let errors = [];
  for (let i = 0; i < 20; ++i) {
    errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    if (errors.length === 0) break;
    await new Promise((r) => setTimeout(r, 250));
  }
  return errors;
}

async function check(name, body) {
  try {
    await body();
    results.push([name, true]);
    console.log('ok', name);
  } catch (e) {
    results.push([name, false]);
    console.log('FAIL', name, '\n ', e.message);
  }
}

async function loaded(page, url) {
  if (url) await page.goto(url, { waitUntil: 'load' });
  else await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.body && document.body.dataset.state, { timeout: 20000 });
  return page.evaluate(() => ({ ...document.body.dataset }));
}

let browser;
try {
  publish('v1', 300000);
  await startServer();
  const url = `http://127.0.0.1:${port}/tollix/play/`;
  browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, userDataDir: path.join(work, 'profile'),
    args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu',
      '--no-first-run', '--disable-background-networking'],
  });
  const page = await browser.newPage();
  await page.emulate(puppeteer.KnownDevices['Pixel 5']);
  const policyErrors = [];
  page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) policyErrors.push(m.text()); });

  await check('the game loads from /tollix/play/ under the service\'s policy', async () => {
    const s = await loaded(page, url);
    assert.equal(s.state, 'ready');
    assert.equal(s.build, 'v1');
    assert.equal(s.data, '300000');
    assert.equal(s.tables, '200');
    assert.deepEqual(policyErrors, []);
  });

  await check('Chromium finds it installable', async () => {
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    assert.equal(JSON.parse(manifest.data).display, 'standalone');
    assert.deepEqual(await installabilityErrors(cdp), []);
  });

  await check('the service worker takes control, and each file crosses the network once', async () => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    // The worker takes the content-named files from the HTTP cache the page filled.
    const log = fs.readFileSync(path.join(work, 'server.log'), 'utf8');
    for (const ext of ['wasm', 'data', 'js']) {
      const asked = log.match(new RegExp(`route=/tollix/play/(game|tollix)\\.[0-9a-f]{16}\\.${ext} status=200`, 'g')) || [];
      assert.equal(asked.length, 1, ext);
    }
  });

  await check('it starts with the service stopped', async () => {
    await stopServer();
    const s = await loaded(page);
    assert.equal(s.state, 'ready');
    assert.equal(s.build, 'v1');
    assert.equal(s.tables, 'offline');
    await startServer();
  });

  await check('a new build takes over whole at the next load', async () => {
    publish('v2', 200000);
    // The load that finds it still runs the old build, whole; the worker fetches the new one meanwhile.
    const first = await loaded(page);
    assert.equal(first.build, 'v1', JSON.stringify(first));
    assert.equal(first.data, '300000', JSON.stringify(first));
    // Its cache stored and its worker activated: what the next navigation is answered from.
    const version = fs.readFileSync(path.join(site, 'sw.js'), 'utf8').match(/const VERSION = '([0-9a-f]+)'/)[1];
    await page.waitForFunction(async (v) => {
      const reg = await navigator.serviceWorker.getRegistration();
      return (await caches.keys()).includes('tollix-play-' + v) && reg.active !== null &&
        reg.active.state === 'activated' && reg.installing === null && reg.waiting === null;
    }, { timeout: 20000 }, version);
    const next = await loaded(page);
    assert.equal(next.build, 'v2', JSON.stringify(next));
    assert.equal(next.data, '200000', JSON.stringify(next));
  });

  await check('a build missing a file never takes over', async () => {
    publish('v3', 100000, (dir) => {
      for (const name of fs.readdirSync(dir)) if (name.includes('.data')) fs.rmSync(path.join(dir, name));
    });
    for (let i = 0; i < 2; ++i) {
      const s = await loaded(page);
      assert.equal(s.build, 'v2');
      assert.equal(s.data, '200000');
    }
    const builds = await page.evaluate(async () => (await caches.keys()).join(' '));
    assert.equal(builds.split(' ').length, 2, builds);
  });

  // The real game, when its packed build is there (`make web`): the checks that apply to it. It runs once its
  // page hides the status line.
  if (args.site && fs.existsSync(path.join(args.site, 'index.html'))) {
    await stopServer();
    fs.rmSync(site, { recursive: true, force: true });
    fs.cpSync(args.site, site, { recursive: true });
    port = 0;  // another origin: a worker and caches of its own
    const logBefore = fs.statSync(path.join(work, 'server.log')).size;
    await startServer();
    const gameUrl = `http://127.0.0.1:${port}/tollix/play/`;
    const real = await browser.newPage();
    await real.emulate(puppeteer.KnownDevices['Pixel 5']);
    const problems = [];
    real.on('pageerror', (e) => problems.push(e.message));
    real.on('console', (m) => { if (/Content Security Policy/.test(m.text())) problems.push(m.text()); });
    const running = () => real.waitForFunction(
      () => (document.getElementById('status') || {}).classList?.contains('gone'), { timeout: 60000 });
    await check('the real game runs from /tollix/play/ under the service\'s policy', async () => {
      await real.goto(gameUrl, { waitUntil: 'load' });
      await running();
      assert.deepEqual(problems, []);
    });
    await check('the real game is installable and its worker takes control', async () => {
      const cdp = await real.createCDPSession();
      assert.deepEqual(await installabilityErrors(cdp), []);
      await real.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    });
    await check('the real game sends its requests to its own origin', async () => {
      const log = fs.readFileSync(path.join(work, 'server.log'), 'utf8').slice(logBefore);
      assert.match(log, /route=\/(vorn|tollix)\/(?!play)/);
    });
    await check('the real game starts with the service stopped', async () => {
      await stopServer();
      await real.reload({ waitUntil: 'load' });
      await running();
      await startServer();
    });
    await check('a round played offline reaches the service once it is back', async () => {
      await stopServer();
      await real.goto(gameUrl + '?seed=3&speed=4', { waitUntil: 'load' });
      const score = await playTimeAttack(real);
      assert.ok(score > 0, 'no score made');
      await startServer();
      // The game's own queue sends it again; the service was not there when the round ended.
      let table = '';
      for (let i = 0; i < 300 && !table.includes('|' + score); i++) {
        await sleep(200);
        table = await fetchText(`http://127.0.0.1:${port}/tollix/getscores.php?tb=2`);
      }
      assert.ok(table.includes('|' + score), `score ${score} not in the table: ${table.slice(0, 120)}`);
    });
    await check('the real game\'s online list leads to the tables page', async () => {
      const ratio = puppeteer.KnownDevices['Pixel 5'].viewport.deviceScaleFactor;
      const state = () => real.evaluate(() => Module.tollixPage.state());
      const tap = async (kind, probe = () => true) => {
        const st = await waitFor(state, (x) => x.globals.active === 1 && instances(x, kind).find(probe) && x, kind);
        const i = instances(st, kind).find(probe);
        const p = cssOf(st, i.x, i.y, ratio);
        await real.touchscreen.tap(p.x, p.y);
        await sleep(150);
      };
      await real.goto(gameUrl, { waitUntil: 'load' });
      await tap('mb_podium');
      await tap('mb_hiscores_select', (b) => b.fields.number === 1);
      const tables = `http://127.0.0.1:${port}/tollix/`;
      const opened = browser.waitForTarget((t) => t.url() === tables, { timeout: 30000 });
      opened.catch(() => {});  // awaited below, once the button is pressed
      await waitFor(state, (x) => instances(x, 'mb_all_tables').some((b) => b.fields.visible) && x, 'the button');
      await sleep(500);
      if (process.env.TOLLIX_WEB_SHOTS) await real.screenshot({ path: path.join(process.env.TOLLIX_WEB_SHOTS, 'online-list.png') });
      await tap('mb_all_tables', (b) => b.fields.visible);
      const page = await (await opened).page();
      await page.waitForSelector('a[href="play/"]', { timeout: 20000 });
      assert.match(await page.title(), /Tollix/);
      await page.close();
      assert.equal((await state()).scene.startsWith('rm_menu'), true, 'the game stays where it was');
    });
    await check('a computer\'s keyboard types the name while the focus ring rests on the closed box', async () => {
      await real.close();  // one page of the game's origin at a time, as its storage is kept whole
      const desk = await browser.newPage();
      await desk.setViewport({ width: 800, height: 900 });
      await desk.goto(gameUrl + '?seed=5&speed=4', { waitUntil: 'load' });
      const state = () => desk.evaluate(() => Module.tollixPage.state());
      const ring = async () => instances(await state(), 'focus_ring')[0].fields.focused_kind;
      const box = async () => instances(await state(), 'textbox_name')[0].fields;
      const key = async (k) => {
        await desk.keyboard.press(k);
        await sleep(300);
      };
      const type = async (text) => {
        await desk.keyboard.type(text, { delay: 60 });
        await sleep(400);
      };
      const ringToBox = async () => {
        for (let i = 0; i < 8 && (await ring()) !== 'textbox_name'; i++) await key('Tab');
        assert.equal(await ring(), 'textbox_name');
        assert.equal((await box()).active, 0, 'the ring rests on the closed box');
      };
      const score = await playTimeAttack(desk, { mouse: true, atEnd: async () => {
        await ringToBox();
        await type('Kay');
        assert.equal((await box()).value, 'Kay', 'the first character opened the box, none was lost');
        await key('Enter');
        assert.equal((await box()).active, 0, 'Enter closes it');
        // Tab is the game's while the box is closed: the ring moves on, and back.
        await key('Tab');
        assert.notEqual(await ring(), 'textbox_name', 'Tab moves the ring off the box');
        await ringToBox();
        await type(' Lee');
        assert.equal((await box()).value, 'Kay Lee');
        await key('Enter');
        // The page's focus taken from the field (a click beside the game): typing still goes into the box.
        await desk.evaluate(() => document.activeElement && document.activeElement.blur());
        await type('s');
        assert.equal((await box()).value, 'Kay Lees');
        await key('Backspace');
        await key('Enter');
        assert.equal((await box()).value, 'Kay Lee');
      } });
      let table = '';
      for (let i = 0; i < 100 && !table.includes('Kay Lee|' + score); i++) {
        await sleep(200);
        table = await fetchText(`http://127.0.0.1:${port}/tollix/getscores.php?tb=2`);
      }
      assert.ok(table.includes('Kay Lee|' + score), `Kay Lee's ${score} not in the table: ${table.slice(0, 160)}`);
      await desk.close();
    });
  } else if (args.site) {
    console.log('no packed build at ' + args.site + ': the real game\'s checks skipped');
  }
} finally {
  if (browser) await browser.close();
  if (server) await stopServer();
  fs.rmSync(work, { recursive: true, force: true });
}
const failed = results.filter(([, ok]) => !ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
