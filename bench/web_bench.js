// The browser game in headless Chromium as a phone (390 x 844 CSS pixels at scale 3): what a first visit
// downloads (compressed as the service sends it), navigation to the first game frame cold and warm, the game's
// own frame times on the main page and the playing field, and the page's memory over ten minutes of play (game
// time: the page runs at 4 times real time, so it takes two and a half). Prints "name value" lines.
//
// usage: node bench/web_bench.js WEB_BUILD [MINUTES]
'use strict';

const path = require('node:path');
const fs = require('node:fs');
const zlib = require('node:zlib');
const os = require('node:os');

const root = path.resolve(__dirname, '..');
const web = path.resolve(process.argv[2] || path.join(root, 'build-web'));
const minutes = Number(process.argv[3] || 10);
const SPEED = 4;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
}
function pct(v, p) {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : NaN;
}

async function main() {
  if (!fs.existsSync(path.join(web, 'tollix.js'))) {
    console.error('no browser build in ' + web + ' (make web)');
    process.exit(1);
  }
  const puppeteer = require(path.join(root, 'tests/web/node_modules/puppeteer-core'));
  const { startSite } = await import(path.join(root, 'tests/web/site.mjs'));
  const game = await import(path.join(root, 'tests/web/game.mjs'));
  const site = await startSite([path.join(root, 'web'), web], null);
  const args = ['--disable-gpu', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tollix-webbench-'));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
    userDataDir: profile });
  const out = (name, value) => console.log(name + ' ' + (typeof value === 'number' ? value.toFixed(2) : value));
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport: game.PHONE, userAgent: game.PHONE_AGENT });
    const state = () => page.evaluate(() => Module.tollixPage.state());

    // First visit: every file the page loaded, at the size brotli (the service's build-time copies) makes it.
    site.served.length = 0;
    const t0 = Date.now();
    await page.goto(site.url + '?seed=5&speed=' + SPEED, { waitUntil: 'load' });
    await page.waitForFunction(() => window.Module && Module.tollixPage && Module.tollixPage.firstFrameAt > 0,
      { timeout: 60000 });
    const cold = await page.evaluate(() => Module.tollixPage.firstFrameAt);
    let bytes = 0, raw = 0;
    for (const f of new Set(site.served.map((s) => s.name))) {
      const file = [path.join(root, 'web', f), path.join(web, f)].find((p) => fs.existsSync(p));
      const data = fs.readFileSync(file);
      raw += data.length;
      bytes += zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    }
    out('first_visit_mb_compressed', bytes / 1e6);
    out('first_visit_mb_raw', raw / 1e6);
    out('first_frame_cold_ms', cold);

    // Warm: the same page again, its files in the HTTP cache and its storage in IndexedDB.
    const warm = [];
    for (let i = 0; i < 5; i++) {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.Module && Module.tollixPage && Module.tollixPage.firstFrameAt > 0,
        { timeout: 60000 });
      warm.push(await page.evaluate(() => Module.tollixPage.firstFrameAt));
    }
    out('first_frame_warm_ms_median', median(warm));

    // Frame times, as the game measures them (its frame: input, updates, drawing and the picture put into the
    // canvas), over 10 s of the main page and 10 s of play.
    await game.waitFor(state, (s) => s.scene && s.scene.startsWith('rm_menu') && s.globals.active === 1 && s,
      'the main page');
    await sleep(2000);
    const before = (await page.evaluate(() => Module.tollixPage.frameTimes())).length;
    await sleep(10000);
    let times = await page.evaluate(() => Module.tollixPage.frameTimes());
    times = times.slice(Math.max(0, before - (4096 - times.length)));
    out('main_page_frame_median_ms', median(times));
    out('main_page_frame_p95_ms', pct(times, 0.95));

    const tap = async (inst) => {
      const st = await state();
      const i = st.instances.find((k) => k.id === inst.id) || inst;
      const p = game.cssOf(st, i.x, i.y, 3);
      await page.touchscreen.tap(p.x, p.y);
      await sleep(150);
    };
    const startGame = async () => {
      let st = await game.waitFor(state, (s) => s.scene && s.scene.startsWith('rm_menu') && s.globals.active === 1 &&
        game.instances(s, 'mb_play').length && s, 'the main page');
      await tap(game.instances(st, 'mb_play')[0]);
      st = await game.waitFor(state, (s) => game.instances(s, 'gb_start').length && s, 'the playing field');
      await sleep(600);
      await tap(game.instances(await state(), 'gb_start')[0]);
      await sleep(800);
    };
    // One move of a player: a sum when there is one, else a draw, else the panel's button.
    const move = async () => {
      const st = await state();
      const ok = game.instances(st, 'gb_ok')[0] || game.instances(st, 'gb_start')[0] ||
        game.instances(st, 'mb_nexttomain')[0];
      if (ok && st.globals.active === 1) return tap(ok);
      if (st.scene && st.scene.startsWith('rm_menu') && game.instances(st, 'mb_play').length) return startGame();
      const pick = game.sumToTarget(st);
      if (pick) {
        for (const k of pick) await tap(k);
        return;
      }
      const draw = game.instances(st, 'token').find((k) => k.fields.my_number === 23);
      if (draw) await tap(draw);
    };
    await startGame();
    const mark = (await page.evaluate(() => Module.tollixPage.frameTimes())).length;
    const until = Date.now() + 10000;
    while (Date.now() < until) {
      await move();
      await sleep(300);
    }
    times = await page.evaluate(() => Module.tollixPage.frameTimes());
    times = times.slice(Math.max(0, mark - (4096 - times.length)));
    out('playing_field_frame_median_ms', median(times));
    out('playing_field_frame_p95_ms', pct(times, 0.95));

    // Memory over the play: the program's own heap (wasm memory only grows) and the page's JavaScript heap,
    // after the first minute and at the end.
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const memory = async () => {
      const m = (await client.send('Performance.getMetrics')).metrics;
      const js = m.find((x) => x.name === 'JSHeapUsedSize').value;
      const wasm = await page.evaluate(() => HEAPU8.buffer.byteLength);
      return (js + wasm) / 1e6;
    };
    // Sampled every minute of game time; the growth counts from the second minute, once the renderer's caches
    // have filled to their budget (the program's memory holds on to what it once needed).
    const start = Date.now();
    const samples = [];
    while (samples.length < minutes) {
      await move();
      await sleep(300);
      if (Date.now() - start >= (samples.length + 1) * 60000 / SPEED) samples.push(await memory());
    }
    samples.forEach((m, i) => out('memory_after_' + (i + 1) + '_min_mb', m));
    const from = samples[Math.min(1, samples.length - 1)], last = samples[samples.length - 1];
    out('memory_growth_pct', 100 * (last - from) / from);
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
