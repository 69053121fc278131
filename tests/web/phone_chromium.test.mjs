// The browser game on a phone-sized headless Chromium (390 x 844 CSS pixels at 3 device pixels, touch), served
// with a real tollix-server behind the page's own origin: splash then main page at device pixels, sound held
// until the first touch, a turn to landscape and back refits the view, a whole game played by touch to the end
// page, a name typed through the phone-keyboard path, the result uploaded with its recorded game to a service that
// takes only results it has played again itself, settings and the local table kept over a reload, the tables'
// link to the verified result playing it back in the page to the same score, a replay that cannot be had leaving
// a working game, and a foreign IndexedDB kept aside.
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import path from 'node:path';

import { Checks, chromiumArgs, get, options, startService, tempDir } from './support.mjs';
import { startSite } from './site.mjs';
import { PHONE, PHONE_AGENT, cssOf, instances, sleep, sumToTarget, waitFor } from './game.mjs';

const o = options();
const dir = tempDir('phone');
const shots = process.env.TOLLIX_WEB_SHOTS || dir;
const t = new Checks('phone_chromium');
// Beside a web root the tables link verified results to the game playing them back.
const service = await startService(o.server, dir, ['--require-replay', '--web-root', o.pages[0]]);
const site = await startSite(o.pages, service);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: chromiumArgs() });
const errors = [];
const lines = [];  // the game's debug lines (the page runs with ?verbose)

async function phonePage(context) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => lines.push(m.text()));
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  return page;
}

const state = (page) => () => page.evaluate(() => Module.tollixPage.state());
async function tapOn(page, inst) {
  const st = await state(page)();
  const now = st.instances.find((i) => i.id === inst.id) || inst;
  const p = cssOf(st, now.x, now.y, PHONE.deviceScaleFactor);
  await page.touchscreen.tap(p.x, p.y);
  await sleep(150);
}
const settled = (s) => s.globals.active === 1;
async function mainPage(page) {
  return waitFor(state(page), (s) => s.scene && s.scene.startsWith('rm_menu') && s.globals.current_menu === 0 &&
    instances(s, 'mb_play').length && settled(s) && s, 'the main page');
}

