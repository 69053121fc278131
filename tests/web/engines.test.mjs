// The other two engines phones have: Firefox ESR (through WebDriver BiDi, puppeteer-core) and WebKit (WebKitGTK's
// WebKitWebDriver and its MiniBrowser under Xvfb, selenium-webdriver) load the game in a computer-sized window and
// play a round with the mouse: the main page, the playing field, a sum that scores. With the packed site and the
// service there (make web, --server), the game comes from a real tollix-server's /tollix/play/ as players get it
// (its policy, its compressed copies, its worker), and each engine then starts it again with the service stopped.
import puppeteer from 'puppeteer-core';
import { Builder } from 'selenium-webdriver';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { Checks, SKIP, options, startService, tempDir, which } from './support.mjs';
import { startSite } from './site.mjs';
import { cssOf, instances, sleep, sumToTarget, waitFor } from './game.mjs';

const o = options();
const dir = tempDir('engines');
const shots = process.env.TOLLIX_WEB_SHOTS || dir;
const t = new Checks('browser_engines');
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const firefox = which('firefox-esr');
const webkit = which('WebKitWebDriver') && which('xvfb-run') && fs.existsSync(MINIBROWSER);
if (!firefox && !webkit) {
  console.log('skipped: neither firefox-esr nor WebKitWebDriver with xvfb-run');
  process.exit(SKIP);
}
const packed = path.join(o.web, 'site');
const served = !!o.server && fs.existsSync(path.join(packed, 'index.html'));
let service = null;
// A service of its own for each engine: a stopped one cannot be started on the same port again.
async function siteUrl() {
  if (!served) return site.url;
  service = await startService(o.server, dir, ['--web-root', packed]);
  return `http://127.0.0.1:${service.port}/tollix/play/`;
}
const site = served ? null : await startSite(o.pages, null);

// One round as a player with a mouse; `b` is {state(), click(x, y), shot(file)} for one engine.
async function playARound(name, b) {
  const settledMenu = (s) => s.scene && s.scene.startsWith('rm_menu') && instances(s, 'mb_play').length &&
    s.globals.active === 1 && s;
  let st = await waitFor(b.state, settledMenu, name + ': the main page', 60000);
  t.ok(st.device.platform === 'web' && !st.device.capabilities.handheld, name + ': a computer\'s web page', st.device);
  await sleep(500);
  const ratio = await b.ratio();
  const click = async (inst) => {
    const now = await b.state();
    const i = now.instances.find((k) => k.id === inst.id) || inst;
    const p = cssOf(now, i.x, i.y, ratio);
    await b.click(p.x, p.y);
    await sleep(150);
  };
  await b.shot(path.join(shots, name + '-main.png'));
  await click(instances(await b.state(), 'mb_play')[0]);
  st = await waitFor(b.state, (s) => s.scene === 'rm_playground' && instances(s, 'gb_start').length && s,
    name + ': the playing field');
  await sleep(600);
  await click(instances(await b.state(), 'gb_start')[0]);
  await waitFor(b.state, (s) => instances(s, 'game').some((g) => g.fields.active === 1) && s, name + ': play');
  await sleep(800);
  let scored = false;
  for (let tries = 0; tries < 10 && !scored; tries++) {
    st = await b.state();
    const pick = sumToTarget(st);
    if (!pick) {
      const draw = instances(st, 'token').find((k) => k.fields.my_number === 23);
      if (draw) await click(draw);
      await sleep(700);
      continue;
    }
    for (const k of pick) await click(k);
    await sleep(900);
    scored = (await b.state()).globals.score > 0;
  }
  await b.shot(path.join(shots, name + '-field.png'));
  t.ok(scored, name + ': a sum made with the mouse scores', (await b.state()).globals.score);
}

// As an installed app: its worker took the page over, the module and data came compressed, and with the service
// stopped the game starts again from the worker's copies. `b.js(expr)` evaluates an expression in the page.
async function asAnApp(name, b, reload) {
  if (!served) return;
  const controlled = await waitFor(async () => ({ c: await b.js('navigator.serviceWorker && navigator.serviceWorker.controller !== null') }),
    (x) => x.c, name + ': the worker takes control', 30000).catch((e) => e.message);
  t.ok(controlled === true, name + ': the service worker controls the page', controlled);
  const sizes = await b.js(`performance.getEntriesByType('resource').filter((e) => /\\.(wasm|data)$/.test(e.name))
    .map((e) => [e.name.replace(/.*\\//, ''), e.encodedBodySize, e.decodedBodySize])`);
  t.ok(sizes.length === 2 && sizes.every(([, enc, dec]) => enc > 0 && enc < dec),
    name + ': the module and the data arrive compressed', sizes);
  await service.stop();
  await reload();
  const started = await waitFor(b.state, (s) => s.scene && s.scene.startsWith('rm_menu') && instances(s, 'mb_play').length && s,
    name + ': the main page offline', 60000).catch((e) => e.message);
  t.ok(typeof started === 'object', name + ': starts with the service stopped', started);
}

if (firefox) {
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefox, headless: true });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 900 });
    await page.goto((await siteUrl()) + '?seed=3', { waitUntil: 'load' });
    const b = {
      state: () => page.evaluate(() => (window.Module && Module.tollixPage ? Module.tollixPage.state() : { instances: [], globals: {} })),
      ratio: () => page.evaluate(() => window.devicePixelRatio || 1),
      click: (x, y) => page.mouse.click(x, y),
      shot: (file) => page.screenshot({ path: file }),
      js: (expr) => page.evaluate(expr),
    };
    await playARound('firefox', b);
    await asAnApp('firefox', b, () => page.reload({ waitUntil: 'load' }));
  } catch (e) {
    t.ok(false, 'firefox: ran to the end', e.stack || String(e));
  } finally {
    await browser.close();
  }
} else {
  console.log('skipped: firefox-esr is not installed');
}

if (webkit) {
  const port = await new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const p = s.address().port;
      s.close(() => resolve(p));
    });
  });
  // Its own process group, so that Xvfb, the driver and the browser all go at the end.
  const drv = spawn('xvfb-run', ['-a', 'WebKitWebDriver', '--port=' + port], { stdio: 'ignore', detached: true });
  let driver = null;
  try {
    for (let i = 0; i < 100; i++) {
      const up = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false);
      if (up) break;
      await sleep(100);
    }
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
    }).build();
    await driver.get((await siteUrl()) + '?seed=3');
    const b = {
      state: async () => JSON.parse(await driver.executeScript(
        'return JSON.stringify(window.Module && Module.tollixPage ? Module.tollixPage.state() : {instances: [], globals: {}})')),
      ratio: () => driver.executeScript('return window.devicePixelRatio || 1'),
      click: (x, y) => driver.actions().move({ x: Math.round(x), y: Math.round(y), origin: 'viewport' }).press().release()
        .perform(),
      shot: async (file) => fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64')),
      js: async (expr) => JSON.parse(await driver.executeScript('return JSON.stringify(' + expr + ')')),
    };
    await playARound('webkit', b);
    await asAnApp('webkit', b, () => driver.navigate().refresh());
  } catch (e) {
    t.ok(false, 'webkit: ran to the end', e.stack || String(e));
  } finally {
    if (driver) await driver.quit().catch(() => {});
    try {
      process.kill(-drv.pid, 'SIGTERM');
    } catch (e) {
      // already gone
    }
  }
} else {
  console.log('skipped: WebKitWebDriver, its MiniBrowser or xvfb-run is not installed');
}

if (site) await site.close();
if (service) await service.stop();
t.finish();