try {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context);
  const url = site.url + '?seed=3&speed=4&verbose';
  await page.goto(url, { waitUntil: 'load' });

  // --- splash, main page, device pixels, sound held --------------------------------------------------------
  const splash = await waitFor(state(page), (s) => s.scene === 'rm_splash' && s, 'the splash', 30000);
  t.ok(splash.scene === 'rm_splash', 'the splash comes first');
  await page.screenshot({ path: path.join(shots, 'phone-splash.png') });
  let st = await mainPage(page);
  await page.screenshot({ path: path.join(shots, 'phone-main.png') });
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('game');
    return { w: c.width, h: c.height, cssW: c.getBoundingClientRect().width, cssH: c.getBoundingClientRect().height };
  });
  t.ok(Math.abs(canvas.w - 1170) <= 2 && canvas.h === 2532, 'drawn at device pixels (1170 x 2532)', canvas);
  t.ok(Math.abs(canvas.cssW - 390) <= 1 && Math.abs(canvas.cssH - 844) <= 1, 'fitted to the viewport', canvas);
  t.ok(st.view.h > st.view.w, 'a portrait view on a portrait phone', st.view);
  t.ok(st.device.platform === 'web' && st.device.capabilities.handheld, 'a handheld web platform', st.device);
  t.ok(instances(st, 'mb_exit').length === 0, 'no exit button in a page');
  t.ok(await page.evaluate(() => getComputedStyle(document.body).touchAction) === 'none', 'the page takes no gestures');
  const before = await page.evaluate(() => Module.tollixPage.audio() && Module.tollixPage.audio().state);
  t.ok(before === 'suspended', 'sound is held until the first touch', before);

  // --- turned to landscape and back ---------------------------------------------------------------------------
  await page.setViewport({ ...PHONE, width: 844, height: 390, isLandscape: true });
  st = await waitFor(state(page), (s) => s.view.w > s.view.h && s.window.w === 2532 && s, 'a landscape view');
  await sleep(500);
  const turned = await page.evaluate(() => ({ w: document.getElementById('game').width,
    h: document.getElementById('game').height }));
  t.ok(turned.w > turned.h, 'turned: the canvas is landscape too', turned);
  await page.screenshot({ path: path.join(shots, 'phone-landscape.png') });
  await page.setViewport(PHONE);
  st = await waitFor(state(page), (s) => s.view.h > s.view.w && s.window.h === 2532 && s, 'the portrait view again');
  st = await mainPage(page);

  // --- a whole game by touch ------------------------------------------------------------------------------------
  // The wheel turned half round by a finger dragged along it: time attack, whose clock ends the game.
  const wheel = instances(st, 'selector')[0];
  const centre = cssOf(st, wheel.x, wheel.y, PHONE.deviceScaleFactor);
  const radius = cssOf(st, wheel.x + 225, wheel.y, PHONE.deviceScaleFactor).x - centre.x;
  const along = (deg) => ({ x: centre.x + radius * Math.cos(deg * Math.PI / 180),
    y: centre.y - radius * Math.sin(deg * Math.PI / 180) });
  await page.touchscreen.touchStart(along(0).x, along(0).y);
  for (let deg = 10; deg <= 180; deg += 10) {
    await page.touchscreen.touchMove(along(deg).x, along(deg).y);
    await sleep(40);
  }
  await page.touchscreen.touchEnd();
  const after = await page.evaluate(() => Module.tollixPage.audio() && Module.tollixPage.audio().state);
  t.ok(after === 'running', 'sound runs after the first touch', after);
  st = await waitFor(state(page), (s) => s.globals.game_mode === 1 && instances(s, 'selector')[0].fields.moving === 0 &&
    s, 'time attack chosen on the wheel', 10000).catch((e) => { t.ok(false, e.message); return state(page)(); });
  await sleep(600);
  await tapOn(page, instances(await state(page)(), 'mb_play')[0]);
  st = await waitFor(state(page), (s) => s.scene === 'rm_playground' && instances(s, 'gb_start').length && s,
    'the playing field');
  await sleep(600);
  await tapOn(page, instances(await state(page)(), 'gb_start')[0]);
  st = await waitFor(state(page), (s) => instances(s, 'game').some((g) => g.fields.active === 1) && s, 'play');
  await sleep(800);
  await page.screenshot({ path: path.join(shots, 'phone-field.png') });
  let sums = 0;
  for (let tries = 0; tries < 12 && sums < 2; tries++) {
    st = await state(page)();
    if (!instances(st, 'game').some((g) => g.fields.active === 1)) break;
    const pick = sumToTarget(st);
    const score = st.globals.score;
    if (!pick) {
      const draw = instances(st, 'token').find((k) => k.fields.my_number === 23);
      if (draw) await tapOn(page, draw);
      await sleep(700);
      continue;
    }
    for (const k of pick) await tapOn(page, k);
    await sleep(900);
    if ((await state(page)()).globals.score > score) sums++;
  }
  st = await state(page)();
  t.ok(sums > 0 && st.globals.score > 0, 'sums made by touch score', { sums, score: st.globals.score });
  // The clock runs out (sooner than in real time: the page's speed); the panel's button ends the game.
  const until = Date.now() + 150000;
  for (;;) {
    st = await state(page)();
    if (instances(st, 'textbox_name').length && instances(st, 'mb_nexttomain').length && settled(st)) break;
    if (Date.now() > until) throw new Error('no end page; scene ' + st.scene);
    const ok = instances(st, 'gb_ok')[0];
    if (ok && settled(st)) await tapOn(page, ok);
    await sleep(300);
  }
  const score = st.globals.score;
  await page.screenshot({ path: path.join(shots, 'phone-end.png') });

  // --- the name through the phone's keyboard: the real field over the name box ----------------------------------
  const box = instances(st, 'textbox_name')[0];
  const field = await page.evaluate(() => {
    const r = document.getElementById('field').getBoundingClientRect();
    return { shown: getComputedStyle(document.getElementById('field')).display !== 'none', x: r.x, y: r.y, w: r.width,
      h: r.height };
  });
  const boxAt = cssOf(st, box.x, box.y, PHONE.deviceScaleFactor);
  t.ok(field.shown && Math.abs(field.x + field.w / 2 - boxAt.x) < 3 && Math.abs(field.y + field.h / 2 - boxAt.y) < 3,
    'the text field lies over the name box', { field, boxAt });
  await page.touchscreen.tap(field.x + field.w / 2, field.y + field.h / 2);
  await waitFor(state(page), (s) => instances(s, 'textbox_name').some((b) => b.fields.active === 1) && s,
    'the name box open');
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
  t.ok(focused === 'field', 'the touch focused the field (the phone keyboard opens)', focused);
  await page.evaluate(() => { document.getElementById('field').select(); });
  await page.keyboard.press('Backspace');
  await page.keyboard.type('Ada Web', { delay: 30 });
  st = await waitFor(state(page), (s) => instances(s, 'textbox_name').some((b) => b.fields.value === 'Ada Web') && s,
    'the typed name in the box', 10000).catch(async (e) => { t.ok(false, e.message); return state(page)(); });
  await page.screenshot({ path: path.join(shots, 'phone-name.png') });
  await page.keyboard.press('Enter');
  st = await waitFor(state(page), (s) => instances(s, 'textbox_name').every((b) => b.fields.active === 0) && s,
    'the name box closed by Enter');
  t.ok(await page.evaluate(() => document.activeElement.id !== 'field'), 'Enter closed the keyboard');
  await tapOn(page, instances(st, 'mb_nexttomain')[0]);
  await mainPage(page);

  // --- the upload reached the service (time attack's table) ---------------------------------------------------------------------------
  let table = '';
  for (let i = 0; i < 100 && !table.includes('Ada Web'); i++) {
    await sleep(200);
    table = await get(`http://127.0.0.1:${service.port}/tollix/getscores.php?tb=2`);
  }
  if (!t.ok(table.includes('Ada Web') && table.includes(String(score)), 'the result reached the service',
    table.slice(0, 200))) {
    console.log(lines.filter((l) => /upload|score|leaderboard/i.test(l)).join('\n'));
    console.log(fs.readFileSync(service.log, 'utf8').slice(-3000));
  }

  // --- kept over a reload ------------------------------------------------------------------------------------------
  await page.waitForFunction(() => Module.tollixPage.kept.count > 0, { timeout: 10000 });
  await page.reload({ waitUntil: 'load' });
  st = await mainPage(page);
  const local = JSON.stringify(st.globals.lhs || st.globals.hiscores || '');
  t.ok(st.globals.name === 'Ada Web' || st.globals.last_name === 'Ada Web', 'the player name setting survived',
    { name: st.globals.name, last: st.globals.last_name });
  t.ok(local.includes('Ada Web'), 'the local table survived the reload', local.slice(0, 200));
  t.ok(st.globals.times_loaded === 2, 'the start counter survived too', st.globals.times_loaded);

  // --- recorded in this browser, verified by the service, watched from the tables' link ------------------------
  const watchOf = (s) => instances(s, 'replay_watch')[0];
  const tables = await get(`${site.origin}/tollix/`);
  const href = ((tables.match(/href="(\/tollix\/play\/#replay=\d+[^"]*)"/) || [])[1] || '').replace(/&amp;/g, '&');
  t.ok(/#replay=\d+&name=Ada%20Web$/.test(href), 'the tables link the verified result to its replay', href);
  const id = (href.match(/replay=(\d+)/) || [])[1];
  const stored = await fetch(`${site.origin}/tollix/replay/${id}`);
  t.ok(stored.status === 200 && (await stored.arrayBuffer()).byteLength > 0, 'the game recorded in Chromium is stored verified',
    stored.status);
  // The link as it stands, at the page's test speed (its game ran at it too).
  await page.goto(site.origin + href.replace('/tollix/play/', '/tollix/play/?speed=4&verbose'), { waitUntil: 'load' });
  st = await waitFor(state(page), (s) => watchOf(s) && watchOf(s).fields.phase === 3 && watchOf(s).fields.taps >= 2 && s,
    'the replay playing', 60000);
  t.ok(st.scene === 'rm_playground' && st.globals.game_mode === 1, 'played back on the field in its own mode',
    { scene: st.scene, mode: st.globals.game_mode });
  await page.screenshot({ path: path.join(shots, 'phone-replay.png') });
  st = await waitFor(state(page), (s) => watchOf(s) && watchOf(s).fields.phase === 4 && s, 'the replay\'s end', 150000);
  t.ok(watchOf(st).fields.score === score, 'the replay ends on the recorded score', { replayed: watchOf(st).fields.score, score });
  st = await waitFor(state(page), (s) => instances(s, 'mb_nexttomain').length && settled(s) && s, 'the replay\'s end page');
  const said = instances(st, 'congrats')[0];
  t.ok(said && said.fields.text.includes('Ada Web') && said.fields.text.includes(String(score)) &&
    !instances(st, 'textbox_name').length, 'its end page names the player and the score, and asks no name',
    said && said.fields.text);
  await page.screenshot({ path: path.join(shots, 'phone-replay-end.png') });
  await tapOn(page, instances(st, 'mb_nexttomain')[0]);
  st = await mainPage(page);
  t.ok(!watchOf(st) && st.globals.game_mode === 1, 'back on the main page with the player\'s own mode', st.globals.game_mode);
  await sleep(1500);
  const listed = await get(`http://127.0.0.1:${service.port}/tollix/getscores.php?tb=2`);
  t.ok(listed.split("Ada Web").length === 2, "the replay uploaded nothing", listed.slice(0, 200));
  t.ok(JSON.stringify(st.globals.lhs || st.globals.hiscores || '') === local, 'nor entered the local table');

  // A replay the service does not have: said so, and the game plays on.
  await page.goto(site.url + '?verbose#replay=999999', { waitUntil: 'load' });
  st = await waitFor(state(page), (s) => watchOf(s) && watchOf(s).fields.phase === 5 && s, 'the failed replay', 30000);
  t.ok(watchOf(st).fields.failure === 'The replay could not be loaded.', 'a missing replay is said to be missing',
    watchOf(st).fields);
  st = await mainPage(page);
  await page.screenshot({ path: path.join(shots, 'phone-replay-missing.png') });

  // --- a foreign database under the game's name is kept aside -------------------------------------------------
  const other = await browser.createBrowserContext();
  const fresh = await phonePage(other);
  await fresh.goto(site.blank, { waitUntil: 'load' });
  await fresh.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('/tollix', 21);
    r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').put({ not: 'a file' }, '/tollix/settings.ini');
    r.onsuccess = () => { r.result.close(); resolve(); };
    r.onerror = () => reject(r.error);
  }));
  await fresh.goto(url, { waitUntil: 'load' });
  st = await mainPage(fresh);
  t.ok(st.globals.times_loaded === 1, 'a foreign store: the game starts from its defaults', st.globals.times_loaded);
  const dbs = await fresh.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
  t.ok(dbs.some((n) => /^\/tollix\.unreadable-\d{8}-\d{6}/.test(n)), 'the foreign database is kept aside', dbs);
  t.ok(await fresh.evaluate(() => Module.tollixPage.kept.aside !== ''), 'the page says so');
  await fresh.waitForFunction(() => Module.tollixPage.kept.count > 0, { timeout: 10000 });
  await fresh.reload({ waitUntil: 'load' });
  await mainPage(fresh);
  t.ok(await fresh.evaluate(() => Module.tollixPage.kept.aside === ''), 'the fresh store reads back at the next visit');
  t.ok(errors.length === 0, 'no page errors', errors);
} catch (e) {
  t.ok(false, 'ran to the end', e.stack || String(e));
  for (const p of await browser.pages()) await p.screenshot({ path: path.join(shots, 'phone-failed.png') }).catch(() => {});
} finally {
  await browser.close();
  await site.close();
  await service.stop();
}
t.finish();
